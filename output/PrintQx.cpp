/*
 * Lays out a problem report as a form on a print control. PrintProblemReport reads the report
 * under the database's lock, or fetches it from the server when the database lacks it, and passes
 * it to PrintReportDocument, which opens the document, places labels and fields by grid column and
 * row, and lets the details flow below them. The helpers work through the control's current font,
 * margins and position, so the order of calls matters: the title must be printed before the rows
 * under it can be placed.
 */
#include "output/PrintQx.h"

#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "core/Collection.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "output/CustomFieldValues.h"
#include "output/PrintControl.h"
#include "startup/ClientSubs_Cache.h"

#include <QCoreApplication>

namespace {

const QString Arial = QStringLiteral("Arial");

// Other windows stay alive while a report is laid out, and a Stop pressed in
// the progress window is noticed.
void letEventsRun()
{
    // Handlers run here in the middle of an open document, so the report and project passed by
    // reference must outlive them, and a StartDoc on the same control raises 28663.
    QCoreApplication::processEvents();
}

// Slot columns of the custom-field rows: check boxes, and every other type.
qint16 slotColumn(QChar slot, bool checkbox)
{
    // A check box's label runs to the right of its column, while another type's label ends at it
    // and needs room on the left: slot A is column 6 (734.4 twips) for a box but 25 (3060 twips)
    // for a text.
    switch (slot.toUpper().unicode()) {
    case u'A':
        return checkbox ? 6 : 25;
    case u'B':
        return 25;
    case u'C':
        return checkbox ? 51 : 70;
    default:
        return 72;
    }
}

const clsCustomFieldSetting* valueOf(const clsProblemReport& report, const clsCustomFieldDefinition& field)
{
    // Values are matched to definitions by field name; null means the report has none.
    const auto* found = report.Fields.find(field.Name);
    return found ? found->get() : nullptr;
}

void showMessage(qint32 text, qint32 title)
{
    UserPrompt::current().msgBox(Local::ResolveLocString(text), Vb::vbOKOnly | Vb::vbExclamation,
                                 Local::ResolveLocString(title));
}

} // namespace

