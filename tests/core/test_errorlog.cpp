#include "core/ErrorLog.h"
#include "core/GLOBAL_Log.h"
#include "core/Globals.h"
#include "core/Version.h"

#include "tests/support/NamedPipe.h"
#include "tests/support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Settings().gstrDatabaseHome = dir.path();
    }

    QString logPath() const { return dir.filePath(QStringLiteral("VantrelErrors.Log")); }

    QTemporaryDir dir;
};

TEST_F(ErrorLogTest, ErrorTextHasNumberDescriptionVersionAndSource)
{
    const QString text = ErrorLog::ErrorText(53, QStringLiteral("frmProblemList:lstProblems_Click Util:FileExists "),
                                             QStringLiteral("File not found"));
    EXPECT_EQ(text, QStringLiteral("Error 53: File not found") + CRLF + CRLF + QStringLiteral("Vantrel Web Client 5.30.0106") +
                        CRLF + QStringLiteral("frmProblemList:lstProblems_Click Util:FileExists "));
}

TEST_F(ErrorLogTest, VersionTextPadsMinorAndRevision)
{
    struct Case { int major, minor, revision; const char* want; } cases[] = {
        {5, 30, 106, "5.30.0106"}, {5, 5, 7, "5.05.0007"}, {12, 0, 0, "12.00.0000"}, {5, 99, 9999, "5.99.9999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(App::VersionText(c.major, c.minor, c.revision), QString::fromLatin1(c.want));
}

TEST_F(ErrorLogTest, CaptionIsTheTitleOrTheProgramsErrorCaption)
{
    EXPECT_EQ(ErrorLog::ErrorCaption(QString()), QStringLiteral("Vantrel Web Client Error"));
    EXPECT_EQ(ErrorLog::ErrorCaption(QStringLiteral("Connect")), QStringLiteral("Connect"));
}

TEST_F(ErrorLogTest, LogErrorAppendsADatedEntryAndReturnsIt)
{
    const QString entry = ErrorLog::LogError(0, QStringLiteral("clsProjectDb:CloseDb"), QStringLiteral("Disk gone"));
    const QString want = QStringLiteral("Error 0: Disk gone") + CRLF + CRLF + QStringLiteral("clsProjectDb:CloseDb  5.30.0106") + CRLF + CRLF;
    EXPECT_EQ(entry, want);

    ErrorLog::LogError(-2147467259, QStringLiteral("x "), QStringLiteral("second"));
    const QString log = QString::fromLatin1(readAll(logPath()));
    const QRegularExpression shape(QStringLiteral(
        "^\\S[^\\r\\n]*\\S  Error 0: Disk gone\\r\\n\\r\\nclsProjectDb:CloseDb  5\\.30\\.0106\\r\\n\\r\\n\\r\\n"
        "\\S[^\\r\\n]*\\S  Error -2147467259: second\\r\\n\\r\\nx   5\\.30\\.0106\\r\\n\\r\\n\\r\\n$"));
    EXPECT_TRUE(shape.match(log).hasMatch()) << log.toStdString();
}

// Each entry's date and time reads in the log's code page: the regional form
// where it holds it, else the English month, ASCII digits and ":".
TEST_F(ErrorLogTest, TheDateOfAnEntryHoldsNoQuestionMarkInAnyLocale)
{
    struct Case { const char* locale; const char* dateTime; } cases[] = {
        {"ko_KR", "\\d{2}\\. \\d{1,2}\\. \\d{1,2}\\. \\d{1,2}:\\d{2}:\\d{2}"},
        {"ar_EG", "\\d{2}-[A-Z][a-z]{2}-\\d{4} \\d{1,2}:\\d{2}:\\d{2}"},
        {"fa_IR", "\\d{2}-[A-Z][a-z]{2}-\\d{4} \\d{1,2}:\\d{2}:\\d{2}"},
        {"de_DE", "\\d{2}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}"},
    };
    const QLocale before;
    for (const auto& c : cases) {
        QFile::remove(logPath());
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        ErrorLog::LogError(7, QStringLiteral("x "), QStringLiteral("dated"));
        const QString log = QString::fromLatin1(readAll(logPath()));
        const QRegularExpression shape(QStringLiteral("^") + QString::fromLatin1(c.dateTime) + QStringLiteral("  Error 7: dated\\r\\n"));
        EXPECT_TRUE(shape.match(log).hasMatch()) << c.locale << " " << log.toStdString();
    }
    QLocale::setDefault(before);
}

// The log lies in the cache and names users, projects and reports: it is
// its owner's alone, a new one and one an older program left open to others.
TEST_F(ErrorLogTest, TheLogIsItsOwnersAlone)
{
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const mode_t mask = ::umask(022);
    ErrorLog::LogError(5, QStringLiteral("a "), QStringLiteral("new"));
    ::umask(mask);
    EXPECT_EQ(QFile::permissions(logPath()) & others, 0);
    ASSERT_TRUE(QFile::setPermissions(logPath(), QFile::permissions(logPath()) | QFileDevice::ReadOther));
    ErrorLog::LogError(5, QStringLiteral("a "), QStringLiteral("older"));
    EXPECT_EQ(QFile::permissions(logPath()) & others, 0);
}

// Whoever could write the cache folder could have put a link where the log
// belongs: the entry goes into a log in the link's place, never into the
// file it points at, and no file is made at its target.
TEST_F(ErrorLogTest, ALinkInTheLogsPlaceIsNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    const QString missing = elsewhere.filePath(QStringLiteral("missing.txt"));
    for (const QString& target : {victim, missing}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(logPath());
        writeAll(victim, "mine");
        ASSERT_TRUE(QFile::setPermissions(victim, QFile::permissions(victim) | QFileDevice::ReadOther));
        const auto before = QFile::permissions(victim);
        ASSERT_TRUE(QFile::link(target, logPath()));
        ErrorLog::LogError(5, QStringLiteral("a "), QStringLiteral("planted"));
        EXPECT_FALSE(QFileInfo(logPath()).isSymLink());
        EXPECT_TRUE(readAll(logPath()).contains("planted"));
        EXPECT_EQ(readAll(victim), "mine");
        EXPECT_EQ(QFile::permissions(victim), before);
        EXPECT_FALSE(QFile::exists(missing));
    }
}

// A hard link in the log's place, made to a file of the user's while the
// cache folder was open to others: the entry goes into a log of its own, and
// the file the link shares keeps its text and its mode.
TEST_F(ErrorLogTest, ALogOfMoreNamesThanItsOwnIsNotAppendedTo)
{
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    writeAll(victim, "mine");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(logPath()).constData()), 0);
    ErrorLog::LogError(5, QStringLiteral("a "), QStringLiteral("planted"));
    EXPECT_TRUE(readAll(logPath()).contains("planted"));
    EXPECT_EQ(readAll(victim), "mine");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(info.st_nlink, 1u);
}

