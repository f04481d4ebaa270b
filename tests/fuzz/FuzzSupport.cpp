/*
 * Gives a fuzz process one private folder tree and known settings, and turns wrong outcomes into
 * aborts. Init has to run first: it makes the application object and fills the single Sandbox,
 * whose paths the folder getters, Reset and ResetSettings then read. Reset puts the tree back to
 * its starting state, and ExpectOnlyFiles compares what a run left there with the patterns
 * allowed. The checks end in Fail, which does not return.
 */
#include "FuzzSupport.h"

#include "core/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <memory>

namespace {

// Files a target makes once for all its runs.
const QString kFixed = QStringLiteral("fixed");

// The paths nest: cache lies in program, program in root. dir is null until the first Init; its
// destructor removes the tree at a normal exit, but not after the abort in Fail.
struct Sandbox {
    std::unique_ptr<QTemporaryDir> dir;
    QString root;
    QString program;
    QString cache;
};

Sandbox& sandbox()
{
    static Sandbox s;
    return s;
}

} // namespace

void fuzz::Init(int* argc, char*** argv, const QString& programFolder)
{
    // QCoreApplication keeps referring to these for as long as it lives, so they are static.
    static int appArgc = 1;
    static char name[] = "vt-fuzz";
    static char* appArgv[] = {name, nullptr};
    (void)argc;
    (void)argv;
    if (!QCoreApplication::instance())
        new QCoreApplication(appArgc, appArgv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    Sandbox& s = sandbox();
    // A second Init keeps the first folder and ignores a new programFolder, but still resets.
    if (!s.dir) {
        // In memory where the system has such a folder: the writers flush
        // every file they commit, which a disk makes slow.
        QString base = qEnvironmentVariable("VT_FUZZ_TMP");
        if (base.isEmpty())
            base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        s.dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vt-fuzz-XXXXXX"));
        if (!s.dir->isValid())
            Fail("no sandbox folder", s.dir->errorString());
        s.root = s.dir->path();
        s.program = s.root + u'/' + programFolder;
        s.cache = s.program + QStringLiteral("/VANTRELDB");
    }
    Reset();
}

// Weak, so that a target with more to set up defines its own in its place.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

QString fuzz::Root()
{
    return sandbox().root;
}

QString fuzz::ProgramDir()
{
    return sandbox().program;
}

QString fuzz::CacheDir()
{
    return sandbox().cache;
}

void fuzz::Reset()
{
    Sandbox& s = sandbox();
    QDir root(s.root);
    for (const QString& entry : root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry == kFixed)
            continue;
        const QString path = root.filePath(entry);
        // isDir follows links, so a link to a folder needs the second test: the link itself is
        // removed and its target left alone.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    if (!QDir().mkpath(s.cache))
        Fail("can't make the cache folder", s.cache);
    ResetSettings();
}

// The global resets come first, or they would undo the sandbox values. Their leading "::" matters:
// without it the name would find this function and recurse.
void fuzz::ResetSettings()
{
    const Sandbox& s = sandbox();
    ::ResetSettings();
    ::ResetRunState();
    ProgramSettings& g = Settings();
    g.gstrProgramDirectory = s.program;
    g.gstrDatabaseHome = s.cache;
    g.gstrKeyFilePath = s.cache + QStringLiteral("/vantrel.key");
    g.gstrUserName = QStringLiteral("fuzzer");
    RunState().gstrConnectionState = QStringLiteral("Offline");
}

void fuzz::WriteFile(const QString& path, QByteArrayView bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.data(), bytes.size()) != bytes.size())
        Fail("can't write the input file", path);
}

QByteArray fuzz::ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Only paths starting "fixed/" are left out, so a plain file named "fixed" is listed. Sorting is
// needed because the iterator promises no order.
QStringList fuzz::FilesBelowRoot()
{
    QStringList files;
    const QDir root(Root());
    QDirIterator it(Root(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = root.relativeFilePath(it.next());
        if (!file.startsWith(kFixed + u'/'))
            files << file;
    }
    files.sort();
    return files;
}

void fuzz::ExpectOnlyFiles(const QStringList& patterns)
{
    // Wildcards as in paths: "*" stays within one folder.
    QList<QRegularExpression> allowed;
    for (const QString& p : patterns)
        allowed << QRegularExpression(QRegularExpression::wildcardToRegularExpression(p));
    // The mark a run holds beside its store of owed work while it runs, and
    // that store.
    allowed << QRegularExpression(QStringLiteral("(^|/)OwedWork\\.[0-9a-f]{16}\\.running$"))
            << QRegularExpression(QStringLiteral("(^|/)OwedWork\\.db(-wal|-shm)?$"));
    for (const QString& file : FilesBelowRoot()) {
        bool ok = false;
        for (const QRegularExpression& re : allowed)
            if (re.match(file).hasMatch()) {
                ok = true;
                break;
            }
        if (!ok)
            Fail("a file was written outside its folder", file);
    }
}

// An abort is no exception, so no catch around the code under test can swallow it.
void fuzz::Fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "\n==== FUZZ FINDING: %s\n%s\n", what, qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

bool fuzz::Expected(const std::function<void()>& f, VanError* raised)
{
    try {
        f();
        return true;
    } catch (const VanError& e) {
        // The program's own numbers are turned into messages by their catchers.
        const bool ownNumber = e.Number >= 9001 && e.Number <= 9041;
        // Number 53 with a blank description fails, 9012 with one passes, and 0 fails whatever the
        // text.
        if (e.Number == 0 || (e.Description.trimmed().isEmpty() && !ownNumber))
            Fail("an error without a number or a description",
                 QStringLiteral("%1: %2 (%3)").arg(e.Number).arg(e.Description, e.Source));
        if (raised)
            *raised = e;
        return false;
    }
}

uint8_t fuzz::TakeByte(const uint8_t*& data, size_t& size)
{
    if (size == 0)
        return 0;
    const uint8_t b = *data;
    ++data;
    --size;
    return b;
}

void fuzz::UnderDecimalComma(const std::function<void()>& f)
{
    static const locale_t comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0));
    if (!comma)
        Fail("the locale de_DE.UTF-8 is missing", QStringLiteral("./scripts/test generates it (localedef)"));
    // uselocale changes the calling thread alone. The old locale must come back on both ways out,
    // or a raised error would leave later runs writing 10.5 as "10,5".
    const locale_t before = uselocale(comma);
    try {
        f();
    } catch (...) {
        uselocale(before);
        throw;
    }
    uselocale(before);
}
