/*
 * Turns the view builder's input into a view and puts an edited view in the place of a saved one.
 * Labels become field names, repeated names are dropped, and the remaining fields share the width.
 * Replacement checks the name and writes the file before it touches the shared VIEW() state, then
 * brings the old file, the start-up view and the queries into line. The name checks return message
 * numbers, which ReplaceView turns into raised errors.
 */
#include "ui/query/rules/ViewBuilderRules.h"

#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/GLOBAL.h"
#include "model/SharedSubs.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/SavedFiles.h"
#include "model/query/View.h"
#include "model/query/clsView.h"
#include "ui/query/rules/SavedListRules.h"

#include <cmath>

namespace ViewBuilderRules {

QStringList OfferedFieldNames(const clsProjectConfiguration& project)
{
    QStringList names;
    for (const auto& field : StandardFields())
        if (field->Name != u"Details" && field->Name != u"StatusId" && field->Name != u"Status Abbreviation")
            names << field->Name;
    for (const auto& field : project.ActiveCustomFields)
        names << field->Name;
    return names;
}

// Works from the floor, so 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3 and fmod gives
// -1, which is why the test is for non-zero and not for 1; the result is -2. The rounded value
// must fit a qint32.
qint32 RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double diff = value - floor;
    double r = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0))
        r += 1;
    return qint32(r);
}

// The detour through float drops the digits a single-precision number cannot hold, even though a
// double is returned.
double ViewWidth(bool normalState, double windowWidthTwips)
{
    return normalState ? double(float(windowWidthTwips)) : View::DefaultViewWidth;
}

// For a width of 1000 and the fields Title and two others there are 7 units of 900 / 7 = 128.57:
// Title gets 643 and the others 129 each. Rounding each column by itself makes that 901, so the
// sum can miss the target slightly. Names must be distinct, because Title's extra units are
// counted once.
QList<qint32> ColumnWidths(double width, bool singlePrecision, const QStringList& fieldNames)
{
    QList<qint32> widths;
    // No fields would mean no units to divide by.
    if (fieldNames.isEmpty())
        return widths;
    const bool hasTitle = fieldNames.contains(QStringLiteral("Title"));
    const int units = int(fieldNames.size()) + (hasTitle ? 4 : 0);
    double share = 0;
    double title = 0;
    // Kept apart from the double branch because the two precisions can fall on different sides of
    // a half and round to different twips.
    if (singlePrecision) {
        const float s = (float(width) - 100.0f) / float(units);
        share = s;
        title = double(s * 5.0f);
    } else {
        share = (width - 100.0) / units;
        title = share * 5.0;
    }
    for (const QString& name : fieldNames)
        widths << RoundHalfEven(name == u"Title" ? title : share);
    return widths;
}

