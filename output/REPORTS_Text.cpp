/*
 * Lays one report out as text and sends it to an open device, where every piece of output passes
 * through write(), so encoding and the check for failed writes sit in one place. OutputQxToText
 * drives it: heading, people and hours, then the custom fields, looked up by place code in a fixed
 * order, and last the details. The details are split by nextToken and put together again as lines
 * by OutputLongStringText; GetToken offers the same splitting to callers that eat a text from the
 * front. Nothing is kept between calls but the device's position.
 */
#include "output/REPORTS.h"

#include "core/Codec.h"
#include "core/Collection.h"
#include "core/DecimalSign.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "output/CustomFieldValues.h"

#include <QIODevice>

#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Lf = QStringLiteral("\n");
// Compared with the column that would follow a word, counted from 1: 75 characters lead to column
// 76 and fit, 76 lead to 77 and wrap.
constexpr qint32 WrapColumn = 76;

void write(QIODevice& file, const QString& text)
{
    // The count to compare is that of the encoded bytes; a short write raises just as a failed one
    // (-1) does.
    const QByteArray bytes = Codec::toCp1252(text);
    if (file.write(bytes) != bytes.size())
        Raise(VbErr::DeviceIOError, file.errorString());
}

void writeLine(QIODevice& file, const QString& text = {})
{
    write(file, text + CrLf);
}

// x followed by blanks to n characters; a longer x is kept whole.
QString padded(const QString& text, int width)
{
    return text.leftJustified(width, u' ', false);
}

// The 28 places of the report window's custom fields, in their order.
QStringList positionCodes()
{
    QStringList codes;
    for (int n = 1; n <= 4; ++n)
        codes << QString::number(n);
    // Places 1 to 4 are plain numbers, 5 to 10 have four columns each, "5A" to "10D": 4 + 6 * 4 =
    // 28 codes.
    for (int n = 5; n <= 10; ++n)
        for (const char letter : {'A', 'B', 'C', 'D'})
            codes << QString::number(n) + QLatin1Char(letter);
    return codes;
}

// The label-only form of a field: a check box unchecked, any other its label and colon.
QString labelOnly(const clsCustomFieldDefinition& field)
{
    if (field.FieldType == FieldTypes::Checkbox)
        return QStringLiteral("[ ] ") + field.Label;
    return field.Label + u':';
}