QString PrintQx::HoursText(float hours)
{
    // The checksum text is used as it stands unless it holds an exponent.
    QString text = clsProblemReport::HoursChecksumText(hours);
    if (!text.contains(u'E'))
        return text;
    // Figures beyond seven digits still print in plain notation.
    text = QString::number(double(hours), 'f', 6);
    // The test for the point ends the loop once the point itself is chopped, so zeros of the whole
    // part survive: "10000000.000000" becomes "10000000", not "1".
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    // The leading zero goes as in the short form: "0.00001" prints as ".00001" and "-0.00001" as
    // "-.00001". A figure rounded to plain "0" has no point left and stays.
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

void PrintQx::PrintLabel(PrintControl& VSPrinter1, const QString& strText, qint16 intColumn, double dblRow,
                         const QString& strAlign, bool blnBold)
{
    withErrorTag("PrintQx:PrintLabel ", [&] {
        // The font is set before TextWidth is asked, since that measures in the current font. It
        // stays set afterwards.
        VSPrinter1.Font = PrintFont{Arial, 10.0, blnBold};
        VSPrinter1.CurrentY = dblRow * RowTwips;
        const double x = intColumn * ColumnTwips;
        // For "R" at column 15 (1836 twips), a text 800 twips wide starts at 1036. Print still
        // applies the margins, so a left margin beyond that start would shift the text.
        if (strAlign == u"R")
            VSPrinter1.CurrentX = x - VSPrinter1.TextWidth(strText);
        else if (strAlign == u"C")
            VSPrinter1.CurrentX = x - VSPrinter1.TextWidth(strText) / 2.0;
        else
            VSPrinter1.CurrentX = x;
        VSPrinter1.Print(strText);
    });
}

void PrintQx::PrintField(PrintControl& VSPrinter1, const QString& strText, qint16 intColumn, double dblRow,
                         const QString& strAlign)
{
    withErrorTag("PrintQx:PrintField ", [&] { PrintLabel(VSPrinter1, strText, intColumn, dblRow, strAlign, false); });
}

void PrintQx::PrintCustomField(PrintControl& VSPrinter1, const clsCustomFieldSetting* udtValue,
                               const clsCustomFieldDefinition& udtField, double dblRow, qint16 intColumn)
{
    withErrorTag("PrintQx:PrintCustomField ", [&] {
        if (udtField.FieldType == FieldTypes::Checkbox) {
            // A value that reads as no truth value (an empty one) is unchecked.
            const bool checked = udtValue && CustomFieldValues::IsChecked(udtValue->Value);
            // The box ends at the column and its label begins one column further on, the reverse
            // of the other types, where the label ends at the column and the value follows.
            PrintField(VSPrinter1, checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"), intColumn, dblRow,
                       QStringLiteral("R"));
            PrintField(VSPrinter1, udtField.Label, qint16(intColumn + 1), dblRow, QString());
            return;
        }
        PrintLabel(VSPrinter1, udtField.Label + u':', intColumn, dblRow, QStringLiteral("R"), true);
        // Without a value the label still prints, leaving a blank to the right of it.
        if (!udtValue)
            return;
        const QString shown = udtField.FieldType == FieldTypes::Date ? CustomFieldValues::DateText(udtValue->Value)
                                                                      : udtValue->Value;
        PrintField(VSPrinter1, shown, qint16(intColumn + 1), dblRow, QString());
    });
}

void PrintQx::PrintPageHeader(PrintControl& VSPrinter1, qint32 lngQxNumber)
{
    withErrorTag("PrintQx:PrintPageHeader ", [&] {
        // The control keeps its settings between documents, so the margin and the header with this
        // report's number are set anew for each one. The bars put the text in the centre part.
        VSPrinter1.SetMarginTop(QStringLiteral(".75 in"));
        VSPrinter1.HdrFont = PrintFont{Arial, 14.0, true};
        VSPrinter1.Header = u'|' + Local::ResolveLocString(5519) + u' ' + QString::number(lngQxNumber) + u'|';
    });
}

void PrintQx::PrintReportDetails(PrintControl& VSPrinter1, double dblRow, const QString& strDetails)
{
    withErrorTag("PrintQx:PrintReportDetails ", [&] {
        VSPrinter1.Font = PrintFont{Arial, 10.0, false};
        VSPrinter1.SetMarginLeft(QStringLiteral(".5 in"));
        VSPrinter1.SetMarginRight(QStringLiteral(".5 in"));
        PrintLabel(VSPrinter1, Local::ResolveLocString(8313), 0, dblRow, QString(), true);
        // The empty field prints nothing but puts the position back on the label's row, so the
        // line break before the details leads to the line right below it.
        PrintField(VSPrinter1, QString(), 0, dblRow, QString());
        VSPrinter1.Font.Bold = false;
        QString details = strDetails;
        // Only trailing blanks are dropped; line breaks at the end of the details are kept.
        while (details.endsWith(u' '))
            details.chop(1);
        VSPrinter1.Print(QStringLiteral("\r\n") + details);
    });
}

void PrintQx::PrintReportDocument(PrintControl& VSPrinter1, const clsProblemReport& udtQX,
                                  const clsProjectConfiguration& udtProject)
{
    const auto label = [&](qint32 text, qint16 column, double row, const char* align) {
        PrintLabel(VSPrinter1, Local::ResolveLocString(text), column, row, QString::fromLatin1(align), true);
    };
    const auto field = [&](const QString& text, qint16 column, double row, const char* align = "") {
        PrintField(VSPrinter1, text, column, row, QString::fromLatin1(align));
    };

    // Before the document: a configuration the fields cannot be placed by
    // starts none.
    const auto byPosition = CustomFieldValues::ByPosition(udtProject);
    VSPrinter1.StartDoc();
    // After a successful EndDoc the guard finds no open document and does nothing; an error before
    // that makes it give the document up.
    PrintControl::DocumentGuard document(VSPrinter1);
    VSPrinter1.Footer = QStringLiteral("||%d");
    PrintPageHeader(VSPrinter1, udtQX.Number);
    VSPrinter1.SetMarginLeft(QStringLiteral("0 in"));
    VSPrinter1.SetMarginRight(QStringLiteral("0 in"));

    label(7906, 15, 5, "R");
    field(udtProject.Name, 16, 5);
    label(7908, 15, 6.5, "R");
    // A long title wraps to the left margin, so that is moved to 1944 twips, just short of column
    // 16 (1958.4), and further lines stand under the first.
    VSPrinter1.SetMarginLeft(QStringLiteral("1.35 in"));
    VSPrinter1.SetMarginRight(QStringLiteral("0.5 in"));
    field(udtQX.Title, 16, 6.5);
    VSPrinter1.SetMarginLeft(QStringLiteral("0 in"));
    VSPrinter1.SetMarginRight(QStringLiteral("0 in"));
    // Every row below the title moves down with each further line it takes.
    const double B = VSPrinter1.CurrentLine() - 5.5;
    letEventsRun();

    label(7909, 15, B + 8.5, "R");
    field(udtQX.Originator, 16, B + 8.5);
    label(7910, 41, B + 8.5, "R");
    field(udtProject.PriorityString(udtQX.Priority), 42, B + 8.5);
    label(7912, 64, B + 8.5, "R");
    field(Local::LocalStatusString(udtQX.Status), 65, B + 8.5);
    letEventsRun();

    label(7915, 37, B + 10.5, "");
    label(5513, 20, B + 11.5, "");
    label(7916, 38, B + 11.5, "");
    label(7917, 15, B + 13, "R");
    field(udtQX.Investigator, 16, B + 13);
    field(HoursText(udtQX.Est_IHours), 40, B + 13);
    field(HoursText(udtQX.Act_IHours), 48, B + 13);
    label(7918, 15, B + 14.5, "R");
    letEventsRun();
    field(udtQX.Resolver, 16, B + 14.5);
    field(HoursText(udtQX.Est_RHours), 40, B + 14.5);
    field(HoursText(udtQX.Act_RHours), 48, B + 14.5);
    label(7919, 15, B + 16, "R");
    field(udtQX.Verifier, 16, B + 16);
    field(HoursText(udtQX.Est_VHours), 40, B + 16);
    field(HoursText(udtQX.Act_VHours), 48, B + 16);
    letEventsRun();

    for (int n = 1; n <= 4; ++n) {
        // Positions 1 to 4 fall on rows B + 11.5, 13, 14.5 and 16, level with the hours heading
        // and the three rows of people.
        if (const auto* def = byPosition.find(QString::number(n)))
            PrintCustomField(VSPrinter1, valueOf(udtQX, **def), **def, B + 10 + 1.5 * n, 70);
    }
    double C = B + 18;
    // Rows without a field take no space. With only 6B and 9A defined, they print at B + 18 and B
    // + 20, and the details start at B + 22.
    for (int r = 5; r <= 10; ++r) {
        bool used = false;
        for (const QChar slot : {u'A', u'B', u'C', u'D'}) {
            const auto* def = byPosition.find(QString::number(r) + slot);
            if (!def)
                continue;
            const bool checkbox = (*def)->FieldType == FieldTypes::Checkbox;
            PrintCustomField(VSPrinter1, valueOf(udtQX, **def), **def, C, slotColumn(slot, checkbox));
            used = true;
        }
        if (used)
            C += 2;
    }
    letEventsRun();

    PrintReportDetails(VSPrinter1, C, udtQX.Details);
    VSPrinter1.EndDoc();
}

std::optional<MissingReports::Reading> PrintQx::PrintProblemReport(PrintControl& VSPrinter1, qint32 lngQxNumber,
                                                                   const clsProjectConfiguration& udtProject,
                                                                   MissingReports* missing, bool* cancelled)
{
    // An empty result covers a printed report, a cancelled one and one answered by a message; only
    // a failed server reading is returned.
    const QString lockName = udtProject.MdbPathname();
    // Held by another process, the read would wait out the engine's
    // time-out under "Printing": the user is asked, and Cancel prints nothing.
    if (!HeldDatabase::AskWhileHeld(lockName, udtProject.Name)) {
        if (cancelled)
            *cancelled = true;
        return std::nullopt;
    }
    if (!Mutex::MutexLockOrWarn(lockName, Local::ResolveLocString(5411)))
        return std::nullopt;
    Mutex::MutexGuard lock(lockName);
    try {
        std::shared_ptr<clsProblemReport> report;
        try {
            report = ClientSubs::GetProblemReport(lngQxNumber, udtProject);
        } catch (const VanError& e) {
            // Only a missing record with a server reader at hand passes on, leaving the report
            // null for the fetch below.
            if (!missing || e.Number != DbErr::NoCurrentRecord)
                throw;
        }
        // Neither the server fetch nor the layout, which lets events run, keeps the database
        // locked.
        lock.release();
        if (!report) {
            MissingReports::Reading reading = missing->Fetch(lngQxNumber);
            if (reading.What != MissingReports::Found::Fetched)
                return reading;
            report = std::move(reading.Report);
        }
        letEventsRun();
        PrintReportDocument(VSPrinter1, *report, udtProject);
    } catch (VanError& e) {
        // An error of the read arrives with the lock still held, one of the layout after its
        // release. Releasing here keeps a message box from holding the database while it waits for
        // an answer.
        lock.release();
        if (e.Number == VbErr::InvalidPropertyValue) {
            showMessage(7901, 7900);
            return std::nullopt;
        }
        if (e.Number == PrintControl::ErrPrinter || e.Number == PrintControl::ErrBusy) {
            showMessage(5375, 5376);
            return std::nullopt;
        }
        e.prependSource(QStringLiteral("PrintQX:PrintProblemReport "));
        throw;
    }
    return std::nullopt;
}
