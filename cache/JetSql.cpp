/*
 * Gives an SQLite connection a LIKE function and a text collation that ignore letter case, and
 * opens connections that have both. Pattern and text pass through the same case folding; compile
 * turns the folded pattern into tokens, and matchesUtf8 picks the way to match them. A pattern of
 * the form %text% is searched for directly in the UTF-8 bytes, while other patterns go through a
 * backtracking matcher on a folded copy. Open calls Install, which registers the callbacks and
 * then runs a probe query before the connection is handed out. Declaration and AdoTypeOf must
 * agree on type names.
 */
#include "cache/JetSql.h"

#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QChar>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- characters -----------------------------------------------------------

constexpr std::array<unsigned char, 128> makeAsciiFold()
{
    std::array<unsigned char, 128> t{};
    for (int i = 0; i < 128; ++i)
        t[size_t(i)] = (i >= 'A' && i <= 'Z') ? char(i + 32) : char(i);
    return t;
}
constexpr auto kAsciiFold = makeAsciiFold();

// Folding maps one code point to one, so lengths in characters stay equal: "É" and "é" meet, but
// "ß" does not match "ss".
inline char32_t fold(char32_t c)
{
    return c < 128 ? kAsciiFold[c] : QChar::toCaseFolded(c);
}

// One code point of UTF-8 text; a malformed sequence reads as U+FFFD.
inline char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    // The caller makes sure that p < end. A byte that breaks a sequence is not consumed: E2 82 41
    // gives U+FFFD for the first two bytes, and the next call reads 41 as "A".
    const unsigned c = *p++;
    if (c < 0x80)
        return c;
    int extra;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0xFFFD;
    }
    while (extra-- > 0) {
        if (p == end || (*p & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

void foldInto(std::u32string& out, const unsigned char* p, const unsigned char* end)
{
    out.clear();
    while (p < end) {
        if (*p < 0x80)
            out.push_back(kAsciiFold[*p++]);
        else
            out.push_back(fold(nextCodePoint(p, end)));
    }
}

// ---- patterns -------------------------------------------------------------

struct Token {
    enum Kind : quint8 { Literal, One, Any, Class };
    explicit Token(Kind k, char32_t c = 0) : kind(k), ch(c) {}
    Kind kind;
    bool negated = false;
    char32_t ch = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges; // folded bounds
};

// A compiled pattern, read-only once compile has returned it. literal, failure and mayStart are
// filled only when plainContains is set, and literal then holds at least one character.
struct Pattern {
    std::vector<Token> tokens;
    // "%text%" with no other wildcard: a plain search for the folded text.
    bool plainContains = false;
    std::u32string literal;
    // The literal's partial-match table, for searching folded text as it is read.
    std::vector<size_t> failure;
    // The bytes that may begin a match: the first character in either case,
    // and every byte beyond ASCII (folding may turn it into that character).
    std::array<bool, 256> mayStart{};
};

// Expects text that is already folded, so class bounds come out folded as well: "[A-Z]" arrives as
// "[a-z]".
Pattern compile(const std::u32string& p)
{
    Pattern pat;
    auto& t = pat.tokens;
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (c == U'%') {
            if (t.empty() || t.back().kind != Token::Any)
                t.emplace_back(Token::Any);
        } else if (c == U'_') {
            t.emplace_back(Token::One);
        } else if (c == U'[') {
            const size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos) {
                // An unclosed "[" matches itself rather than failing the query.
                t.emplace_back(Token::Literal, c);
                continue;
            }
            std::u32string_view body(p.data() + i + 1, close - i - 1);
            i = close;
            if (body.empty())
                continue; // "[]" stands for the empty text
            Token cls(Token::Class);
            if (body.front() == U'!' || body.front() == U'^') {
                cls.negated = true;
                body.remove_prefix(1);
            }
            // With "a-z0", k = 0 stores the range a to z and moves k to 2; the loop step brings it
            // to 3, where "0" is stored as a range of one.
            for (size_t k = 0; k < body.size(); ++k) {
                // "-" first or last is itself; between two characters it is a range.
                if (k + 2 < body.size() && body[k + 1] == U'-') {
                    cls.ranges.emplace_back(body[k], body[k + 2]);
                    k += 2;
                } else {
                    cls.ranges.emplace_back(body[k], body[k]);
                }
            }
            if (cls.ranges.empty()) // "[!]": any one character
                t.emplace_back(Token::One);
            else if (!cls.negated && cls.ranges.size() == 1 && cls.ranges[0].first == cls.ranges[0].second)
                t.emplace_back(Token::Literal, cls.ranges[0].first); // "[%]" is "%" itself
            else
                t.push_back(std::move(cls));
        } else {
            t.emplace_back(Token::Literal, c);
        }
    }
    // Runs of "%" were collapsed above, so two Any tokens are never neighbours, and three tokens
    // with Any at both ends have a real token between them. That keeps literal[0] below within
    // bounds.
    if (t.size() >= 3 && t.front().kind == Token::Any && t.back().kind == Token::Any) {
        pat.plainContains = true;
        for (size_t k = 1; k + 1 < t.size(); ++k) {
            if (t[k].kind != Token::Literal) {
                pat.plainContains = false;
                pat.literal.clear();
                break;
            }
            pat.literal.push_back(t[k].ch);
        }
        if (pat.plainContains) {
            for (int b = 0; b < 256; ++b)
                pat.mayStart[size_t(b)] = b >= 0x80 || char32_t(kAsciiFold[size_t(b)]) == pat.literal[0];
            const auto& lit = pat.literal;
            pat.failure.assign(lit.size(), 0);
            // failure[i] is the length of the longest proper prefix of the literal that also ends
            // at i. For "abab" it becomes 0, 0, 1, 2: after a mismatch the search keeps that many
            // characters instead of starting over.
            for (size_t i = 1, k = 0; i < lit.size(); ++i) {
                while (k > 0 && lit[i] != lit[k])
                    k = pat.failure[k - 1];
                if (lit[i] == lit[k])
                    ++k;
                pat.failure[i] = k;
            }
        }
    }
    return pat;
}

inline bool matchesOne(const Token& t, char32_t c)
{
    switch (t.kind) {
    case Token::Literal:
        return t.ch == c;
    case Token::One:
        return true;
    case Token::Class: {
        bool in = false;
        for (const auto& [lo, hi] : t.ranges)
            if (c >= lo && c <= hi) {
                in = true;
                break;
            }
        return in != t.negated;
    }
    case Token::Any:
        break;
    }
    return false;
}

// Walks pattern and text together and remembers only the latest "%". On a mismatch that "%" takes
// one more character and matching resumes after it; an earlier "%" need not be retried, as the
// latest can absorb the difference. With "a%bc" on "abbc", the first "b" matches, "c" fails on the
// second "b", starI goes from 1 to 2, and "bc" then fits.
bool matches(const Pattern& pat, std::u32string_view s)
{
    if (pat.plainContains)
        return s.find(pat.literal) != std::u32string_view::npos;
    const auto& t = pat.tokens;
    constexpr size_t none = size_t(-1);
    size_t p = 0, i = 0, starP = none, starI = 0;
    while (i < s.size()) {
        if (p < t.size() && t[p].kind == Token::Any) {
            starP = ++p;
            starI = i;
            continue;
        }
        if (p < t.size() && matchesOne(t[p], s[i])) {
            ++p;
            ++i;
            continue;
        }
        if (starP == none)
            return false;
        p = starP;
        i = ++starI;
    }
    while (p < t.size() && t[p].kind == Token::Any)
        ++p;
    return p == t.size();
}

std::u32string foldedUtf8(const unsigned char* text, int bytes)
{
    std::u32string out;
    foldInto(out, text, text + bytes);
    return out;
}

// "%text%" on UTF-8 text, folded as it is read: no copy of the text is made.
#if !defined(__SSE2__)
// Whether any of the eight bytes is zero (may also flag a byte above a zero one).
inline bool hasZeroByte(quint64 v)
{
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}
#endif

// The first byte from s that may begin a match: sixteen (or eight) bytes at a
// time while the first character is a plain ASCII one.
inline const unsigned char* nextStart(const Pattern& pat, const unsigned char* s, const unsigned char* end)
{
    // The literal must not be empty, which plainContains guarantees. Skipped bytes are all ASCII,
    // so a scan that starts at the beginning of a character does not stop inside a multi-byte one.
    const char32_t first = pat.literal[0];
    if (first < 0x80) {
        const unsigned char lower = static_cast<unsigned char>(first);
        const unsigned char upper = (first >= 'a' && first <= 'z') ? static_cast<unsigned char>(first - 32) : lower;
#if defined(__SSE2__)
        const __m128i lowers = _mm_set1_epi8(static_cast<char>(lower));
        const __m128i uppers = _mm_set1_epi8(static_cast<char>(upper));
        while (end - s >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            // Either case of the first character, or a byte beyond ASCII.
            const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lowers), _mm_cmpeq_epi8(v, uppers)))
                             | _mm_movemask_epi8(v);
            // Bit n of hits stands for byte n of the block, so the lowest set bit is the earliest
            // candidate: hits = 0b1000 returns s + 3.
            if (hits != 0)
                return s + __builtin_ctz(static_cast<unsigned>(hits));
            s += 16;
        }