// Whoever could write the cache folder once could swap the log's name with
// a named pipe, on and on: every entry is written into the log or left out,
// and none waits for a reader of the pipe.
TEST_F(ErrorLogTest, ALogSwappedWithAPipeNeverHoldsTheProgram)
{
    writeAll(logPath(), "old\r\n");
    SwappingPipe swapped(logPath(), dir.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(swapped.Made());
    EXPECT_TRUE(swapped.AnswersWithin(std::chrono::seconds(30), [] {
        for (int i = 0; i < 1000; ++i)
            ErrorLog::LogError(5, QStringLiteral("a "), QStringLiteral("entry"));
    }));
    EXPECT_GT(swapped.Swaps(), 0);
}

TEST_F(ErrorLogTest, LogErrorFindsTheLogWhateverTheCaseOfItsName)
{
    writeAll(dir.filePath(QStringLiteral("vantrelerrors.log")), "old\r\n");
    ErrorLog::LogError(5, QStringLiteral("a "), QStringLiteral("b"));
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("vantrelerrors.log"))).startsWith("old\r\n"));
}

TEST_F(ErrorLogTest, LogErrorWithoutACacheFolderOnlyReturnsTheEntry)
{
    for (const QString& home : {dir.filePath(QStringLiteral("missing")), QString()}) {
        Settings().gstrDatabaseHome = home;
        EXPECT_TRUE(ErrorLog::LogError(9, QStringLiteral("s "), QStringLiteral("d")).startsWith(QStringLiteral("Error 9: d")));
    }
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ErrorLogTest, LogErrorCutsTheLogBackOnceItPassesTheLimit)
{
    QByteArray big;
    for (int i = 0; big.size() < 110000; ++i)
        big += QStringLiteral("line %1 of an old log entry that goes on for a while").arg(i).toLatin1() + "\r\n";
    writeAll(logPath(), big);
    ErrorLog::LogError(7, QStringLiteral("src "), QStringLiteral("last"));
    const QByteArray log = readAll(logPath());
    EXPECT_TRUE(log.startsWith("... earlier log data has been deleted\r\n"));
    EXPECT_LT(log.size(), 92100);
    EXPECT_TRUE(log.contains("Error 7: last"));
}

