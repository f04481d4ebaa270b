#pragma once

#include <QString>

#include <functional>

class QTableView;
class QWidget;

// The user's three fonts applied to a window's controls.
namespace FONTS {

// The names the fonts fall back to, in order, when a control cannot have one.
inline constexpr const char* FallbackFonts[4] = {"MS Sans Serif", "Arial", "Times New Roman", "Courier"};

// Applies the fonts to every control of the window by its kind: text boxes,
// list boxes, combo boxes, rich-text boxes and grids get the general font, the
// grid "lstProblems" the problem list font, the text box "txtInfo" the
// description font; labels, buttons and the like keep theirs. A font name
// that is not available makes all three names the next fallback name (kept in
// the settings values) and the step is tried again; the fifth refusal in one
// call raises 380 under "Fonts:SetFonts ".
void SetFonts(QWidget* window);

// A font name counts as available when the font system has the family or a
// substitute for it. Tests may put their own test here; an empty one restores
// the default.
using FamilyCheck = std::function<bool(const QString&)>;
void setFamilyCheck(FamilyCheck check);
bool IsFamilyAvailable(const QString& family);

// The point size a size setting gives: its number, or 8 when it holds none.
double PointSize(const QString& sizeText);

// Every cell of a grid in one font, aligned left and top (raises nothing).
void ApplyGridFont(QTableView* grid, const QString& name, const QString& sizeText);

} // namespace FONTS