#else
        const quint64 lowers = 0x0101010101010101ull * lower;
        const quint64 uppers = 0x0101010101010101ull * upper;
        while (end - s >= 8) {
            quint64 v;
            std::memcpy(&v, s, 8);
            if ((v & 0x8080808080808080ull) != 0 || hasZeroByte(v ^ lowers) || hasZeroByte(v ^ uppers))
                break;
            s += 8;
        }
#endif
    }
    while (s < end && !pat.mayStart[*s])
        ++s;
    return s;
}

// Knuth-Morris-Pratt search in which k counts the literal's characters matched so far. The text is
// never stepped back in, so a character is decoded at most once.
bool containsFolded(const Pattern& pat, const unsigned char* s, const unsigned char* end)
{
    const std::u32string& lit = pat.literal;
    const size_t m = lit.size();
    size_t k = 0;
    while (s < end) {
        if (k == 0) {
            s = nextStart(pat, s, end);
            if (s == end)
                return false;
        }
        const char32_t c = *s < 0x80 ? char32_t(kAsciiFold[*s++]) : fold(nextCodePoint(s, end));
        // For "aab" (failure 0, 1, 0) on "aaab", the third "a" fails at k = 2, k drops to 1, "a"
        // matches there and k is 2 again, so the final "b" completes it.
        while (k > 0 && lit[k] != c)
            k = pat.failure[k - 1];
        if (lit[k] == c && ++k == m)
            return true;
    }
    return false;
}

