#include "model/SharedSubs.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"

#include <QDate>

namespace {

// "05-Mar-2005" or "05-Mar-05": the day in two characters, the regional
// month abbreviation between the dashes. The date is checked by its numbers,
// not by reading a rebuilt text in the regional order, so a month-first
// region reads it as day first too.
bool isDayMonthYear(const QString& text)
{
    const qsizetype dash1 = text.indexOf(u'-');
    const qsizetype dash2 = dash1 < 0 ? -1 : text.indexOf(u'-', dash1 + 1);
    if (dash1 != 2 || dash2 < 0)
        return false;
    const QString dayText = text.left(2);
    const QString yearText = text.mid(dash2 + 1);
    const auto digits = [](const QString& s) {
        return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digits(dayText) || !digits(yearText) || (yearText.size() != 2 && yearText.size() != 4))
        return false;
    const qint16 month = DateTime::MonthAbbreviationToNumber(text.mid(dash1 + 1, dash2 - dash1 - 1));
    if (month < 1 || month > 12)
        return false;
    int year = yearText.toInt();
    if (yearText.size() == 2)
        year += year > 80 ? 1900 : 2000;
    return year >= 100 && QDate(year, month, dayText.toInt()).isValid();
}

} // namespace

bool SharedSubs::IsValidDate(const QString& text)
{
    try {
        double date = 0;
        if (DateTime::TryParseRegionalDate(text, date))
            return true;
        if (text.contains(u'-') && isDayMonthYear(text))
            return true;
    } catch (const VanError&) {
        // told below like any other text that is no date
    }
    try {
        UserPrompt::current().msgBox(Local::ResolveLocString(8400), Vb::vbOKOnly, Local::ResolveLocString(5540));
    } catch (const VanError&) {
        // the answer is false all the same
    }
    return false;
}
