#pragma once

#include "model/query/View.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class clsProjectConfiguration;
class clsView;

// The view builder's rules without its window: the fields it offers, the
// view OK builds with its column widths, and the replacement of a saved view.
namespace ViewBuilderRules {

// The fields a view may show, by name: the standard fields but "Details",
// "StatusId" and "Status Abbreviation", then the active custom fields.
QStringList OfferedFieldNames(const clsProjectConfiguration& project);

// A whole number of twips, an exact half to the even neighbour.
qint32 RoundHalfEven(double value);

// The width of a view made on a list window: the default view's when the
// window is minimized or maximized, else its width in twips as a
// single-precision number.
double ViewWidth(bool normalState, double windowWidthTwips);

// Column widths that fill the width less 100 twips: Title takes five shares,
// every other field one; each share is rounded once. singlePrecision says the
// width came from a window (its arithmetic is single precision).
QList<qint32> ColumnWidths(double width, bool singlePrecision, const QStringList& fieldNames);

// The builder's input as OK reads it: labels as shown.
struct Input {
    QString Name;
    double Width = View::DefaultViewWidth;
    bool WidthFromWindow = false;
    QStringList InView;                  // labels in column order
    std::array<QString, 3> SortLabels;   // "" when a box shows nothing
    std::array<bool, 3> Descending{};
};

std::shared_ptr<clsView> BuildView(const Input& input, const clsProjectConfiguration& project);

// A view's name: the text number of the refusal (6006 empty, 6007 the name
// the last used view is stored under, in any letter case), or nullopt.
std::optional<qint32> NameRefusal(const QString& name);
// An edited view's new name: NameRefusal's, else 6005 when another saved
// view has it, or nullopt. A change of letter case only names the view itself.
std::optional<qint32> EditNameRefusal(const QString& newName, const QString& oldName);

// Puts the replacement in the old view's place. The new name is checked and
// the new file written before anything else changes, so a refused or
// failed save keeps the old view (false; the write failure has been shown).
// Then the old file goes, the start-up view follows, and saved queries that
// name the old view name the new one.
bool ReplaceView(const QString& strViewToReplace, const std::shared_ptr<clsView>& udtReplacementView);

} // namespace ViewBuilderRules