bool matchesUtf8(const Pattern& pat, const unsigned char* s, int bytes)
{
    if (pat.plainContains)
        return containsFolded(pat, s, s + bytes);
    // The buffer keeps its capacity from row to row, and each thread has its own, so connections
    // used on different threads do not share it.
    thread_local std::u32string buf;
    foldInto(buf, s, s + bytes);
    return matches(pat, buf);
}

// ---- SQLite callbacks -----------------------------------------------------

void destroyPattern(void* p)
{
    delete static_cast<Pattern*>(p);
}

// SQLite calls like(pattern, text) for "text LIKE pattern", so argv[0] is the pattern. SQLite
// keeps the compiled pattern only while that argument is constant in the statement; a pattern read
// from a column is compiled for each row.
void likeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // NULL, as Jet gives
    // The pattern is compiled once per statement and kept with it.
    const auto* pat = static_cast<const Pattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<Pattern> fresh;
    if (!pat) {
        const auto* ptext = sqlite3_value_text(argv[0]);
        fresh = std::make_unique<Pattern>(compile(foldedUtf8(ptext, sqlite3_value_bytes(argv[0]))));
        pat = fresh.get();
    }
    // The text must be fetched before its byte count: the first call may convert the value to
    // UTF-8, and the count then refers to that form.
    const auto* s = sqlite3_value_text(argv[1]);
    sqlite3_result_int(ctx, matchesUtf8(*pat, s, sqlite3_value_bytes(argv[1])) ? 1 : 0);
    // Last: SQLite may free the data before this call returns.
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), destroyPattern);
}

