#pragma once

#include <QString>

// The text form of the setting list_view_dimensions: the geometry of the
// list window closed last, in twips, "top;left;height;width;".
namespace ListViewDimensions {

struct Geometry {
    float Top = 0;
    float Left = 0;
    float Height = 0;
    float Width = 0;
};

// Each value as a plain decimal number (no exponent) of at most seven
// significant digits, "." as decimal sign, each followed by ";".
QString Format(const Geometry& g);

// The stored value read back: each field's leading number (0 for an empty or
// missing field); a negative top or left becomes 0. Height and width are
// taken as they stand.
Geometry Parse(const QString& text);

} // namespace ListViewDimensions