// Size of a log made of equal lines of n characters plus CR LF, total bytes.
QByteArray logOfSize(qint64 total)
{
    QByteArray out;
    int i = 0;
    while (total - out.size() > 102)
        out += QByteArray::number(i++).rightJustified(98, 'x') + "\r\n";
    out += QByteArray(total - out.size() - 2, 'y') + "\r\n";
    return out;
}

TEST_F(ErrorLogTest, TrimLogFileCutsOnlyAboveTheLimit)
{
    struct Case { qint64 size; bool cut; } cases[] = {{1000, false}, {102400, false}, {102401, true}, {300000, true}};
    for (const auto& c : cases) {
        const QByteArray original = logOfSize(c.size);
        ASSERT_EQ(original.size(), c.size);
        writeAll(logPath(), original);
        GLOBAL::TrimLogFile(logPath());
        const QByteArray log = readAll(logPath());
        if (!c.cut) {
            EXPECT_EQ(log, original) << c.size;
            continue;
        }
        const QByteArray marker = "... earlier log data has been deleted\r\n";
        ASSERT_TRUE(log.startsWith(marker)) << c.size;
        ASSERT_TRUE(log.endsWith("\r\n\r\n")) << c.size;
        const QByteArray kept = log.mid(marker.size(), log.size() - marker.size() - 2);
        // The kept part is the original's tail, from a line start, under 92,000 characters.
        EXPECT_TRUE(original.endsWith(kept)) << c.size;
        EXPECT_TRUE(original.at(original.size() - kept.size() - 1) == '\n') << c.size;
        EXPECT_LT(kept.size() - kept.count("\r\n") * 2, 92000) << c.size;
        EXPECT_GT(kept.size(), 85000) << c.size;
    }
}

TEST_F(ErrorLogTest, TrimLogFileOfOneHugeLineKeepsOnlyTheMarker)
{
    // A line longer than the whole budget used to stop the trimming for good.
    writeAll(logPath(), QByteArray(150000, 'z') + "\r\n");
    GLOBAL::TrimLogFile(logPath());
    EXPECT_EQ(readAll(logPath()), QByteArray("... earlier log data has been deleted\r\n\r\n"));
}

TEST_F(ErrorLogTest, TrimLogFileReportsAMissingFile)
{
    try {
        GLOBAL::TrimLogFile(dir.filePath(QStringLiteral("none.log")));
        FAIL() << "no error";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::FileNotFound);
    }
}

TEST_F(ErrorLogTest, EndOfChainShowsTheErrorWithTheHandlersTagFirst)
{
    ScriptedPrompt prompt;
    const bool ok = ErrorLog::EndOfChain("frmProblemList:lstProblems_Click ", [] {
        withErrorTag("Util:FileExists ", [] { Raise(VbErr::FileNotFound, {}, QStringLiteral("first ")); });
    });
    EXPECT_FALSE(ok);
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_EQ(prompt.errors[0].number, 53);
    EXPECT_EQ(prompt.errors[0].source, QStringLiteral("frmProblemList:lstProblems_Click Util:FileExists first "));
    EXPECT_EQ(prompt.errors[0].description, QStringLiteral("File not found"));

    EXPECT_FALSE(ErrorLog::EndOfChain("frmX:cmd_Click ", [] { throw std::runtime_error("boom"); }, QStringLiteral("T")));
    ASSERT_EQ(prompt.errors.size(), 2);
    EXPECT_EQ(prompt.errors[1].number, VbErr::InternalError);
    EXPECT_EQ(prompt.errors[1].source, QStringLiteral("frmX:cmd_Click "));
    EXPECT_EQ(prompt.errors[1].title, QStringLiteral("T"));

    EXPECT_TRUE(ErrorLog::EndOfChain("frmX:cmd_Click ", [] {}));
    EXPECT_EQ(prompt.errors.size(), 2);
}

} // namespace
