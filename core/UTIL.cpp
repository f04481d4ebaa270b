/*
 * Stateless helpers for text, numbers, paths, time, list controls and window placement. Routines
 * that count text positions pass a length through checkPosition, which raises Overflow beyond the
 * 16-bit limit. TryVal reads the leading number of a text and NumberText writes the one accepted
 * form of a number; IsNumber joins the two to test a text. The path routines rest on
 * DirectoryFromPath and GetField, the latter being also the field splitter for lists. The list
 * routines look an item up first and then act by index, in an order that matters because removing
 * or adding an item shifts the positions after it.
 */
#include "core/UTIL.h"
#include "core/DecimalSign.h"

#include "core/Codec.h"
#include "core/Globals.h"
#include "core/ListControl.h"
#include "core/Paths.h"
#include "core/VanError.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QTime>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxPosition = UTIL::MaxTextPosition;

// Takes a length or a 1-based position: 32767 still passes, 32768 raises. FindFirstOf relies on
// this limit when it narrows its result to 16 bits.
void checkPosition(qsizetype position)
{
    if (position > kMaxPosition)
        Raise(VbErr::Overflow);
}

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

// The cache folder itself, or a folder below it.
bool inCacheFolder(const QString& local)
{
    const QString home = Settings().gstrDatabaseHome;
    if (home.isEmpty())
        return false;
    // Both sides are made absolute and lose their ".", ".." and doubled separators, so two
    // spellings of the cache folder itself compare equal.
    const auto clean = [](const QString& p) { return QDir::cleanPath(QFileInfo(Paths::ToNative(p)).absoluteFilePath()); };
    return clean(home) == clean(local) || !Paths::NameBelow(home, local).isEmpty();
}

} // namespace

// Field n counts from 1 and must be closed by its own ";": "a;b;" gives "b" for 2, while "a;b"
// gives nothing for 2. GetField differs there, as it accepts an unclosed last field.
QString UTIL::GetDelimitedField(const QString& text, int n)
{
    QStringView rest(text);
    for (int i = 1; i <= n; ++i) {
        const qsizetype at = rest.indexOf(u';');
        if (at < 0)
            return {};
        // The position is measured from the start of the current field, not of the whole text, so
        // a long list passes as long as each field walked over stays within the limit.
        checkPosition(at + 1);
        if (i == n)
            return rest.left(at).toString();
        rest = rest.mid(at + 1);
    }
    return {};
}

// Fields count from 1 and empty ones count too: in "a;;b" field 2 is empty and field 3 is "b". An
// empty result therefore stands for an empty field as well as for one past the end.
QString UTIL::GetField(const QString& text, int n, QChar separator)
{
    // Here the whole text must fit the limit, even when the field wanted lies near the start.
    checkPosition(text.size());
    if (n < 1 || text.isEmpty())
        return {};
    int field = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            if (field == n)
                return text.mid(start, i - start);
            ++field;
            start = i + 1;
        }
    }
    // The last field has no separator after it. With "a;b" and n = 2 the loop ends with field = 2
    // and start = 2, and the rest, "b", is returned.
    if (field == n && start < text.size())
        return text.mid(start);
    return {};
}

// Splits at the first "=" only, so a value may hold more of them: "a = b=c" gives the key "a" and
// the value " b=c". Just the key is trimmed; blanks in the value are kept.
void UTIL::SplitKeyValue(const QString& line, QString& key, QString& value)
{
    const qsizetype at = line.indexOf(u'=');
    // Without "=" the whole line becomes the key, untrimmed, and the value is emptied so that
    // nothing from an earlier call stays in it.
    if (at < 0) {
        key = line;
        value.clear();
        return;
    }
    key = TrimBlanks(line.left(at));
    value = line.mid(at + 1);
}

bool UTIL::IsInSemicolonList(const QString& list, const QString& item)
{
    // The separators on both sides keep "b" from matching inside "ab;". The first item has no ";"
    // before it, hence the second test. An item at the end without its closing ";" is not found.
    if (list.contains(u';' + item + u';'))
        return true;
    return list.startsWith(item + u';');
}

