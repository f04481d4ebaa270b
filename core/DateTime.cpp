#include "core/DateTime.h"

#include "core/Codec.h"
#include "core/ScriptDigits.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

void checkYear(const QDate& d)
{
    if (!d.isValid() || d.year() < 100 || d.year() > 9999)
        Raise(VbErr::Overflow);
}

// Date and time of day of a date value; wholeSeconds rounds to the nearest
// second, so a shown time never reads 60 seconds (23:59:59.6 shows as the next day).
void toParts(double value, QDate& date, qint64& msOfDay, bool wholeSeconds)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        Raise(VbErr::Overflow);
    const double days = std::trunc(value);
    const double frac = std::fabs(value - days);
    const qint64 unit = wholeSeconds ? 1000 : 1;
    qint64 ms = std::llround(frac * double(kMsPerDay) / double(unit)) * unit;
    date = kEpoch.addDays(qint64(days));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        date = date.addDays(1);
    }
    checkYear(date);
    msOfDay = ms;
}

// Date values before the epoch keep a positive time fraction behind a negative
// day number; a linear count of days makes adding a time straightforward.
double toLinear(double value)
{
    if (value >= 0)
        return value;
    const double days = std::trunc(value);
    return days + (days - value);
}

double fromLinear(double linear)
{
    if (linear >= 0)
        return linear;
    const double days = std::floor(linear);
    return days - (linear - days);
}

// ---- the stored date text, quickly ----
// Both directions are read and written very often (every report of a
// synchronisation); the common cases are done here without QDate, by the
// proleptic Gregorian calendar QDate also uses.

constexpr int UniversalDateLength = 21;
// Day 0 of the date values, 1899-12-30, counted from 1970-01-01.
constexpr qint64 kEpochFrom1970 = -25569;

qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = qint64(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

bool isCalendarDate(qint64 y, qint64 m, qint64 d)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

void putDigits(char* at, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        at[i] = char('0' + value % 10);
        value /= 10;
    }
}

// The universal text of a date as toParts rounds it; false where toParts
// would refuse the date, which the general way then reports.
bool universalDateText(double value, char* text)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return false;
    const double days = std::trunc(value);
    const double frac = std::fabs(value - days);
    qint64 ms = std::llround(frac * double(kMsPerDay) / 1000.0) * 1000;
    qint64 day = qint64(days);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    qint64 y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(day + kEpochFrom1970, y, m, d);
    if (y < 100 || y > 9999)
        return false;
    const qint64 s = ms / 1000;
    text[0] = '#';
    putDigits(text + 1, y, 4);
    text[5] = '-';
    putDigits(text + 6, m, 2);
    text[8] = '-';
    putDigits(text + 9, d, 2);
    text[11] = ' ';
    putDigits(text + 12, s / 3600, 2);
    text[14] = ':';
    putDigits(text + 15, s / 60 % 60, 2);
    text[17] = ':';
    putDigits(text + 18, s % 60, 2);
    text[20] = '#';
    return true;
}

// The field of a universal text at a 0-based position, when all its
// characters are digits.
std::optional<int> digitsAt(const QString& text, qsizetype at, int length)
{
    int v = 0;
    for (qsizetype i = at; i < at + length; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + int(c - u'0');
    }
    return v;
}

std::optional<double> plainUniversalDate(const QString& text)
{
    if (text.size() < UniversalDateLength - 1)
        return std::nullopt;
    const auto year = digitsAt(text, 1, 4), month = digitsAt(text, 6, 2), day = digitsAt(text, 9, 2);
    const auto hour = digitsAt(text, 12, 2), minute = digitsAt(text, 15, 2), second = digitsAt(text, 18, 2);
    if (!year || !month || !day || !hour || !minute || !second || *year < 100 || !isCalendarDate(*year, *month, *day))
        return std::nullopt;
    const double datePart = double(daysFromCivil(*year, unsigned(*month), unsigned(*day)) - kEpochFrom1970);
    const double time = (double(*hour) * 3600.0 + double(*minute) * 60.0 + double(*second)) / 86400.0;
    return fromLinear(toLinear(datePart) + time);
}

