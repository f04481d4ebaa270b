/*
 * Turns a problem report and a view into the cells of the problem list. PlanColumns settles each
 * column's header, kind and place in the statement's result; MakeListItem writes one report as
 * tab-separated text, and CheckboxCells gives the check marks that belong over it. The three walk
 * view.ViewFields in the same order, so a field's grid column is its index plus FirstFieldColumn
 * in each of them. Cell texts come from cellText, which handles the standard fields by name and
 * leaves the others to customCell.
 */
#include "ui/list/rules/ProblemListRows.h"

#include "core/DateTime.h"
#include "core/DecimalSign.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/Query.h"
#include "model/query/clsView.h"
#include "model/report/clsProblemReport.h"

#include <QLocale>
#include <QSet>

#include <cmath>

namespace {

// The standard fields whose cells MakeListItem builds from the report itself.
const QSet<QString>& standardListFields()
{
    // These are the names cellText answers itself, and CheckboxCells skips them. A field added to
    // one place needs adding to the other, or a custom field's value would be looked up for it.
    static const QSet<QString> names = {
        QStringLiteral("Number"),       QStringLiteral("Title"),        QStringLiteral("Status Abbreviation"),
        QStringLiteral("Status"),       QStringLiteral("Priority"),     QStringLiteral("ModDate"),
        QStringLiteral("OrigDate"),     QStringLiteral("Originator"),   QStringLiteral("Investigator"),
        QStringLiteral("Resolver"),     QStringLiteral("Verifier"),     QStringLiteral("Assigned To"),
        QStringLiteral("EstInvHours"),  QStringLiteral("EstResHours"),  QStringLiteral("EstVerHours"),
        QStringLiteral("ActInvHours"),  QStringLiteral("ActResHours"),  QStringLiteral("ActVerHours"),
    };
    return names;
}

// Seven digits hide the noise of widening a float: 0.1f becomes 0.10000000149 as a double, and the
// cell still shows 0.1 with the user's separator.
QString singleText(float value)
{
    return ProblemListRows::NumberCell(double(value), 7);
}

// Gives the cell of a field kept in report.Fields, formatted by the data type the project has for
// that name. A field the report has no setting for gives an empty cell.
QString customCell(const clsProblemReport& report, const QString& name, const clsProjectConfiguration& project)
{
    const auto* setting = report.Fields.find(name);
    if (!setting || !*setting)
        return {};
    const QString& value = (*setting)->Value;
    const QString type = SharedSubs::FieldNameToDataType(name, project);
    // A date that ConvertDate refuses with a VanError leaves its cell empty, so one bad value does
    // not cost the whole row.
    if (type == u"Date") {
        try {
            return DateTime::DateString(DateTime::ConvertDate(value));
        } catch (const VanError&) {
            return {};
        }
    }
    // An empty value skips this branch and is returned unchanged at the end, so the cell stays
    // blank instead of showing a number nobody entered.
    if (type == u"Number" && !value.isEmpty())
        return ProblemListRows::NumberCell(UTIL::Val(value), 15);
    // The text is only a blank, which still tells a checked cell from an unchecked one; the mark
    // itself comes from CheckboxCells. Both test for exactly "1".
    if (type == u"Checkbox")
        return value == u"1" ? QStringLiteral(" ") : QString();
    return value;
}

// Names are compared exactly, letter case included; one that matches no branch is taken for a
// custom field.
QString cellText(const clsProblemReport& report, const QString& name, const clsProjectConfiguration& project)
{
    if (name == u"Number")
        return QString::number(report.Number);
    // MakeListItem separates cells with tabs, so a tab left in the title would push each later
    // cell one column to the right.
    if (name == u"Title")
        return QString(report.Title).replace(u'\t', QStringLiteral("  "));
    // The letter is cut from StatusString, not from the localized words the Status column shows.
    if (name == u"Status Abbreviation")
        return report.StatusString().left(1);
    if (name == u"Status")
        return Local::LocalStatusString(report.Status);
    if (name == u"Priority")
        return QString::number(report.Priority);
    if (name == u"ModDate")
        return DateTime::DateString(report.ModDate);
    if (name == u"OrigDate")
        return DateTime::DateString(report.OrigDate);
    if (name == u"Originator")
        return report.Originator;
    if (name == u"Investigator")
        return report.Investigator;
    if (name == u"Resolver")
        return report.Resolver;
    if (name == u"Verifier")
        return report.Verifier;
    if (name == u"Assigned To")
        return report.ComputeAssignedTo(project);
    if (name == u"EstInvHours")
        return singleText(report.Est_IHours);
    if (name == u"EstResHours")
        return singleText(report.Est_RHours);
    if (name == u"EstVerHours")
        return singleText(report.Est_VHours);
    if (name == u"ActInvHours")
        return singleText(report.Act_IHours);
    if (name == u"ActResHours")
        return singleText(report.Act_RHours);
    if (name == u"ActVerHours")
        return singleText(report.Act_VHours);
    return customCell(report, name, project);
}

// Dates and check boxes are decided by data type first. Status is then picked by name, before the
// number test, and whatever is left is shown as text.
CellKind kindOf(const QString& name, const clsProjectConfiguration& project)
{
    const QString type = SharedSubs::FieldNameToDataType(name, project);
    if (type == u"Date")
        return CellKind::Date;
    if (type == u"Checkbox")
        return CellKind::Checkbox;
    if (name == u"Status")
        return CellKind::Status;
    if (type == u"Number")
        // A report's number and priority are whole numbers; the hours and the
        // custom number fields are single precision.
        return (name == u"Number" || name == u"Priority") ? CellKind::Integer : CellKind::Single;
    return CellKind::Text;
}

} // namespace