// Orders by folded code point, with a text that is a prefix of another first: "ab" before "ABC".
// Indexes on JETTEXT columns are stored in this order, so a change to the order or to fold leaves
// existing ones wrong until they are rebuilt with REINDEX.
int compareNoCase(void*, int n1, const void* a, int n2, const void* b)
{
    auto p = static_cast<const unsigned char*>(a);
    auto q = static_cast<const unsigned char*>(b);
    const auto pe = p + n1;
    const auto qe = q + n2;
    while (p < pe && q < qe) {
        char32_t x, y;
        if (*p < 0x80 && *q < 0x80) {
            x = kAsciiFold[*p++];
            y = kAsciiFold[*q++];
        } else {
            x = fold(nextCodePoint(p, pe));
            y = fold(nextCodePoint(q, qe));
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (p < pe)
        return 1;
    if (q < qe)
        return -1;
    return 0;
}

} // namespace

// The words also decide SQLite's affinity: "DATETIME" alone would be NUMERIC, and the added "REAL"
// makes the column store reals. SQLite does not enforce the size in VARCHAR(n).
QString JetSql::Declaration(Column kind, int textSize)
{
    const QString collate = QStringLiteral(" COLLATE ") + QLatin1String(TextCollation);
    switch (kind) {
    case Column::Long:
        return QStringLiteral("INTEGER");
    case Column::Single:
        return QStringLiteral("FLOAT");
    case Column::DateTime:
        return QStringLiteral("DATETIME REAL");
    case Column::Text:
        return QStringLiteral("VARCHAR(%1)").arg(textSize) + collate;
    case Column::Memo:
        return QStringLiteral("LONGTEXT") + collate;
    case Column::YesNo:
        return QStringLiteral("BOOLEAN NOT NULL DEFAULT 0");
    }
    return {};
}

// Reverses Declaration for the type part alone: "varchar(40)" is upper-cased and cut at the
// bracket to VARCHAR. A new type word in Declaration needs its line here, or it yields 0.
qint16 JetSql::AdoTypeOf(const QString& declaredType)
{
    QString t = declaredType.trimmed().toUpper();
    const qsizetype paren = t.indexOf(u'(');
    if (paren >= 0)
        t = t.left(paren).trimmed();
    if (t == u"INTEGER")
        return AdoType::adInteger;
    if (t == u"FLOAT")
        return AdoType::adSingle;
    if (t == u"DATETIME REAL")
        return AdoType::adDBTimeStamp;
    if (t == u"VARCHAR")
        return AdoType::adVarWChar;
    if (t == u"LONGTEXT")
        return AdoType::adLongVarWChar;
    if (t == u"BOOLEAN")
        return AdoType::adBoolean;
    return 0;
}

void JetSql::Install(const QSqlDatabase& db)
{
    withErrorTag("JetSql:Install ", [&] {
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            Raise(VbErr::InternalError, QStringLiteral("The database connection is not an SQLite connection."));
        sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
        if (!h)
            Raise(VbErr::InternalError, QStringLiteral("The database connection is not open."));
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        // Replaces SQLite's two-argument LIKE on this connection only; "LIKE ... ESCAPE" calls a
        // three-argument form that stays SQLite's own.
        if (sqlite3_create_function_v2(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr)
                != SQLITE_OK
            || sqlite3_create_collation_v2(h, TextCollation, SQLITE_UTF8, nullptr, compareNoCase, nullptr)
                   != SQLITE_OK)
            Raise(VbErr::InternalError, QString::fromUtf8(sqlite3_errmsg(h)));
        // Proves that the driver runs on the SQLite these functions went into.
        QSqlQuery probe(db);
        // SQLite's own LIKE takes brackets literally and would give 0 for the first value; an
        // unknown JETTEXT makes the statement fail.
        if (!probe.exec(QStringLiteral("SELECT 'n' LIKE '[NA]', 'A' = 'a' COLLATE JETTEXT")) || !probe.next()
            || probe.value(0).toInt() != 1 || probe.value(1).toInt() != 1)
            Raise(VbErr::InternalError, QStringLiteral("The database functions could not be registered."));
    });
}

QSqlDatabase JetSql::Open(const QString& connectionName, const QString& path, const QString& connectOptions)
{
    return withErrorTag("JetSql:Open ", [&] {
        QString error;
        {
            // db lives in this inner scope so that this copy of the connection is gone when
            // removeDatabase runs; Qt warns of a connection still in use otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            db.setDatabaseName(path);
            db.setConnectOptions(connectOptions);
            if (db.open()) {
                try {
                    Install(db);
                    return db;
                } catch (...) {
                    db.close();
                    throw;
                }
            }
            error = db.lastError().text();
        }
        QSqlDatabase::removeDatabase(connectionName);
        Raise(VbErr::PathFileAccessError, QStringLiteral("The database %1 cannot be opened: %2").arg(path, error));
    });
}

bool JetSql::Like(const QString& pattern, const QString& text)
{
    const QByteArray p = pattern.toUtf8();
    const QByteArray s = text.toUtf8();
    const Pattern pat = compile(foldedUtf8(reinterpret_cast<const unsigned char*>(p.constData()), int(p.size())));
    return matchesUtf8(pat, reinterpret_cast<const unsigned char*>(s.constData()), int(s.size()));
}