// Every failed conversion raises the same error with one clean text.
[[noreturn]] void typeMismatch()
{
    Raise(VbErr::TypeMismatch);
}

bool asciiDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A field of the universal text: its digits, with blanks only around them;
// a field the text does not reach, or of blanks alone, is 0. Anything else
// ("\t1", "+1", "1.") is refused, so that no text reads as another day.
qint16 universalField(const QString& text, qsizetype at, qsizetype length)
{
    const QString field = UTIL::TrimBlanks(text.mid(at, length));
    if (!asciiDigits(field))
        typeMismatch();
    return qint16(field.isEmpty() ? 0 : field.toInt());
}

// A number read like Val, rounded half to even into 16 bits.
qint16 valInt16(const QString& text)
{
    const double v = std::nearbyint(UTIL::Val(text));
    if (v < -32768.0 || v > 32767.0)
        Raise(VbErr::Overflow);
    return qint16(v);
}

// A direction mark around a separator (Arabic writes "16\u200F/1\u200F/1996")
// is no character of the date itself.
bool isMark(QChar c)
{
    return c.category() == QChar::Other_Format;
}

// The first character that is neither a digit, of whatever script, nor a mark.
QString firstNonDigit(QStringView text)
{
    for (QChar c : text)
        if (ScriptDigits::Value(c) < 0 && !isMark(c))
            return QString(c);
    return {};
}

// The regional text where the code page holds it, else the fallback, so
// that what is stored or logged never turns into "?".
QString heldOr(const QString& regional, const std::function<QString()>& fallback)
{
    return Codec::Holds(regional) ? regional : fallback();
}