// Raises when a stored value doesn't suit the field's type; OutputCustomFieldText catches that.
QString customFieldLine(const clsProblemReport& report, const clsCustomFieldDefinition& field)
{
    const auto* found = report.Fields.find(field.Name);
    if (!found)
        return labelOnly(field);
    const QString& value = (*found)->Value;
    if (field.FieldType == FieldTypes::Checkbox)
        return (CustomFieldValues::IsChecked(value) ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + field.Label;
    if (field.FieldType == FieldTypes::Date)
        return field.Label + QStringLiteral(": ") + CustomFieldValues::StorableDateText(value);
    // An empty number skips the conversion, which would fail on it, and ends as the label, colon
    // and blank below. Otherwise the value is read with a decimal point whatever the region, and
    // shown with the regional sign: "1.5" can become "1,5".
    if (field.FieldType == FieldTypes::Number && !value.isEmpty()) {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            Raise(VbErr::TypeMismatch);
        return field.Label + QStringLiteral(": ") + UTIL::NumberText(number, 15, UTIL::DecimalSign());
    }
    return field.Label + QStringLiteral(": ") + value;
}

void OutputCustomFieldText(QIODevice& file, const clsProblemReport& report,
                           const Collection<std::shared_ptr<clsCustomFieldDefinition>>& fieldsByPosition,
                           const QString& positionCode)
{
    const auto* field = fieldsByPosition.find(positionCode);
    if (!field)
        return;
    QString line;
    // A value that can't be shown costs only itself: the label stands alone and the report goes
    // on. The writing stays outside the try, so a device error still reaches the caller.
    try {
        line = customFieldLine(report, **field);
    } catch (const VanError&) {
        line = labelOnly(**field);
    }
    writeLine(file, line);
}

// The tokenizer on a position, so a long text is not copied for each token.
void nextToken(const QString& text, qsizetype& pos, qint32& blanks, QString& token)
{
    // Each call moves pos on while text is left, so a loop up to the text's end finishes. Blanks
    // at the very end come back counted, with an empty token. Only the space counts as a blank; a
    // tab belongs to its word.
    blanks = 0;
    while (pos < text.size() && text[pos] == u' ') {
        ++pos;
        ++blanks;
    }
    if (QStringView(text).mid(pos).startsWith(CrLf)) {
        token = CrLf;
        pos += 2;
        return;
    }
    if (pos < text.size() && text[pos] == u'\n') {
        token = Lf;
        ++pos;
        return;
    }
    qsizetype end = pos;
    while (end < text.size()) {
        const QChar c = text[end];
        // A CR ends the word only when LF follows; alone it stays part of the word.
        if (c == u' ' || c == u'\n' || (c == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n'))
            break;
        ++end;
    }
    token = text.mid(pos, end - pos);
    pos = end;
}

} // namespace

QString REPORTS::HoursString(float hours)
{
    return withErrorTag("Reports:HoursString ", [&] {
        // Halves round away from zero, as the number formats of reports do.
        const double value = double(hours);
        // 7.25 becomes 72.5, then 73, and is shown as 7.3. Adding 0.0 turns a negative zero, as
        // from -0.04, into plain zero.
        const double rounded = std::round(value * 10.0) / 10.0 + 0.0; // no "-0.0"
        // ASCII digits: the file is in the code page, which has no others.
        QString text = QString::number(rounded, 'f', 1).replace(u'.', UTIL::DecimalSign());
        return text.size() < 5 ? text.rightJustified(5, u' ') : text;
    });
}

// Loop until text is empty, not until token is: trailing blanks also give an empty token.
void REPORTS::GetToken(QString& text, qint32& blanks, QString& token)
{
    withErrorTag("Reports:GetToken ", [&] {
        qsizetype pos = 0;
        nextToken(text, pos, blanks, token);
        text.remove(0, pos);
    });
}

void REPORTS::OutputLongStringText(QIODevice& file, const QString& text)
{
    withErrorTag("Reports:OutputLongStringText ", [&] {
        // Counted in 64 bits: a run of blanks of any length wraps like any other.
        qint64 column = 1;
        qsizetype pos = 0;
        qint32 blanks = 0;
        QString token;
        QString out;
        while (pos < text.size()) {
            nextToken(text, pos, blanks, token);
            // Blanks before a line break are dropped, as are those where a line wraps.
            if (token == CrLf || token == Lf) {
                out += CrLf;
                column = 1;
            } else if (column + blanks + token.size() > WrapColumn) {
                out += CrLf + token;
                // At column 70 with one blank before it, a word of 5 letters gives 76 and stays;
                // one of 6 gives 77, opens the next line and leaves column at 7.
                column = 1 + token.size();
            } else {
                out += QString(blanks, u' ') + token;
                column += blanks + token.size();
            }
            // Written in pieces, so a long text is not held twice.
            if (out.size() > 65536) {
                write(file, out);
                // The column is kept, since a piece may end in the middle of a line.
                out.clear();
            }
        }
        // Closes a line left open; a text that ends in a line break gets no second one, and an
        // empty text writes nothing.
        if (column != 1)
            out += CrLf;
        write(file, out);
    });
}

void REPORTS::OutputQxToText(QIODevice& file, const clsProblemReport* report, const clsProjectConfiguration* project)
{
    withErrorTag("Reports:OutputQxToText ", [&] {
        if (!report || !project)
            Raise(VbErr::ObjectNotSet);
        const clsProblemReport& qx = *report;
        // Before the first line: a report whose fields cannot be placed is
        // not written in part.
        const auto byPosition = CustomFieldValues::ByPosition(*project);
        const auto text = [](qint32 n) { return Local::ResolveLocString(n); };
        const auto hours = [&](const QString& person, float estimated, float actual) {
            return padded(person, 25) + QStringLiteral("  ") + HoursString(estimated) + QStringLiteral("    ") +
                   HoursString(actual);
        };
        // A priority of 0 or less is left empty without a look into the list.
        const QString priority = qx.Priority > 0 ? UTIL::GetDelimitedField(project->PriorityList, qx.Priority) : QString();

        writeLine(file, QString(28, u' ') + text(5519) + u' ' + QString::number(qx.Number));
        writeLine(file);
        writeLine(file, text(8301) + padded(qx.Title, 102));
        writeLine(file);
        writeLine(file, text(8302) + padded(qx.Originator, 27) + text(8303) + priority + QStringLiteral("  ") +
                            text(8305) + Local::LocalStatusString(qx.Status));
        writeLine(file);
        writeLine(file, QString(18, u' ') + text(8308));
        writeLine(file, QString(42, u' ') + text(8309));
        writeLine(file, text(8310) + hours(qx.Investigator, qx.Est_IHours, qx.Act_IHours));
        writeLine(file, text(8311) + hours(qx.Resolver, qx.Est_RHours, qx.Act_RHours));
        writeLine(file, text(8312) + hours(qx.Verifier, qx.Est_VHours, qx.Act_VHours));
        writeLine(file);

        for (const QString& code : positionCodes())
            OutputCustomFieldText(file, qx, byPosition, code);

        writeLine(file, text(8313));
        writeLine(file);
        // The wrapping counts from column 1, so the line before must be ended by now.
        OutputLongStringText(file, qx.Details);
    });
}