QString ProblemListRows::NumberCell(double value, int significantDigits)
{
    return UTIL::NumberText(value, significantDigits, UTIL::DecimalSign());
}

// With a decimal comma, "2,5" becomes "2.5" before the locale-independent parse and yields 2.5.
// Empty text fails the parse.
std::optional<double> ProblemListRows::NumberOfCell(const QString& text)
{
    QString number = text.trimmed();
    if (const QChar separator = UTIL::DecimalSign(); separator != u'.')
        number.replace(separator, u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    // The parse also accepts words such as "inf" and "nan", which are not usable as cell numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QList<ListColumn> ProblemListRows::PlanColumns(const clsView& view, const clsProjectConfiguration& project)
{
    QList<ListColumn> columns;
    // The statement selects the number and the status id first, then every
    // view field but Number, in view order.
    int next = 2;
    for (const auto& field : view.ViewFields) {
        ListColumn c;
        c.Name = field->Name;
        c.Label = SharedSubs::FieldNameToLabel(field->Name, project);
        c.Kind = kindOf(field->Name, project);
        // Number always reads position 0 and does not advance the counter: a view of Title,
        // Number, Priority gets the positions 2, 0, 3.
        c.Record = field->Name == u"Number" ? 0 : next++;
        c.Width = field->Width;
        columns << c;
    }
    return columns;
}

QString ProblemListRows::MakeListItem(const clsProblemReport& report, const clsView& view,
                                      const clsProjectConfiguration& project)
{
    return withErrorTag("frmProblemList:MakeListItem ", [&] {
        QString row = QString::number(report.Number) + u'\t' + QString::number(report.Status);
        // Each field adds its tab even when its cell is empty, which keeps the later cells in
        // their columns.
        for (const auto& field : view.ViewFields)
            row += u'\t' + cellText(report, field->Name, project);
        return row;
    });
}

QList<std::pair<int, bool>> ProblemListRows::CheckboxCells(const clsProblemReport& report, const clsView& view,
                                                           const clsProjectConfiguration& project)
{
    return withErrorTag("frmProblemList:MakeCheckboxListItem ", [&] {
        QList<std::pair<int, bool>> cells;
        QString reason;
        // The reason text is not passed on; a view that does not fit simply yields no marks.
        if (!SharedSubs::ViewIsValid(view, project, reason))
            return cells;
        // Counts every view field, also those without a check box. With the fields Title, a custom
        // check box and Priority, the mark goes to column 3.
        int column = FirstFieldColumn;
        for (const auto& field : view.ViewFields) {
            const QString& name = field->Name;
            if (!standardListFields().contains(name) && SharedSubs::FieldNameToDataType(name, project) == u"Checkbox") {
                // A report without a value for the field shows no check mark.
                const auto* setting = report.Fields.find(name);
                cells.append({column, setting && *setting && (*setting)->Value == u"1"});
            }
            ++column;
        }
        return cells;
    });
}

// The two built-in queries are known by fixed names and shown with localized texts; any other
// query is shown under its own name.
QString ProblemListRows::QueryLabel(const QString& queryName)
{
    if (queryName == Query::ListAllProblemsName)
        return Local::ResolveLocString(4809);
    if (queryName == Query::WaitingForMeName)
        return Local::ResolveLocString(8100);
    return queryName;
}

QString ProblemListRows::Caption(const QString& projectName, const QString& queryName, qint32 rowCount)
{
    return projectName + QStringLiteral(": ") + QueryLabel(queryName) + QStringLiteral(" [") + QString::number(rowCount)
           + u']';
}