bool UTIL::IsInSemicolonListNoCase(const QString& list, const QString& item)
{
    // Folded as the collections fold their keys, in every locale alike: a
    // Turkish "I" is the "i" of the key it would collide with.
    return IsInSemicolonList(list.toCaseFolded(), item.toCaseFolded());
}

// Empty lines are dropped, so a text taken through here and back through LineCollectionToString
// loses its blank lines and always ends in CR LF unless it is empty.
Collection<QString> UTIL::StringToLineCollection(const QString& text)
{
    return withErrorTag("Util:StringToLineCollection ", [&] {
        Collection<QString> lines;
        for (const QString& piece : text.split(QStringLiteral("\r\n"))) {
            if (!piece.isEmpty())
                lines.Add(piece);
        }
        return lines;
    });
}

QString UTIL::LineCollectionToString(const Collection<QString>& lines)
{
    return withErrorTag("Util:LineCollectionToString ", [&] {
        QString out;
        for (const QString& line : lines)
            out += line + QStringLiteral("\r\n");
        return out;
    });
}

// Changes the caller's text in place and also returns it. Whole CR LF pairs are taken off the end;
// a lone CR or LF there stops the loop.
QString UTIL::TrimCRLFs(QString& text)
{
    return withErrorTag("Util:TrimCRLFs ", [&] {
        while (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text;
    });
}

QString UTIL::TrimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    // Stopping at b keeps the range valid for a text of blanks only: the first loop has then moved
    // b to e, and the result is empty.
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b);
}

QString UTIL::UnquoteText(const QString& text)
{
    const QString t = TrimBlanks(text);
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one. Blanks inside the quotes survive, since trimming was done before.
    if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"')
        return t.mid(1, t.size() - 2);
    return t;
}

// Tells whether the file can be opened for reading, not merely whether the name is there; the
// reason for a failure goes to errorNumber. Surrounding blanks, a pair of quotes and one trailing
// "/" are taken off the path first.
bool UTIL::FileExists(const QString& path, qint32& errorNumber)
{
    const QString p = withErrorTag("Util:FileExists ", [&] {
        QString q = UnquoteText(path);
        if (q.endsWith(u'/'))
            q.chop(1);
        return q;
    });
    if (p.isEmpty()) {
        errorNumber = VbErr::BadFileNameOrNumber;
        return false;
    }
    // Opened without waiting, and only a regular file counts: a named pipe
    // put under the name since it was looked at would wait for a writer.
    QFile f;
    return Paths::OpenRegularFile(f, p, QIODevice::ReadOnly, errorNumber);
}

bool UTIL::FileExistsSimple(const QString& path)
{
    qint32 scratch = 0;
    return FileExists(path, scratch);
}

bool UTIL::DirectoryExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

void UTIL::MakeDirectoryPath(const QString& path)
{
    // Create from the top down; every failure is passed over, as the folder
    // may exist already. Each folder made is the user's alone; a folder of
    // the cache that another user owns is refused (Paths::KeepOwnFolder).
    QStringList folders{path};
    // Climbs from the full path and prepends each parent, so "/a/b/c" yields "/a", "/a/b",
    // "/a/b/c". The climb ends at an empty parent, at a drive such as "C:" or at a parent that
    // still ends in a separator.
    QString current = path;
    for (;;) {
        current = DirectoryFromPath(current);
        if (current.isEmpty() || current.endsWith(u':') || isSeparator(current.back()))
            break;
        folders.prepend(current);
    }
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString local = QString(folder).replace(u'\\', u'/');
        // The cache holds the users and the projects' reports: what is made
        // there is the user's alone, and what is used there must be.
        if (inCacheFolder(local))
            Paths::KeepOwnFolder(Settings().gstrDatabaseHome, local);
        // Outside it too (the saved queries and views) what is made for the
        // user is the user's alone, whatever the umask and a shared group
        // the folder above hands on.
        Paths::MakeOwnFolder(local);
    }
}

