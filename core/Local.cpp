/*
 * Loads numbered texts from the compiled-in resource files and hands them out with placeholders
 * filled. The first ResolveLocString call builds a clsLocal, whose Initialize parses the files
 * into a hash; later calls reuse it from the shared ModuleState. The status and stored-word
 * translations all go through ResolveLocString, so they see the same table. Lookup failures inside
 * clsLocal raise, and ResolveLocString turns them into a visible error text.
 */
#include "core/Local.h"

#include "core/ProgramState.h"
#include "core/VanError.h"

#include <QDir>
#include <QFile>

#include <memory>

// Stands outside any namespace because Q_INIT_RESOURCE cannot be used inside one. The call
// registers the resource even when the library is linked statically.
static void initTextResource()
{
    Q_INIT_RESOURCE(core);
}

namespace {
bool g_available = true;

struct ModuleState {
    std::unique_ptr<clsLocal> component;
    bool initialized = false;
};

ModuleState& state()
{
    static ModuleState s;
    return s;
}

// Reads once from left to right, so two backslashes followed by n give one backslash and the
// letter n, not a line break. An unknown escape or a lone backslash at the end stays as written.
QString unescape(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size()) {
            const QChar n = raw[i + 1];
            if (n == u'n') { out.append(u'\n'); ++i; continue; }
            if (n == u't') { out.append(u'\t'); ++i; continue; }
            // A blank the text keeps at its end, where the table file allows none.
            if (n == u's') { out.append(u' '); ++i; continue; }
            if (n == u'\\') { out.append(u'\\'); ++i; continue; }
        }
        out.append(raw[i]);
    }
    return out;
}
} // namespace

void clsLocal::setAvailable(bool available)
{
    g_available = available;
    // A component that goes away is gone from the start of the run; one that
    // comes back is found by the next request, which tries again.
    if (!available)
        state() = ModuleState{};
}

bool clsLocal::available()
{
    return g_available;
}

void clsLocal::Initialize()
{
    if (!g_available)
        Raise(VbErr::FileNotFound, QStringLiteral("The language texts are not available."));
    initTextResource();
    m_texts.clear();
    // Files are read in name order and insert replaces an earlier entry, so a number given twice
    // keeps the text read last.
    const QStringList files = QDir(QStringLiteral(":/texts")).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(QStringLiteral(":/texts/") + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString all = QString::fromUtf8(f.readAll());
        for (QStringView line : QStringView(all).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            // Only the first tab separates; later ones belong to the text. A line with no tab, or
            // with nothing before it, is skipped.
            const qsizetype tab = line.indexOf(u'\t');
            if (tab <= 0)
                continue;
            bool ok = false;
            const qint32 number = line.left(tab).toInt(&ok);
            if (ok)
                m_texts.insert(number, unescape(line.mid(tab + 1)));
        }
    }
}

QString clsLocal::Text(qint32 number) const
{
    auto it = m_texts.constFind(number);
    if (it == m_texts.cend())
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("No text has the number %1.").arg(number));
    return *it;
}

bool clsLocal::Has(qint32 number) const
{
    return m_texts.contains(number);
}

QList<qint32> clsLocal::Numbers() const
{
    return m_texts.keys();
}

QString Local::ReplacePlaceholders(QString text, const QStringList& pairs)
{
    // Each pair searches the text as the pairs before it left it; a value is
    // never searched for its own placeholder.
    for (qsizetype p = 0; p + 1 < pairs.size(); p += 2) {
        // A name left without a value at the end of the list is ignored. Order matters when one
        // name begins another: "$File" with value "a" turns "$FileName" into "aName", so the
        // longer name has to come first.
        const QString& placeholder = pairs[p];
        const QString& value = pairs[p + 1];
        // An empty placeholder would match at every position and the loop would never end.
        if (placeholder.isEmpty())
            continue;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(placeholder, from);
            if (at < 0)
                break;
            text.replace(at, placeholder.size(), value);
            from = at + value.size();
        }
    }
    return text;
}

QString Local::ResolveLocString(qint32 resourceNumber, const QStringList& pairs)
{
    try {
        ModuleState& s = state();
        if (!s.initialized) {
            // Stored only after Initialize succeeds: if it raises, initialized stays false and the
            // next request tries again.
            auto component = std::make_unique<clsLocal>();
            component->Initialize();
            s.component = std::move(component);
            s.initialized = true;
        }
        return ReplacePlaceholders(s.component->Text(resourceNumber), pairs);
    } catch (...) {
        return QStringLiteral("Unexpected Error: ResolveLocString can't resolve resID %1 to a string.").arg(resourceNumber);
    }
}

namespace {
struct Word {
    const char* english;
    qint32 text;
};

// In the order LocalToEnglish asks for them: when two language texts are
// equal, the earlier one wins.
constexpr Word kStoredWords[] = {
    {"equals", 4532},          {"not equal", 4533},
    {"greater than", 4536},    {"greater or equal", 4537},
    {"less than", 4538},       {"less or equal", 4539},
    {"is null", 4540},         {"contains", 4534},
    {"doesn't contain", 4535}, {"Date", 4236},
    {"Text", 4237},            {"Text Choice Restricted", 4238},
    {"Text Choice Unrestricted", 4239}, {"Number", 4235},
    {"Checked", 8800},         {"Not Checked", 8603},
    {"Checkbox", 4242},        {"Subchoice Restricted", 4240},
    {"Subchoice Unrestricted", 4241},
};

// Failed and Verified take 4507 and 4506, out of status order.
constexpr qint32 kStatusTexts[] = {3528, 4503, 4504, 4505, 4507, 4506, 4508, 4509, 4510, 4511};
} // namespace

// Status 1 is the table's first entry, so status 5 reads index 4 and gets text 4507.
QString Local::LocalStatusString(qint16 statusNumber)
{
    if (statusNumber < 1 || statusNumber > 10)
        return {};
    try {
        return ResolveLocString(kStatusTexts[statusNumber - 1]);
    } catch (...) {
        return {};
    }
}

QString Local::EnglishToLocal(const QString& text)
{
    try {
        for (const Word& w : kStoredWords)
            if (text == QLatin1String(w.english))
                return ResolveLocString(w.text);
    } catch (...) {
    }
    return text;
}

// Resolves the words one by one until a text matches, so the comparison follows the table now
// loaded.
QString Local::LocalToEnglish(const QString& text)
{
    try {
        for (const Word& w : kStoredWords)
            if (ResolveLocString(w.text) == text)
                return QString::fromLatin1(w.english);
    } catch (...) {
    }
    return text;
}

namespace {
// Restores availability only; a table already loaded stays in use.
const bool registered = ProgramState::AddReset([] { g_available = true; });
} // namespace
