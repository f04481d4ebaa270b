/*
 * Prepares the text a transaction adds to a report and measures how much of it is protected.
 * ExpandTemplate picks the project's template, fills the placeholders, completes the last line and
 * only then calls DetermineProtectedText, which strips the "!" marks and counts. The order
 * matters, because the length has to fit the text as it is finally returned.
 */
#include "model/report/ClientSubs_Templates.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"

namespace {

QString templateOf(qint16 code, const clsProjectConfiguration& cfg)
{
    switch (code) {
    case TransactionCodes::Originate: return cfg.TemplateNew;
    case TransactionCodes::Assign: return cfg.TemplateAssign;
    case TransactionCodes::Investigate: return cfg.TemplateInvestigate;
    case TransactionCodes::Resolve: return cfg.TemplateResolve;
    case TransactionCodes::Fail: return cfg.TemplateFail;
    case TransactionCodes::Verify: return cfg.TemplateVerify;
    case TransactionCodes::Postpone: return cfg.TemplatePostpone;
    case TransactionCodes::Close: return cfg.TemplateClose;
    case TransactionCodes::Modify: return cfg.TemplateModify;
    case TransactionCodes::Append: return cfg.TemplateAppend;
    default: return {};
    }
}

// Only the first occurrence is filled; a second stays as typed.
void replaceFirst(QString& text, QLatin1String placeholder, const QString& value)
{
    // A template without the placeholder is left as it is.
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

} // namespace

QString ClientSubs::ExpandTemplate(qint16 intTransactionCode, const clsProjectConfiguration& udtProjectConfiguration,
                                   qint32& lngProtectedLength)
{
    // Cleared before the work starts, so a failure does not leave the caller with an old length.
    lngProtectedLength = 0;
    return withErrorTag("ClientSubs:ExpandTemplate ", [&] {
        QString text = templateOf(intTransactionCode, udtProjectConfiguration);
        // As the details store them: the protected length counts the stored text.
        replaceFirst(text, QLatin1String("$U"), Codec::Storable(Settings().gstrUserName));
        replaceFirst(text, QLatin1String("$D"), DateTime::StorableDateString(DateTime::Now()));
        replaceFirst(text, QLatin1String("$T"), DateTime::StorableTimeString(DateTime::Now()));
        // Done before the counting, so that a protected last line includes its line end. An empty
        // template becomes a lone CR LF.
        if (!text.endsWith(QLatin1String("\r\n")))
            text += QLatin1String("\r\n");
        DetermineProtectedText(text, lngProtectedLength);
        return text;
    });
}

// For "!Hi", CR LF, "ok" the text becomes "Hi", CR LF, "ok" and the length 4: two letters and the
// line end. Only one "!" is taken from a line, so "!!a" keeps its second.
void ClientSubs::DetermineProtectedText(QString& strText, qint32& lngProtectedLength)
{
    lngProtectedLength = 0;
    withErrorTag("ClientSubs:DetermineProtectedText ", [&] {
        QString result;
        result.reserve(strText.size());
        // Wider than the result, so the sum can be checked before it is narrowed to 32 bits.
        qint64 count = 0;
        qsizetype start = 0;
        while (start < strText.size()) {
            qsizetype lf = strText.indexOf(u'\n', start);
            // A last line without its line feed counts as a line too.
            if (lf < 0)
                lf = strText.size() - 1;
            // The line is a view into strText, which therefore must not change until the loop is
            // done; the new text is gathered in result.
            QStringView line = QStringView(strText).mid(start, lf - start + 1);
            if (line.startsWith(u'!')) {
                line = line.mid(1);
                count += line.size();
            }
            result += line;
            start = lf + 1;
        }
        if (count > 2147483647)
            Raise(VbErr::Overflow);
        // Assigned last: on overflow the caller's text still has its marks and the length stays 0.
        strText = result;
        lngProtectedLength = qint32(count);
    });
}