QString UTIL::FilenameFromPath(const QString& path)
{
    // Split at either separator; empty parts count, as in GetField.
    QString normalised = path;
    normalised.replace(u'/', u'\\');
    QString result;
    // Keeps the latest non-empty part and stops at the first empty one after it. For "/a/b.txt"
    // part 1 is empty and passed over, part 2 is "a", part 3 "b.txt" and part 4 is empty, so
    // "b.txt" remains.
    for (int part = 1; part <= 24; ++part) {
        const QString piece = GetField(normalised, part, u'\\');
        if (!piece.isEmpty())
            result = piece;
        if (!result.isEmpty() && piece.isEmpty())
            break;
    }
    return result;
}

// Cuts before the last separator but after a colon, so "C:\x" gives "C:" and "C:x" gives "C:" too.
// Index 0 is never looked at: "/a" has an empty parent, which is what ends the climb in
// MakeDirectoryPath.
QString UTIL::DirectoryFromPath(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 1; --i) {
        const QChar c = path[i];
        if (isSeparator(c))
            return path.left(i);
        if (c == u':')
            return path.left(i + 1);
    }
    return {};
}

// Looks at the characters alone, an optional sign and then ASCII digits; whether the number fits
// an integer type is left to the caller.
bool UTIL::IsInteger(const QString& text)
{
    checkPosition(text.size());
    if (text.isEmpty())
        return false;
    if (!QStringLiteral("-+0123456789").contains(text[0]))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

// Accepts "." or "," as the decimal sign, whatever the locale, but just one of them in all, so
// "1.234,5" fails. A sign is allowed in first place only.
bool UTIL::IsDecimalNumber(const QString& text)
{
    const QString t = TrimBlanks(text);
    checkPosition(t.size());
    bool separatorSeen = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'.' || c == u',') {
            if (separatorSeen)
                return false;
            separatorSeen = true;
            continue;
        }
        if ((c == u'+' || c == u'-') && i == 0)
            continue;
        return false;
    }
    return true;
}