// Stores the name as given and does not check it; that is left to NameRefusal and EditNameRefusal.
std::shared_ptr<clsView> BuildView(const Input& input, const clsProjectConfiguration& project)
{
    auto view = std::make_shared<clsView>();
    view->Name = input.Name;
    view->Width = input.Width;
    QString* sortFields[] = {&view->SortField1, &view->SortField2, &view->SortField3};
    QString* directions[] = {&view->SortDirection1, &view->SortDirection2, &view->SortDirection3};
    for (size_t i = 0; i < 3; ++i) {
        *sortFields[i] = SharedSubs::LabelToFieldName(input.SortLabels[i], project);
        *directions[i] = input.Descending[i] ? SortDirections::Descending : SortDirections::Ascending;
    }
    // A custom field labelled like a standard field maps back to the standard
    // one; it is a column once.
    QStringList names;
    for (const QString& label : input.InView) {
        const QString name = SharedSubs::LabelToFieldName(label, project);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    // Computed from the names left after duplicates are dropped, so that each width matches its
    // field by index and no share goes to a dropped column.
    const QList<qint32> widths = ColumnWidths(input.Width, input.WidthFromWindow, names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto field = std::make_shared<clsViewField>();
        field->Name = names.at(i);
        field->Width = widths.at(i);
        view->ViewFields.Add(field, field->Name);
    }
    return view;
}

// Blanks are trimmed for the test only. The base file name is compared as well, because a
// different name can still lead to the reserved file.
std::optional<qint32> NameRefusal(const QString& name)
{
    const QString trimmed = UTIL::TrimBlanks(name);
    if (trimmed.isEmpty())
        return 6006;
    // Its file is written over by the last used view whenever the program ends.
    if (trimmed.compare(Local::ResolveLocString(4808), Qt::CaseInsensitive) == 0 ||
        SavedFiles::BaseName(trimmed).compare(View::CurrentViewFileName, Qt::CaseInsensitive) == 0)
        return 6007;
    return std::nullopt;
}

std::optional<qint32> EditNameRefusal(const QString& newName, const QString& oldName)
{
    if (const auto refusal = NameRefusal(newName))
        return refusal;
    // Changing "Mine" to "mine" skips the search, which could otherwise find the view being
    // edited.
    if (newName.compare(oldName, Qt::CaseInsensitive) != 0 && View::ViewExists(newName))
        return 6005;
    return std::nullopt;
}

bool ReplaceView(const QString& strViewToReplace, const std::shared_ptr<clsView>& udtReplacementView)
{
    return withErrorTag("frmMakeView:ReplaceView ", [&] {
        auto& saved = VIEW().gcolSavedViews;
        qint32 position = 0;
        std::shared_ptr<clsView> old;
        for (qint32 i = 1; i <= saved.Count(); ++i)
            if (saved.Item(i)->Name == strViewToReplace) {
                position = i;
                old = saved.Item(i);
                break;
            }
        // The name must match a saved view exactly; otherwise this raises instead of returning
        // false.
        if (!old)
            Raise(VbErr::InvalidProcedureCall);
        if (const auto refusal = EditNameRefusal(udtReplacementView->Name, strViewToReplace))
            Raise(refusal == 6005 ? VbErr::DuplicateKey : VbErr::InvalidProcedureCall, Local::ResolveLocString(*refusal));

        // Kept now because the old view's path is cleared further down, while its file is still to
        // be deleted.
        const QString oldPath = old->Pathname;
        if (!View::SaveViewFile(*udtReplacementView, old.get()))
            return false;

        // Removal shifts the later views down by one. A view at position 3 goes in again after
        // item 2 and so is third again; position 1 has no item before it, and an empty collection
        // has nothing to insert next to.
        saved.Remove(strViewToReplace);
        if (saved.Count() == 0)
            saved.Add(udtReplacementView, udtReplacementView->Name);
        else if (position == 1)
            saved.AddBefore(udtReplacementView, udtReplacementView->Name, 1);
        else
            saved.AddAfter(udtReplacementView, udtReplacementView->Name, position - 1);

        // As a deleted view, the replaced one no longer has a file: a window
        // still showing it keeps its widths in memory.
        if (old != udtReplacementView)
            old->Pathname.clear();
        // When both names lead to one file, deleting the old path would delete the view just
        // written.
        if (!oldPath.isEmpty() && !SavedFiles::SameFile(oldPath, udtReplacementView->Pathname)) {
            try {
                SavedListRules::DeleteSavedFile(oldPath);
            } catch (const VanError&) {
                // The view lives on in its new file; a stale old file is not read again.
            }
        }
        if (VIEW().gstrStartupViewName == strViewToReplace) {
            VIEW().gobjStartupView = udtReplacementView;
            VIEW().gstrStartupViewName = udtReplacementView->Name;
        }
        // The comparison is exact, so a change of letter case alone is carried into the queries
        // too.
        if (udtReplacementView->Name != strViewToReplace)
            SavedListRules::RenameViewInQueries(strViewToReplace, udtReplacementView->Name);
        return true;
    });
}

} // namespace ViewBuilderRules
