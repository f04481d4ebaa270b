// The client settings file "VANTERM.INI" with its old query blocks, read as
// start-up reads it (the saved queries and views set up after it), then
// written back. Files may be written only where the reader writes them: the
// settings file itself, its dated copy and the query files of old blocks in
// "Queries". What one read and write gives must read and write unchanged,
// the "queryfile=" and "viewfile=" lines written back keep their order, and
// a start-up query or view that may be in a file not read keeps its setting.
#include "FuzzSupport.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/PasswordStore.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <map>

namespace {

// A program folder whose name the settings file's code page cannot hold, as
// many users' are: the saved files below it must still read back.
const QString kProgramFolder = QStringLiteral("program-\u0416x");

// The desktop's secret store, in memory.
class MemoryStore : public PasswordStore {
public:
    std::map<QString, QString> kept;
    std::optional<QString> Read(const QString& account) override
    {
        const auto it = kept.find(account);
        return it == kept.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool Write(const QString& account, const QString& password) override
    {
        kept[account] = password;
        return true;
    }
    void Remove(const QString& account) override { kept.erase(account); }
};

MemoryStore& store()
{
    static MemoryStore s;
    return s;
}

void reset()
{
    fuzz::Reset();
    INIT::ResetIniState();
    ResetGlobalState();
    ResetQueryState();
    ResetViewState();
    GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
}

// Every listed query and view has its file: a converted old query whose file
// could not be written (the user was told) is not listed, and its block is
// written back as it was read.
bool everyListedFileExists()
{
    for (const auto& q : QRY().gcolSavedQueries)
        if (!QFileInfo::exists(q->Pathname))
            return false;
    for (const auto& v : VIEW().gcolSavedViews)
        if (!QFileInfo::exists(v->Pathname))
            return false;
    return true;
}

// Start-up's order: the settings file, then the query and view settings.
void startUp()
{
    INIT::ReadVantermIni();
    Query::InitQuerySettings();
    View::InitViewSetting();
}

// What a download and a design update record of a cached file, and must read
// back from the settings file as recorded.
struct FileRecord {
    QString name;
    double date;
    qint16 version;
};

// Each line of the input, read as UTF-8, is taken as the name of a cached
// file (a report file's name comes from the shared list or the cache folder,
// whatever it holds) and recorded as a download and a design update record it.
QList<FileRecord> recordFiles(const QByteArray& bytes)
{
    const double date = DateTime::ConvertUniversalDate(QStringLiteral("#2005-03-07 14:05:09#"));
    QStringList names = Codec::splitLines(QString::fromUtf8(bytes)).mid(0, 64);
    names.removeAll(QString());
    for (const QString& name : names) {
        ClientSubs::SetDbFileDate(name, date);
        INIT::SetCustomFieldsVersion(name.toLower(), 3);
    }
    QList<FileRecord> records;
    for (const QString& name : names)
        records.append({name, ClientSubs::GetDbFileDate(name), INIT::GetCustomFieldsVersion(name.toLower())});
    return records;
}

// The input's first line as the name of a query and a view saved as the
// save dialogs save them (the text boxes take only what the code page holds,
// the dialogs drop the characters a file name cannot have and trim blanks);
// the names that were listed.
QStringList saveNamed(const QByteArray& bytes)
{
    QString name = Codec::Storable(Codec::splitLines(QString::fromUtf8(bytes)).value(0).left(40));
    name.remove(QRegularExpression(QStringLiteral("[;.\\\\/:*?\"<>|]")));
    name = name.trimmed();
    QStringList listed;
    if (name.isEmpty())
        return listed;
    auto query = std::make_shared<clsQuery>();
    query->Name = name;
    query->View = Local::ResolveLocString(4808);
    if (!Query::QueryExists(name) && Query::AddToQueryList(query))
        listed << QStringLiteral("query ") + name;
    // The view dialog keeps the last-used view's own name for it.
    const bool currentViewName = name.compare(View::CurrentViewFileName, Qt::CaseInsensitive) == 0
        || name.compare(Local::ResolveLocString(4808), Qt::CaseInsensitive) == 0;
    if (VIEW().gobjDefaultView && !currentViewName && !View::ViewExists(name)) {
        auto view = VIEW().gobjDefaultView->Copy();
        view->Name = name;
        if (View::AddToViewList(view))
            listed << QStringLiteral("view ") + name;
    }
    return listed;
}

// The values of a settings text's lines of the key, in order (old query
// blocks passed over, as the reader passes them).
QStringList linesOf(const QByteArray& bytes, const QString& key)
{
    QStringList values;
    bool inBlock = false;
    for (const QString& line : Codec::splitLines(Codec::fromCp1252(bytes))) {
        QString name, value;
        UTIL::SplitKeyValue(line, name, value);
        if (inBlock)
            inBlock = line != u"endquery";
        else if (name == u"query")
            inBlock = true;
        else if (name == key)
            values << value;
    }
    return values;
}

// Each value once, in the order of its first line.
QStringList valuesOf(const QByteArray& bytes, const QString& key)
{
    QStringList values = linesOf(bytes, key);
    values.removeDuplicates();
    return values;
}

// The values of both lists that the other has too, in the list's own order.
QStringList common(const QStringList& values, const QStringList& other)
{
    QStringList kept;
    for (const QString& value : values)
        if (other.contains(value))
            kept << value;
    return kept;
}

bool stillListed(const QString& what)
{
    const QString name = what.section(u' ', 1);
    return what.startsWith(QLatin1String("query ")) ? Query::QueryExists(name) : View::ViewExists(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Init(argc, argv, kProgramFolder);
    PasswordStore::install(&store());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // "queryfile=" and "viewfile=" name files anywhere; a device file would
    // be read for ever, which is the user's own doing.
    for (const char* device : {"/dev", "/proc", "/sys"})
        if (bytes.contains(device))
            return 0;
    reset();
    store().kept.clear();
    const QString ini = INIT::VantermIniFilename();
    fuzz::WriteFile(ini, bytes);

    if (!fuzz::Expected(startUp))
        return 0;
    // Values are written as they were read; one holding a lone LF makes a
    // line that the next start's bare-LF repair splits.
    const QByteArray asRead = fuzz::ReadFile(ini);
    const bool loneLineFeed = QByteArray(asRead).replace("\r\n", "").contains('\n');
    const QStringList written{kProgramFolder + QStringLiteral("/VANTERM.INI"),
                              kProgramFolder + QStringLiteral("/VANTREL*.INI"),
                              kProgramFolder + QStringLiteral("/Queries/*.qxq"),
                              kProgramFolder + QStringLiteral("/Views/*.qxv")};
    fuzz::ExpectOnlyFiles(written);

    VanError error(0, {});
    // Each line written back, the lines of files not read included, stands
    // where it stood among the others.
    if (!loneLineFeed) {
        if (!fuzz::Expected(INIT::WriteSettings, &error))
            return 0;
        const QByteArray back = fuzz::ReadFile(ini);
        for (const QString& key : {QStringLiteral("queryfile"), QStringLiteral("viewfile")}) {
            const QStringList before = valuesOf(asRead, key);
            const QStringList after = valuesOf(back, key);
            if (common(before, after) != common(after, before))
                fuzz::Fail("a saved file's line is written back in another place",
                           common(before, after).join(u'\n') + QStringLiteral("\n----\n") + common(after, before).join(u'\n'));
        }
        // A start-up query or view the file named that is not listed stays
        // the setting written while a line whose file was not read waits
        // for its file (that file may hold it), unless a listed one took its
        // place (an old query block marked as the start-up query).
        const struct {
            const char* fileKey;
            const char* startKey;
            qsizetype listed;
            bool (*exists)(const QString&);
            bool objectShown; // the start-up view's own line is written after it
        } startUps[] = {
            {"queryfile", "startup_query", QRY().gcolSavedQueries.Count(), Query::QueryExists, false},
            {"viewfile", "startup_view", VIEW().gcolSavedViews.Count(), View::ViewExists, bool(VIEW().gobjStartupView)},
        };
        for (const auto& setting : startUps) {
            const QStringList read = linesOf(asRead, QLatin1String(setting.startKey));
            const QString named = read.isEmpty() ? QString() : read.last();
            const bool waiting = linesOf(back, QLatin1String(setting.fileKey)).size() > setting.listed;
            if (named.isEmpty() || setting.exists(named) || !waiting || setting.objectShown)
                continue;
            const QStringList written = linesOf(back, QLatin1String(setting.startKey));
            if (written.isEmpty() || (written.last() != named && !setting.exists(written.last())))
                fuzz::Fail("a start-up setting whose file was not read is not written back",
                           named + QStringLiteral("\n----\n") + written.join(u'\n'));
        }
    }
    const QList<FileRecord> records = recordFiles(bytes);
    const QStringList saved = saveNamed(bytes);
    if (!fuzz::Expected(INIT::WriteSettings, &error))
        return 0;
    if (!everyListedFileExists() || loneLineFeed)
        return 0;
    const QByteArray first = fuzz::ReadFile(ini);

    // The program starts again with the file it wrote.
    fuzz::ResetSettings();
    INIT::ResetIniState();
    ResetQueryState();
    ResetViewState();
    if (!fuzz::Expected(startUp, &error))
        fuzz::Fail("a settings file the program wrote does not read", error.Description);
    for (const FileRecord& r : records)
        if (ClientSubs::GetDbFileDate(r.name) != r.date || INIT::GetCustomFieldsVersion(r.name.toLower()) != r.version)
            fuzz::Fail("a cached file's record reads back otherwise", r.name);
    for (const QString& what : saved)
        if (!stillListed(what))
            fuzz::Fail("a saved query or view is gone at the next start", what);
    if (!fuzz::Expected(INIT::WriteSettings, &error))
        fuzz::Fail("settings read from the program's own file can't be written", error.Description);
    if (fuzz::ReadFile(ini) != first)
        fuzz::Fail("writing and reading the settings file changes it",
                   QString::fromLatin1(first) + QStringLiteral("\n----\n") + QString::fromLatin1(fuzz::ReadFile(ini)));
    fuzz::ExpectOnlyFiles(written);
    return 0;
}