QString displayText(double date, const QLocale& locale = QLocale())
{
    QDate d;
    qint64 ms = 0;
    toParts(date, d, ms, true);
    return QStringLiteral("%1-%2-%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(locale.monthName(d.month(), QLocale::ShortFormat))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

// "9:05": the hour of a 24-hour clock without a leading zero, the separator
// and two-digit minutes, in ASCII digits.
QString timeText(double date, const QString& separator)
{
    QDate d;
    qint64 ms = 0;
    toParts(date, d, ms, true);
    const qint64 s = ms / 1000;
    return QStringLiteral("%1%2%3").arg(s / 3600).arg(separator).arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
}

enum class Order { YDM, YMD, DMY, MDY };

// The regional order of day, month and year as the short date of the probe
// day shows it; sep receives the regional date separator.
Order regionalOrder(QString& sep)
{
    QString today;
    sep = DateTime::GetDateSeparator(today);
    // The fields are the runs of digits, whatever script the region writes
    // them in and whatever stands between them ("96. 1. 16.").
    const QString probe = ScriptDigits::ToAscii(QLocale().toString(QDate(1996, 1, 16), QLocale::ShortFormat));
    static const QRegularExpression digitRun(QStringLiteral("[0-9]+"));
    QStringList fields;
    for (auto it = digitRun.globalMatch(probe); it.hasNext() && fields.size() < 2;)
        fields << it.next().captured(0);
    const QString first = fields.value(0), second = fields.value(1);
    if (first == u"96" || first == u"1996")
        return second == u"16" ? Order::YDM : Order::YMD;
    if (first == u"16")
        return Order::DMY;
    return Order::MDY;
}

// ---- the regional parser ----

// What a typed date is read from: the text without the white space around
// it, tabs and line feeds included (a cell copied from a table brings a tab).
// The date check and every reader of a typed date trim by this one rule.
QString typedText(const QString& typed)
{
    return typed.trimmed();
}

// Names compared ignoring case, the same in every locale. The Turkish dotted
// capital and dotless small i count as "i", so "NİS", "NIS" and "Nis" all
// name Nisan, as they do for a Turkish reader.
QString foldCase(QString text)
{
    text = text.toCaseFolded();
    text.replace(QChar(0x0130), u'i');
    text.replace(QChar(0x0131), u'i');
    // The typed apostrophe is the one the names write ("d’abril").
    text.replace(QChar(0x2019), u'\'');
    return text;
}

// The text without its spaces of any kind: "p. m." typed with an ordinary
// space is the locale's "p.\u00A0m.".
QString unspaced(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

QString foldName(const QString& name)
{
    QString folded = foldCase(name.trimmed());
    while (folded.endsWith(u'.'))
        folded.chop(1);
    return folded;
}

struct NameList {
    std::vector<std::pair<QString, int>> names; // folded name, value; longest first
    void add(const QString& folded, int value)
    {
        if (!folded.isEmpty())
            names.emplace_back(folded, value);
    }
    void sort()
    {
        std::stable_sort(names.begin(), names.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    }
    // The value of the name at text[pos...] and its length, or 0. A name
    // made of letters must not run on into more letters, unless runsOn
    // takes what follows from where the name ends.
    int match(const QString& foldedText, qsizetype pos, qsizetype& length,
              const std::function<bool(qsizetype)>& runsOn = {}) const
    {
        for (const auto& [name, value] : names) {
            if (QStringView(foldedText).mid(pos, name.size()) != name)
                continue;
            const qsizetype end = pos + name.size();
            if (name.back().isLetter() && end < foldedText.size() && foldedText[end].isLetter()
                && !(runsOn && runsOn(end)))
                continue;
            length = name.size();
            return value;
        }
        return 0;
    }
};

NameList monthNames(const QLocale& loc)
{
    NameList list;
    const QLocale c = QLocale::c();
    for (int m = 1; m <= 12; ++m) {
        for (auto fmt : {QLocale::LongFormat, QLocale::ShortFormat}) {
            list.add(foldName(loc.monthName(m, fmt)), m);
            list.add(foldName(loc.standaloneMonthName(m, fmt)), m);
            list.add(foldName(c.monthName(m, fmt)), m);
        }
    }
    list.sort();
    return list;
}

NameList dayNames(const QLocale& loc)
{
    NameList list;
    const QLocale c = QLocale::c();
    for (int d = 1; d <= 7; ++d) {
        for (auto fmt : {QLocale::LongFormat, QLocale::ShortFormat}) {
            list.add(foldName(loc.dayName(d, fmt)), d);
            list.add(foldName(c.dayName(d, fmt)), d);
        }
    }
    list.sort();
    return list;
}

// What the locale's own date formats write between their fields: words
// ("de" in "16 de enero de 2005", "den" in "tirsdag den 16. januar 1996",
// "г." after a Russian year, the Korean and Japanese year and day signs) and
// marks (the Arabic comma). A word is a run of letters of the quoted text, or
// of letters that are no field of the format (the Hebrew "ב" before the month).
struct FormatLiterals {
    NameList words;
    QString marks;
};

FormatLiterals formatLiterals(const QLocale& loc)
{
    FormatLiterals literals;
    for (auto fmt : {QLocale::LongFormat, QLocale::ShortFormat}) {
        const QString format = loc.dateFormat(fmt);
        QString word;
        bool quoted = false;
        const auto endWord = [&] {
            literals.words.add(foldCase(word), 1);
            word.clear();
        };
        for (qsizetype i = 0; i < format.size(); ++i) {
            const QChar c = format[i];
            if (c == u'\'') {
                endWord();
                // '' is a quote itself
                if (i + 1 < format.size() && format[i + 1] == u'\'')
                    ++i;
                else
                    quoted = !quoted;
                continue;
            }
            if (c.isLetter() && (quoted || !QStringLiteral("dMyhHmszaApPt").contains(c))) {
                word += c;
                continue;
            }
            endWord();
            if (!c.isLetterOrNumber() && !c.isSpace() && !literals.marks.contains(c))
                literals.marks += c;
        }
        endWord();
    }
    literals.words.sort();
    return literals;
}

bool readTime(const QLocale& loc, QString& text, QTime& time, const QString& dateSep)
{
    QString seps = QStringLiteral(":");
    const QString timeSep = DateTime::GetTimeSeparator();
    if (!timeSep.isEmpty() && timeSep != dateSep && timeSep != u":")
        seps += timeSep;
    QStringList marks{QStringLiteral("am"), QStringLiteral("pm"), QStringLiteral("a"), QStringLiteral("p")};
    // The locale's words, with any space or none where they have one.
    for (const QString& t : {loc.amText(), loc.pmText()}) {
        QStringList parts{QString()};
        for (const QChar c : t) {
            if (!c.isSpace())
                parts.back() += c;
            else if (!parts.back().isEmpty())
                parts << QString();
        }
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        if (!unspaced(t).isEmpty())
            marks << parts.join(QStringLiteral("\\s*"));
    }
    // Spaces of every kind are blanks to the pattern.
    for (QChar& c : text)
        if (c.isSpace())
            c = u' ';
    bool hasSeparator = false;
    for (QChar c : seps)
        hasSeparator = hasSeparator || text.contains(c);
    if (!hasSeparator)
        return true; // no time: midnight
    const QString pattern = QStringLiteral("(?:^|\\s)(\\d{1,2})%1(\\d{1,2})(?:%1(\\d{1,2}))?(?:\\s*(%2))?\\s*$")
                                .arg(QStringLiteral("[") + QRegularExpression::escape(seps) + QStringLiteral("]"),
                                     marks.join(u'|'));
    // Compiled patterns are kept by their text; the regional words in them are fetched anew each call.
    static QHash<QString, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end())
        it = compiled.insert(pattern, QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    const auto m = it->match(text);
    if (!m.hasMatch())
        return true; // no time: midnight
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString mark = unspaced(foldCase(m.captured(4)));
    if (!mark.isEmpty()) {
        if (hour > 12)
            return false;
        const bool pm = mark == u"pm" || mark == u"p" || mark == unspaced(foldCase(loc.pmText()));
        if (pm && hour < 12)
            hour += 12;
        else if (!pm && hour == 12)
            hour = 0;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    time = QTime(hour, minute, second);
    text = text.left(m.capturedStart(0)).trimmed();
    return true;
}

int completeYear(const QString& digits)
{
    const int y = digits.toInt();
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

// What the regional reader found in a text besides its date value.
struct Reading {
    double value = 0;
    QDate date;     // invalid for a time alone
    QTime time;     // invalid when no time was written
    bool hasYear = false;
};

std::optional<Reading> readRegional(const QString& input, bool datePartOnly)
{
    const QLocale loc;
    // Digits typed or pasted in the region's own script read as their values.
    QString text = ScriptDigits::ToAscii(typedText(input));
    if (text.isEmpty())
        return std::nullopt;
    QString dateSep;
    const Order order = regionalOrder(dateSep);
    QTime time;
    if (!readTime(loc, text, time, dateSep))
        return std::nullopt;
    const QTime timeOfDay = time.isValid() ? time : QTime(0, 0);
    if (text.isEmpty()) {
        // A time alone lies on the zero date.
        Reading r;
        r.value = datePartOnly ? 0.0 : double(timeOfDay.msecsSinceStartOfDay()) / double(kMsPerDay);
        r.time = time;
        return r;
    }

    const QString folded = foldCase(text);
    // The name lists are made only for a text with letters in it.
    std::optional<NameList> months, days;
    const bool hasLetters = std::any_of(folded.begin(), folded.end(), [](QChar c) { return !c.isDigit() && c.isLetterOrNumber(); });
    if (hasLetters) {
        months = monthNames(loc);
        days = dayNames(loc);
    }
    // Made when the text first has something else than digits and the usual separators.
    std::optional<FormatLiterals> literalsMade;
    const auto literals = [&]() -> const FormatLiterals& {
        if (!literalsMade)
            literalsMade = formatLiterals(loc);
        return *literalsMade;
    };

    struct Token {
        bool isMonth = false;
        QString digits;
        int month = 0;
    };
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < folded.size();) {
        qsizetype len = 0;
        if (const int m = months ? months->match(folded, i, len) : 0) {
            tokens.push_back({true, {}, m});
            i += len;
            if (i < folded.size() && folded[i] == u'.')
                ++i;
            continue;
        }
        const QChar c = folded[i];
        if (c >= u'0' && c <= u'9') {
            qsizetype j = i;
            while (j < folded.size() && folded[j] >= u'0' && folded[j] <= u'9')
                ++j;
            if (j - i > 4)
                return std::nullopt;
            tokens.push_back({false, folded.mid(i, j - i), 0});
            i = j;
            continue;
        }
        if (c.isLetter()) {
            if (days && days->match(folded, i, len)) {
                i += len;
                if (i < folded.size() && folded[i] == u'.')
                    ++i;
                continue;
            }
            // A word of the format; one written against a name ("בינואר",
            // "日火曜日") ends where the name begins.
            if (literals().words.match(folded, i, len, [&](qsizetype end) {
                    qsizetype nameLength = 0;
                    return months->match(folded, end, nameLength) != 0 || days->match(folded, end, nameLength) != 0;
                })) {
                i += len;
                continue;
            }
            return std::nullopt;
        }
        if (c.isSpace() || QStringLiteral("/-.,").contains(c) || dateSep.contains(c) || isMark(c)
            || literals().marks.contains(c)) {
            ++i;
            continue;
        }
        return std::nullopt;
    }

    std::vector<QString> numbers;
    int monthWord = 0;
    qsizetype monthAt = -1;
    for (const Token& t : tokens) {
        if (t.isMonth) {
            if (monthWord)
                return std::nullopt;
            monthWord = t.month;
            monthAt = qsizetype(numbers.size());
        } else {
            numbers.push_back(t.digits);
        }
    }
    const auto yearish = [](const QString& n) { return n.size() >= 3 || n.toInt() > 31; };
    const bool yearFirst = order == Order::YMD || order == Order::YDM;
    int year = QDate::currentDate().year(), month = 0, day = 0;
    bool hasYear = true;

    if (monthWord) {
        month = monthWord;
        if (numbers.size() == 1) {
            if (yearish(numbers[0]))
                return std::nullopt;
            day = numbers[0].toInt();
            hasYear = false;
        } else if (numbers.size() == 2) {
            int yi;
            if (yearish(numbers[0]) && !yearish(numbers[1]))
                yi = 0;
            else if (yearish(numbers[1]))
                yi = 1;
            else
                yi = (yearFirst && monthAt != 0) ? 0 : 1;
            year = completeYear(numbers[yi]);
            day = numbers[1 - yi].toInt();
        } else {
            return std::nullopt;
        }
    } else if (numbers.size() == 3) {
        Order o = order;
        if (yearish(numbers[0]))
            o = Order::YMD;
        switch (o) {
        case Order::YMD: year = completeYear(numbers[0]); month = numbers[1].toInt(); day = numbers[2].toInt(); break;
        case Order::YDM: year = completeYear(numbers[0]); day = numbers[1].toInt(); month = numbers[2].toInt(); break;
        case Order::DMY: day = numbers[0].toInt(); month = numbers[1].toInt(); year = completeYear(numbers[2]); break;
        case Order::MDY: month = numbers[0].toInt(); day = numbers[1].toInt(); year = completeYear(numbers[2]); break;
        }
    } else if (numbers.size() == 2) {
        hasYear = false;
        if (order == Order::DMY || order == Order::YDM) {
            day = numbers[0].toInt();
            month = numbers[1].toInt();
        } else {
            month = numbers[0].toInt();
            day = numbers[1].toInt();
        }
    } else {
        return std::nullopt;
    }

    const QDate date(year, month, day);
    if (!date.isValid() || year < 100 || year > 9999)
        return std::nullopt;
    Reading r;
    r.value = DateTime::FromDateTime(date, datePartOnly ? QTime(0, 0) : timeOfDay);
    r.date = date;
    r.time = time;
    r.hasYear = hasYear;
    return r;
}

} // namespace

double DateTime::FromDateTime(const QDate& date, const QTime& time)
{
    checkYear(date);
    const double days = double(kEpoch.daysTo(date));
    const double frac = time.isValid() ? double(time.msecsSinceStartOfDay()) / double(kMsPerDay) : 0.0;
    return days >= 0 ? days + frac : days - frac;
}

double DateTime::FromQDateTime(const QDateTime& dateTime)
{
    return FromDateTime(dateTime.date(), dateTime.time());
}

QDateTime DateTime::ToQDateTime(double date)
{
    QDate d;
    qint64 ms = 0;
    toParts(date, d, ms, false);
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

void DateTime::CheckCalendarDate(double date)
{
    QDate d;
    qint64 ms = 0;
    toParts(date, d, ms, false);
}

QDate DateTime::ToQDate(double date)
{
    return ToQDateTime(date).date();
}

double DateTime::Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

double DateTime::Today()
{
    return FromDateTime(QDate::currentDate());
}

QString DateTime::UniversalDateString(double date)
{
    char text[UniversalDateLength];
    if (universalDateText(date, text))
        return QString::fromLatin1(text, UniversalDateLength);
    return withErrorTag("clsLocal:UniversalDateString ", [&] {
        QDate d;
        qint64 ms = 0;
        toParts(date, d, ms, true);
        const qint64 s = ms / 1000;
        return QStringLiteral("#%1-%2-%3 %4:%5:%6#")
            .arg(d.year(), 4, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.day(), 2, 10, QLatin1Char('0'))
            .arg(s / 3600, 2, 10, QLatin1Char('0'))
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    });
}

double DateTime::ConvertUniversalDate(const QString& strDateTime)
{
    // The usual text, all fields digits and a calendar date, is read here;
    // anything else takes the general way below.
    if (const auto date = plainUniversalDate(strDateTime))
        return *date;
    try {
        return withErrorTag("clsLocal:ConvertUniversalDate ", [&] {
            const auto field = [&](int position, int length) { return universalField(strDateTime, position - 1, length); };
            const qint16 year = field(2, 4), month = field(7, 2), day = field(10, 2);
            const qint16 hour = field(13, 2), minute = field(16, 2), second = field(19, 2);
            // A valid calendar date is taken as it stands; only what the
            // calendar lacks goes the long way through the regional reader.
            const QDate direct(year, month, day);
            const double datePart = (year >= 100 && direct.isValid())
                                        ? FromDateTime(direct)
                                        : ParseRegionalDate(MakeRegionalShortDate(day, month, year), true);
            const double time = (double(hour) * 3600.0 + double(minute) * 60.0 + double(second)) / 86400.0;
            return fromLinear(toLinear(datePart) + time);
        });
    } catch (VanError& e) {
        e.Description += QStringLiteral("\r\nstrDateTime=") + strDateTime;
        throw;
    }
}

QString DateTime::DateString(double date)
{
    return withErrorTag("clsLocal:DateString ", [&] {
        if (date == ZeroDate)
            return QString();
        return displayText(date);
    });
}

QString DateTime::StorableDateString(double date)
{
    return withErrorTag("clsLocal:StorableDateString ", [&] {
        if (date == ZeroDate)
            return QString();
        return heldOr(displayText(date), [&] { return displayText(date, QLocale::c()); });
    });
}

QString DateTime::StorableTimeString(double date)
{
    return heldOr(ShortTimeString(date), [&] { return timeText(date, QStringLiteral(":")); });
}

QString DateTime::StorableGeneralDate(double date)
{
    return withErrorTag("clsLocal:StorableGeneralDate ", [&] {
        const QLocale locale;
        QDate day;
        qint64 ms = 0;
        toParts(date, day, ms, true);
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
        QString timeFormat = locale.timeFormat(QLocale::LongFormat);
        // The long format may name the time zone ("(t)" in Persian); the general form does not.
        timeFormat.remove(QStringLiteral("(t)"));
        timeFormat.remove(QLatin1Char('t'));
        timeFormat = timeFormat.trimmed();
        return heldOr(locale.toString(day, QLocale::ShortFormat), [&] { return displayText(date, QLocale::c()); }) +
               u' ' +
               heldOr(locale.toString(time, timeFormat),
                      [&] { return QLocale::c().toString(time, QStringLiteral("H:mm:ss")); });
    });
}

std::optional<QString> DateTime::PortableDateText(const QString& text)
{
    std::optional<Reading> r;
    try {
        r = readRegional(text, false);
    } catch (const VanError&) {
        return std::nullopt;
    }
    if (!r || !r->date.isValid())
        return std::nullopt;
    // The day is the one the query reads from the typed text, which takes a
    // two-digit year after a month abbreviation as 2000 to 2080.
    QDate day;
    try {
        day = ToQDate(StringToDate(text));
    } catch (const VanError&) {
        return std::nullopt;
    }
    const QLocale c = QLocale::c();
    QString out = c.toString(day, r->hasYear ? QStringLiteral("dd-MMM-yyyy") : QStringLiteral("dd-MMM"));
    if (r->time.isValid())
        out += u' ' + c.toString(r->time, r->time.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    return out;
}

QString DateTime::MonthNumberToAbbreviation(qint16 month)
{
    return withErrorTag("clsLocal:MonthNumberToAbbreviation ", [&] {
        const QString text = displayText(ProbeDate + 30.0 * (double(month) - 1.0));
        const QString rest = text.mid(3);
        const qsizetype dash = rest.indexOf(u'-');
        return dash < 0 ? rest : rest.left(dash);
    });
}

qint16 DateTime::MonthAbbreviationToNumber(const QString& strMonth)
{
    return withErrorTag("clsLocal:MonthAbbreviationToNumber ", [&] {
        const QString wanted = foldCase(strMonth);
        for (qint16 m = 1; m <= 12; ++m)
            if (foldCase(MonthNumberToAbbreviation(m)) == wanted)
                return m;
        return qint16(0);
    });
}

QString DateTime::MakeRegionalShortDate(qint16 day, qint16 month, qint16 year)
{
    return withErrorTag("clsLocal:MakeRegionalShortDate ", [&] {
        const QString d = QString::number(day), m = QString::number(month), y = QString::number(year);
        QString sep;
        switch (regionalOrder(sep)) {
        case Order::YDM: return y + sep + d + sep + m;
        case Order::YMD: return y + sep + m + sep + d;
        case Order::DMY: return d + sep + m + sep + y;
        case Order::MDY: break;
        }
        return m + sep + d + sep + y;
    });
}

QString DateTime::GetDateSeparator(QString& strDate)
{
    return withErrorTag("clsLocal:GetDateSeparator ", [&] {
        if (strDate.isEmpty())
            strDate = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        return firstNonDigit(strDate);
    });
}

QString DateTime::GetTimeSeparator()
{
    return withErrorTag("clsLocal:GetTimeSeparator ", [&] {
        // What follows the hour's digits: an am/pm word may come first ("오전 10:04").
        const QString time = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
        qsizetype at = 0;
        while (at < time.size() && ScriptDigits::Value(time[at]) < 0)
            ++at;
        return firstNonDigit(QStringView(time).mid(at));
    });
}

QString DateTime::ShortTimeString(double date)
{
    return timeText(date, GetTimeSeparator());
}

bool DateTime::TryParseRegionalDate(const QString& text, double& date, bool datePartOnly)
{
    try {
        const std::optional<Reading> r = readRegional(text, datePartOnly);
        if (r)
            date = r->value;
        return r.has_value();
    } catch (const VanError&) {
        return false;
    }
}

double DateTime::ParseRegionalDate(const QString& text, bool datePartOnly)
{
    double date = 0;
    if (!TryParseRegionalDate(text, date, datePartOnly))
        typeMismatch();
    return date;
}

namespace {

qint16 englishMonth(const QString& text)
{
    const QLocale c = QLocale::c();
    for (qint16 m = 1; m <= 12; ++m)
        if (c.monthName(m, QLocale::ShortFormat).compare(text, Qt::CaseInsensitive) == 0)
            return m;
    return 0;
}

} // namespace

double DateTime::StringToDate(const QString& strDate)
{
    const QString text = typedText(strDate);
    if (text.isEmpty())
        return ZeroDate;
    try {
        return withErrorTag("clsLocal:StringToDate ", [&] {
            const qsizetype dash1 = text.indexOf(u'-');
            const qsizetype dash2 = dash1 < 0 ? -1 : text.indexOf(u'-', dash1 + 1);
            // The day goes into the day's two places of the universal text:
            // one or two digits, or the regional parser reads the text.
            QString dayText = text.left(dash1);
            const bool dayDigits = (dayText.size() == 1 || dayText.size() == 2) && asciiDigits(dayText);
            if (dash2 >= 0 && dayDigits) {
                dayText = dayText.rightJustified(2, u'0');
                const QString monthText = text.mid(dash1 + 1, dash2 - dash1 - 1);
                qint16 month = MonthAbbreviationToNumber(monthText);
                // A saved query names its month in English ("16-Jan-50"):
                // read in every locale as the same day, not in the century
                // the regional parser would give it.
                if (month == 0)
                    month = englishMonth(monthText);
                QString year = text.mid(dash2 + 1);
                // A time after the year ("16-Jan-2005 10:30") is the regional
                // parser's: its last two characters are no year. So is a year
                // of one or three digits ("16-Jan-5" would read "-5"): the
                // regional parser reads it as the date check has accepted it.
                const bool yearDigits = (year.size() == 2 || year.size() == 4) && asciiDigits(year);
                if (month != 0 && yearDigits) {
                    if (year.size() == 2)
                        year = (UTIL::Val(year) > 80 ? QStringLiteral("19") : QStringLiteral("20")) + year;
                    const QString universal = u'#' + year + u'-' + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) +
                                              u'-' + dayText + QStringLiteral(" 00:00:00#");
                    try {
                        return ConvertUniversalDate(universal);
                    } catch (const VanError&) {
                        // falls back to the regional parser below
                    }
                }
            }
            return ParseRegionalDate(text);
        });
    } catch (VanError& e) {
        e.Description += QStringLiteral("\rError converting string to date: strDate=") + text;
        throw;
    }
}

double DateTime::ConvertDate(const QString& strDate)
{
    double date = 0;
    const bool done = withErrorTag("clsLocal:ConvertDate ", [&] {
        if (strDate.startsWith(u'#')) {
            date = ConvertUniversalDate(strDate);
            return true;
        }
        const double n = UTIL::Val(strDate.left(5));
        if (n == 0) {
            date = ZeroDate;
            return true;
        }
        if (n > 31) {
            // A day number; a time written after it is not read. One past the
            // calendar is refused here, not by the first writer of the date.
            CheckCalendarDate(n);
            date = n;
            return true;
        }
        return TryParseRegionalDate(strDate, date, true);
    });
    if (done)
        return date;
    return withErrorTag("clsLocal:ConvertDate2 ", [&] {
        const qint16 day = valInt16(strDate.left(2));
        const qint16 month = MonthAbbreviationToNumber(strDate.mid(3, 3));
        const qsizetype dash = strDate.indexOf(u'-', 3);
        const qint16 year = valInt16(dash < 0 ? strDate : strDate.mid(dash + 1));
        return ParseRegionalDate(MakeRegionalShortDate(day, month, year), true);
    });
}