bool UTIL::FitsSingle(double value)
{
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

// Raises where TryVal returns nothing. A text without a number is no failure but 0, so callers
// can't tell "abc" from "0" by the result.
double UTIL::Val(const QString& text)
{
    const std::optional<double> value = TryVal(text);
    if (!value)
        Raise(VbErr::Overflow);
    return *value;
}

std::optional<double> UTIL::TryVal(const QString& text)
{
    // Leading blanks skipped; sign, digits, one ".", an exponent; the longest
    // such prefix is the number.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    // The number is gathered into plain ASCII and converted at the end, so the locale has no say
    // in how it is read.
    QByteArray num;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        num += char(text[i++].unicode());
    bool digits = false;
    // isDigit also accepts the digits of other scripts; the bound of 128 stops at those, as the
    // cast to char would mangle them.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        num += char(text[i++].unicode());
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        num += '.';
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            num += char(text[i++].unicode());
            digits = true;
        }
    }
    // A sign or a point alone is no number, so "-", "." and "abc" all give 0 instead of reaching
    // the conversion and failing there.
    if (!digits)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        qsizetype j = i + 1;
        QByteArray exp = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exp += char(text[j++].unicode());
        bool expDigits = false;
        while (j < n && text[j] >= u'0' && text[j] <= u'9') {
            exp += char(text[j++].unicode());
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Infinity and NaN come out as "0", as zero itself does. For other values the digits are written
// once in scientific form, stripped of trailing zeros and then laid out around the exponent.
QString UTIL::NumberText(double value, int significantDigits, QChar decimalSeparator)
{
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Round to the significant digits first, then choose the notation from the
    // rounded value's exponent. Not printf: its decimal sign is the C
    // library's, which Qt takes from the user's settings.
    char buf[64];
    // One digit stands before the point, hence significantDigits - 1 after it. Rounding here can
    // raise the exponent: 999.96 at 4 digits becomes 1.000e+03, so the notation is chosen for 1000
    // and not for 999.96.
    const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significantDigits - 1).ptr;
    QByteArray s(buf, end - buf);
    const qsizetype ePos = s.indexOf('e');
    const int exponent = s.mid(ePos + 1).toInt();
    QByteArray mantissa = s.left(ePos);
    const bool negative = mantissa.startsWith('-');
    if (negative)
        mantissa.remove(0, 1);
    QByteArray digits = mantissa;
    // Without the point the digits are a plain run, and the exponent alone says where the point
    // goes: 1234.5 leaves "12345" with exponent 3.
    digits.replace(".", "");
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QString out;
    if (exponent >= -4 && exponent < significantDigits) {
        if (exponent >= 0) {
            // The integer part takes exponent + 1 digits, so "12345" with exponent 3 gives "1234"
            // and the fraction "5". Zeros stripped above are put back here: 100 is left with "1"
            // and exponent 2 and is padded to "100".
            QByteArray intPart = digits.left(exponent + 1);
            while (intPart.size() < exponent + 1)
                intPart += '0';
            const QByteArray frac = digits.size() > exponent + 1 ? digits.mid(exponent + 1) : QByteArray();
            out = QString::fromLatin1(intPart);
            if (!frac.isEmpty())
                out += decimalSeparator + QString::fromLatin1(frac);
        } else {
            // The first digit sits at place -exponent after the point, so one zero fewer goes
            // before it: 0.05 has exponent -2 and gets one zero.
            out = QStringLiteral("0") + decimalSeparator + QString(-exponent - 1, u'0') + QString::fromLatin1(digits);
        }
    } else {
        out = QString::fromLatin1(digits.left(1));
        if (digits.size() > 1)
            out += decimalSeparator + QString::fromLatin1(digits.mid(1));
        // The exponent has at least two digits, so 0.00001 gives "E-05"; three-digit exponents are
        // written in full.
        out += (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
               QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    return negative ? u'-' + out : out;
}

// Only a comma or a point is ever returned; a locale with some other decimal sign gets the point.
QChar UTIL::DecimalSign()
{
    const QString regional = QLocale().decimalPoint();
    return regional == u"," ? u',' : u'.';
}

// A text is a number only if writing its value again gives the same text. "12" passes; "007",
// "1.0" and " 5" fail, since they come back as "7", "1" and "5".
bool UTIL::IsNumber(const QString& text)
{
    return withErrorTag("Util:IsNumber ", [&] {
        const QChar sep = DecimalSign();
        // A number too large to hold is no number here.
        const std::optional<double> value = TryVal(text);
        return value && NumberText(*value, 15, sep) == text;
    });
}

bool UTIL::AnyCharacterIsInString(const QString& text, const QString& characters)
{
    return withErrorTag("UTIL:AnyCharacterIsInString ", [&] {
        // The limit applies to the set being walked; the text searched may be longer.
        checkPosition(characters.size());
        for (QChar c : characters)
            if (text.contains(c))
                return true;
        return false;
    });
}

// Returns a 1-based position, with 0 for not found. The check at the top bounds every position by
// 32767, so the cast to qint16 below can't overflow.
qint16 UTIL::FindFirstOf(const QString& text, const QString& characterSet)
{
    checkPosition(text.size());
    if (characterSet.isEmpty())
        return 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (characterSet.contains(text[i]))
            return qint16(i + 1);
    return 0;
}

// Words are parted by spaces, and each parenthesis is a word of its own: "a (b c)" holds "a", "(",
// "b", "c", ")" as words 1 to 5. Words count from 1; past the last one the result is empty.
QString UTIL::GetWord(const QString& text, int n)
{
    checkPosition(text.size());
    QString word;
    int completed = 0;
    QChar previous;
    bool hasPrevious = false;
    for (QChar c : text) {
        if (c == u'(' || c == u')') {
            // A parenthesis directly after a word ends that word first, so "f(" counts "f" and
            // then "(" before the text goes on.
            if (!word.isEmpty()) {
                if (++completed == n)
                    return word;
            }
            if (++completed == n)
                return QString(c);
            word.clear();
        } else if (c == u' ') {
            // A space ends a word only if a word character came before it. Runs of spaces, leading
            // spaces and a space after a parenthesis therefore add nothing to the count.
            if (hasPrevious && previous != u' ' && previous != u'(' && previous != u')') {
                if (++completed == n)
                    return word;
            }
            word.clear();
        } else {
            word.append(c);
        }
        previous = c;
        hasPrevious = true;
    }
    // The last word has no space or parenthesis after it to complete it, so it is counted here.
    if (!word.isEmpty() && completed + 1 == n)
        return word;
    return {};
}

QString UTIL::ReplaceAll(const QString& text, const QString& search, const QString& replacement)
{
    // An empty search text is answered with the text unchanged; QString::replace would otherwise
    // insert the replacement between all characters.
    if (search.isEmpty())
        return text;
    QString out = text;
    out.replace(search, replacement, Qt::CaseSensitive);
    return out;
}

QString UTIL::TextToXmlText(const QString& text)
{
    return withErrorTag("Util:TextToXmlText ", [&] {
        QString t = text;
        // "&" must go first. Replaced later, it would also hit the "&" of the entities just
        // written, turning "<" into "&amp;lt;".
        t.replace(u'&', QStringLiteral("&amp;"));
        t.replace(u'<', QStringLiteral("&lt;"));
        t.replace(u'>', QStringLiteral("&gt;"));
        t.replace(u'\'', QStringLiteral("&apos;"));
        t.replace(u'"', QStringLiteral("&quot;"));
        // Line breaks are written as character references because an XML parser would otherwise
        // normalise them, CR LF becoming a single LF.
        t.replace(u'\r', QStringLiteral("&#13;"));
        t.replace(u'\n', QStringLiteral("&#10;"));
        return t;
    });
}

QString UTIL::XmlTextToText(const QString& text)
{
    return withErrorTag("Util:XmlTextToText ", [&] {
        QString t = text;
        t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        t.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        t.replace(QStringLiteral("&#13;"), QStringLiteral("\r"));
        t.replace(QStringLiteral("&#10;"), QStringLiteral("\n"));
        // "&amp;" must go last. Undone first, "&amp;lt;" would become "&lt;" and then "<", though
        // the original text was "&lt;".
        t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return t;
    });
}

QString UTIL::StatusName(qint16 status)
{
    static const char* const names[] = {"New",    "Assigned", "Investigated", "Resolved", "Failed",
                                        "Verified", "Postponed", "Closed",     "Modified", "Added"};
    // Status numbers start at 1 (1 is "New", 10 is "Added"); the bounds match the table, so a new
    // name needs the upper bound raised too.
    if (status < 1 || status > 10)
        return {};
    return QString::fromLatin1(names[status - 1]);
}

QString UTIL::ByteArrayToString(const QByteArray& bytes)
{
    return Codec::fromCp1252(bytes);
}

QString UTIL::GetLoginName()
{
    return withErrorTag("UTIL:GetLoginName ", [] {
        struct passwd pw {};
        struct passwd* result = nullptr;
        char buf[4096];
        // Looks up the account of the effective user; the USER variable serves only when there is
        // no entry or the lookup fails. The name is copied out before buf, which holds it, goes
        // away.
        if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name)
            return QString::fromLocal8Bit(result->pw_name);
        return qEnvironmentVariable("USER");
    });
}

QString UTIL::GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

double UTIL::Timer()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// Timer restarts at midnight, so a negative difference means the day has changed: from 86399 to 1
// gives -86398, plus 86400 is 2 seconds. Spans of a day or more can't be told apart from shorter
// ones.
double UTIL::ElapsedSeconds(double start)
{
    const double elapsed = Timer() - start;
    return elapsed < 0 ? elapsed + 86400.0 : elapsed;
}

void UTIL::Pause(double seconds)
{
    const double start = Timer();
    // Without an application object there is no event loop to run, so the thread simply sleeps,
    // for a millisecond at the least.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(seconds, 0.001)));
        return;
    }
    // Wait in an event loop so every window event and timer keeps running.
    for (;;) {
        // The time left is worked out anew after each round, so waking early only starts another
        // wait. A pause of 0 or less still lasts until the clock has moved on. Handlers run
        // meanwhile, so callers must expect state to change across this call.
        const double left = seconds - ElapsedSeconds(start);
        if (left < 0 || (seconds <= 0 && ElapsedSeconds(start) > 0))
            return;
        QEventLoop loop;
        // Rounded up and one millisecond added, so that one round normally carries the wait past
        // its end.
        QTimer::singleShot(int(std::ceil(std::max(left, 0.0) * 1000.0)) + 1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// ---- List boxes and combo boxes ----------------------------------------------

namespace {

// The first position whose item equals the text, exactly, no trimming.
qint32 firstEqual(const QString& text, const ListControl& lst)
{
    const qint32 count = lst.ListCount();
    for (qint32 i = 0; i < count; ++i)
        if (lst.List(i) == text)
            return i;
    return -1;
}

} // namespace

void UTIL::ClearList(ListControl& lst)
{
    const qint32 count = lst.ListCount();
    // Item 0 is removed each time because the others move up; the count is taken once beforehand,
    // as it shrinks with each removal.
    for (qint32 i = 0; i < count; ++i)
        lst.RemoveItem(0);
}

qint32 UTIL::ListIndexOf(const QString& text, const ListControl& lst)
{
    return firstEqual(text, lst);
}

// Trims the list items but not the text asked for, so a text with blanks around it never matches.
bool UTIL::IsInListControl(const ListControl& lst, const QString& text)
{
    const qint32 count = lst.ListCount();
    for (qint32 i = 0; i < count; ++i)
        if (UTIL::TrimBlanks(lst.List(i)) == text)
            return true;
    return false;
}

void UTIL::SelectListItemExact(const QString& text, ListControl& lst)
{
    const qint32 count = lst.ListCount();
    for (qint32 i = 0; i < count; ++i) {
        if (UTIL::TrimBlanks(lst.List(i)) == text) {
            lst.setListIndex(i);
            return;
        }
    }
    // No match clears the selection; the old one does not stay.
    lst.setListIndex(-1);
}

void UTIL::SelectListItemNoCase(ListControl& lst, const QString& text)
{
    const QString wanted = text.toCaseFolded();
    const qint32 count = lst.ListCount();
    for (qint32 i = 0; i < count; ++i) {
        if (UTIL::TrimBlanks(lst.List(i)).toCaseFolded() == wanted) {
            lst.setListIndex(i);
            return;
        }
    }
    lst.setListIndex(-1);
}

// Finds the item by selecting it, so the selection changes even when nothing matches: it is then
// cleared.
void UTIL::RemoveListItemByText(ListControl& lst, const QString& text)
{
    SelectListItemNoCase(lst, text);
    const qint32 at = lst.ListIndex();
    if (at >= 0)
        lst.RemoveItem(at);
}

void UTIL::SelectOrAddListItem(const QString& text, ListControl& lst)
{
    if (text.isEmpty()) {
        lst.setListIndex(-1);
        return;
    }
    qint32 at = firstEqual(text, lst);
    if (at < 0) {
        lst.AddItem(text);
        // Looked up again instead of taken to be last, so the result doesn't depend on where
        // AddItem puts the item.
        at = firstEqual(text, lst);
    }
    lst.setListIndex(at);
}

void UTIL::MoveListItem(const QString& text, ListControl& lst, qint16 position)
{
    const qint32 count = lst.ListCount();
    // A position past the end leaves the list as it is, while a negative one raises, though not
    // for an empty list.
    if (count == 0 || position >= count)
        return;
    // Refused before anything moves, so a bad position never loses the item.
    if (position < 0)
        Raise(VbErr::InvalidProcedureCall);
    const qint32 at = firstEqual(text, lst);
    if (at < 0)
        return;
    lst.RemoveItem(at);
    // The position counts in the list without the item: moving A to 2 in A, B, C leaves B, C and
    // puts A at 2, giving B, C, A.
    lst.AddItem(text, position);
}

void UTIL::MoveSelectedListItem(ListControl& lst, qint32 by)
{
    const qint32 at = lst.ListIndex();
    const qint32 to = at + by;
    if (at < 0 || to < 0 || to >= lst.ListCount())
        return;
    // The text is read before the removal, which takes the item away from the control.
    const QString text = lst.Text();
    lst.RemoveItem(at);
    lst.AddItem(text, to);
    lst.setListIndex(to);
}

void UTIL::ReplaceListItem(const QString& oldText, const QString& newText, ListControl& lst)
{
    const qint32 at = ListIndexOf(oldText, lst);
    if (at < 0)
        return;
    lst.RemoveItem(at);
    lst.AddItem(newText, at);
}

void UTIL::ListToSemicolonString(ListControl& lst, QString& result)
{
    result.clear();
    const qint32 count = lst.ListCount();
    if (count == 0)
        return;
    // The walk selects one item after another to read it, so the old selection is remembered and
    // set again at the end.
    const qint32 selected = lst.ListIndex();
    for (qint32 i = 0; i < count; ++i) {
        lst.setListIndex(i);
        result += lst.Text() + u';';
    }
    lst.setListIndex(selected);
}

void UTIL::FillListFromSemicolonString(const QString& listText, ListControl& lst)
{
    // The old items go first, even when the text is empty. The closing ";" of the last item yields
    // an empty piece, which is skipped, as are empty items in between.
    ClearList(lst);
    for (const QString& piece : listText.split(u';'))
        if (!piece.isEmpty())
            lst.AddItem(piece);
}

// ---- Window placement --------------------------------------------------------

namespace {

// Whole number, halves to the even neighbour (banker's rounding), as every
// whole-number conversion of the program rounds.
qint64 roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double diff = value - floor;
    qint64 r = static_cast<qint64>(floor);
    // At an exact half r goes up only when odd: 2.5 stays 2 and 3.5 becomes 4. It holds below zero
    // as well: -2.5 has the floor -3, which is odd, and gives -2.
    if (diff > 0.5 || (diff == 0.5 && (r % 2) != 0))
        ++r;
    return r;
}

} // namespace

UTIL::FormGeometry UTIL::CenterFormGeometry(FormGeometry form, float screenWidth, float screenHeight)
{
    return withErrorTag("Util:CenterForm ", [&] {
        // Each term is rounded and then halved in whole numbers. A screen 10000 high and a form
        // 3000 high give 8500 / 2 - 3000 / 2 = 2750.
        const qint64 top = roundHalfEven(0.85 * double(screenHeight)) / 2 - roundHalfEven(form.Height) / 2;
        const qint64 left = roundHalfEven(screenWidth) / 2 - roundHalfEven(form.Width) / 2;
        // A form larger than the space keeps its upper left corner on the screen instead of
        // starting at a negative position.
        form.Top = float(std::max<qint64>(top, 0));
        form.Left = float(std::max<qint64>(left, 0));
        return form;
    });
}

UTIL::FormGeometry UTIL::CenterFormOnFormGeometry(FormGeometry form, const FormGeometry* other, float screenWidth,
                                                  float screenHeight)
{
    if (!other)
        return CenterFormGeometry(form, screenWidth, screenHeight);
    // The centre of the other window is rounded to a whole twip first. With Top 1000 and Height
    // 4000 it is 3000, and a form 2000 high then starts at 2000.
    const auto cy = static_cast<qint32>(roundHalfEven(double(other->Top) + double(other->Height) / 2));
    const auto cx = static_cast<qint32>(roundHalfEven(double(other->Left) + double(other->Width) / 2));
    form.Top = float(cy) - form.Height / 2;
    form.Left = float(cx) - form.Width / 2;
    if (form.Top < 0)
        form.Top = 0;
    if (form.Top + form.Height > screenHeight)
        form.Top = screenHeight - form.Height;
    if (form.Left < 0)
        form.Left = 0;
    if (form.Left + form.Width > screenWidth)
        form.Left = screenWidth - form.Width;
    return form;
}
