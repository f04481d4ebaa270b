// The program run as a process of its own against the stand-in server and
// driven as a user drives it, for the commands that go through the list's
// reports while the list stays usable: Save Problems As Text and Print
// Problems In List with the list re-sorted by its headers and a report
// deleted during the run write every report listed when the command began
// and name the one deleted; and File > Copy Problem To Project, whose check
// meets a stale last number of the target, is not told as not made.
#include "cache/JetSql.h"
#include "tests/support/DriverRun.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

class ListRunsProgram : public ::testing::Test {
protected:
    void startServer(qint32 reports, qint32 projects = 1)
    {
        ServerProcess::Options o;
        o.reports = reports;
        o.projects = projects;
        server = std::make_unique<ServerProcess>(o);
        server->start();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(WriteDriverSettings(home.filePath(QStringLiteral("VANTERM.INI")), server->serverAddress()));
    }

    // Runs the program taking the steps given once its list window is up
    // and setUp has run.
    ProgramRun run(const QString& steps, const QStringList& env = {}, const std::function<void()>& setUp = {},
                   const std::function<void(const QString&)>& onLine = {})
    {
        ProgramRun r;
        QProcess p;
        QProcessEnvironment e = DriverEnvironment(home);
        e.insert(QStringLiteral("VT_DRIVER_STEPS"), steps);
        e.insert(QStringLiteral("VT_DRIVER_GO_FILE"), home.filePath(QStringLiteral("go")));
        e.insert(QStringLiteral("VT_DRIVER_GIVE_UP"), QStringLiteral("180"));
        for (const QString& pair : env)
            e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(VT_PROGRAM_DRIVER_EXE),
                {QStringLiteral("/i"), home.filePath(QStringLiteral("VANTERM.INI")), QStringLiteral("/u"),
                 QStringLiteral("admin"), QStringLiteral("/p"), QStringLiteral("DEMO")});
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return r;
        }
        FollowDriver(p, r, 200000, [&](const QString& line) {
            if (line == u"list shown") {
                if (setUp)
                    setUp();
                QFile go(home.filePath(QStringLiteral("go")));
                go.open(QIODevice::WriteOnly);
            }
            if (onLine)
                onLine(line);
        });
        return r;
    }

    QString lastNumber(const QString& subdir) const
    {
        return server->get("GetLastQxNumber", {{"project", subdir}}).text();
    }

    QString title(const QString& subdir, qint32 number) const
    {
        const QString block = server
                                  ->get("GetProblemReportsXml",
                                        {{"ProjectSubdir", subdir}, {"ProblemList", QString::number(number) + ";"}})
                                  .text();
        return QRegularExpression(QStringLiteral("<Title>([^<]*)</Title>")).match(block).captured(1);
    }

    // The steps that, while a run over the list goes on, sort the list by
    // two of its headers and back, and delete a report the run has not come
    // to yet.
    static QString duringTheRun(qint32 deleted)
    {
        // A header's click selects the first row: the report is selected after it.
        return QStringLiteral("progress|header:Title|select:%1|item:mnuDelete|progress|header:Status|progress|"
                              "header:Title|progress")
            .arg(deleted);
    }

    // The run's clicks came while it ran, and took effect.
    static void expectClickedDuringTheRun(const ProgramRun& r)
    {
        EXPECT_EQ(r.count(QStringLiteral("progress: ")), 4) << qPrintable(r.said());
        EXPECT_EQ(r.count(QStringLiteral("progress gone")), 0) << qPrintable(r.said());
        EXPECT_EQ(r.count(QStringLiteral("no header")), 0) << qPrintable(r.said());
        const auto rows = r.rows();
        ASSERT_EQ(rows.size(), 2) << qPrintable(r.said());
        EXPECT_FALSE(std::is_sorted(rows[1].begin(), rows[1].end())) << "the list is sorted by its titles";
    }

    // Reports enough for a run to last well beyond the steps taken during it.
    static constexpr qint32 Exported = 2500;
    static constexpr qint32 Printed = 300;

    std::unique_ptr<ServerProcess> server;
    QTemporaryDir home;
};

// Save Problems As Text into a folder, the list sorted by Title, Status and
// Title again while the files are written, and the last report listed
// deleted meanwhile: a file for every other report listed when the command
// began, and the deleted report named at the end.
TEST_F(ListRunsProgram, SaveProblemsAsTextWritesTheReportsListedAtItsStart)
{
    startServer(Exported);
    const QString folder = home.filePath(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const ProgramRun r =
        run(QStringLiteral("rows|item:mnuSaveProblemsAsText|focus:txtDir|key:Ctrl+A|type:%1|key:Return|%2|progress end|"
                           "wait:1000|rows|item:mnuExit")
                .arg(folder, duringTheRun(Exported)));
    ASSERT_TRUE(r.lines.contains(u"step item:mnuExit")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.said()) << qPrintable(r.errors);
    expectClickedDuringTheRun(r);
    const QList<qint32> listed = r.rows().value(0);
    ASSERT_EQ(listed.size(), Exported) << qPrintable(r.said());
    ASSERT_EQ(listed.last(), Exported) << "the report deleted comes last";
    QStringList expected;
    for (const qint32 n : listed)
        if (n != Exported)
            expected << QStringLiteral("qx%1.txt").arg(n);
    expected.sort();
    QStringList written = QDir(folder).entryList(QDir::Files);
    written.sort();
    EXPECT_EQ(written, expected);
    EXPECT_EQ(r.messages(),
              (QStringList{text(5399, {"$QxNumber", QString::number(Exported)}),
                           text(10722, {"$TextDir", folder, "$QxNumbers", QString::number(Exported)})}))
        << qPrintable(r.said());
    EXPECT_EQ(title(QStringLiteral("DEMO"), Exported), QString()) << "deleted on the server";
}

// Print Problems In List into the PDF stand-in for a printer, the list
// sorted and a report deleted meanwhile: every other report listed when the
// command began is printed once, in the order of then, and the deleted one
// is named at the end.
TEST_F(ListRunsProgram, PrintProblemsInListPrintsTheReportsListedAtItsStart)
{
    startServer(Printed);
    const QString folder = home.filePath(QStringLiteral("pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const ProgramRun r = run(QStringLiteral("rows|item:mnuPrintProblemsInList|%1|progress end|wait:1000|rows|item:mnuExit")
                                 .arg(duringTheRun(Printed)),
                             {QStringLiteral("VT_DEMO_PDF_FOLDER=") + folder});
    ASSERT_TRUE(r.lines.contains(u"step item:mnuExit")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.said()) << qPrintable(r.errors);
    expectClickedDuringTheRun(r);
    const QList<qint32> listed = r.rows().value(0);
    ASSERT_EQ(listed.size(), Printed) << qPrintable(r.said());
    ASSERT_EQ(listed.last(), Printed) << "the report deleted comes last";
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QDir(folder).filePath(QStringLiteral("ProblemReports.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QList<qint32> pages;
    const QRegularExpression header(text(5519) + QStringLiteral(" (\\d+)"));
    // A report over more pages than one has its header on each.
    for (auto it = header.globalMatch(printed); it.hasNext();)
        if (const qint32 n = it.next().captured(1).toInt(); pages.isEmpty() || pages.last() != n)
            pages << n;
    QList<qint32> expected = listed;
    expected.removeAll(Printed);
    EXPECT_EQ(pages, expected);
    EXPECT_EQ(r.messages(),
              (QStringList{text(5399, {"$QxNumber", QString::number(Printed)}),
                           text(10723, {"$QxNumbers", QString::number(Printed)})}))
        << qPrintable(r.said());
}

// A new report saved while another program holds the project's database
// for the moment of the save is told as saved on the server alone, and is
// listed, its row counted in the caption. Save Problems As Text and Print
// Problems In List over the list take it from the server: its file and its
// pages are there, and no report is told as deleted.
TEST_F(ListRunsProgram, ANewReportTheCacheLacksIsListedSavedAsTextAndPrinted)
{
    startServer(60);
    const QString texts = home.filePath(QStringLiteral("texts"));
    const QString pdfs = home.filePath(QStringLiteral("pdf"));
    ASSERT_TRUE(QDir().mkpath(texts));
    ASSERT_TRUE(QDir().mkpath(pdfs));
    std::optional<QSqlDatabase> held;
    const auto release = [&] {
        if (!held)
            return;
        QSqlQuery(*held).exec(QStringLiteral("ROLLBACK"));
        held.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("held"));
    };
    const ProgramRun r = run(
        QStringLiteral("item:mnuNew|wait:1500|type:Saved while the cache is held|key:Tab|key:Tab|key:Down|wait:300|"
                       "click:cmdSave|reports closed|rows|item:mnuSaveProblemsAsText|focus:txtDir|key:Ctrl+A|type:%1|"
                       "key:Return|progress end|wait:1000|item:mnuPrintProblemsInList|progress end|wait:1000|item:mnuExit")
            .arg(texts),
        {QStringLiteral("VT_DEMO_PDF_FOLDER=") + pdfs},
        [&] {
            held = JetSql::Open(QStringLiteral("held"), home.filePath(QStringLiteral("VANTRELDB/DEMO/DEMO.mdb")));
            EXPECT_TRUE(QSqlQuery(*held).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        },
        // The save is over once it is told: the database is let go.
        [&](const QString& line) {
            if (line.startsWith(u"message: "))
                release();
        });
    release();
    ASSERT_TRUE(r.lines.contains(u"step item:mnuExit")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.said()) << qPrintable(r.errors);
    ASSERT_EQ(title(QStringLiteral("DEMO"), 61), QStringLiteral("Saved while the cache is held"));
    // The driver says a message's first line.
    const QString told = text(9933, {"$QxNumber", "61"}).section(u'\n', 0, 0);
    ASSERT_EQ(r.messages().size(), 1) << qPrintable(r.said());
    EXPECT_EQ(r.messages()[0], told) << qPrintable(r.said());
    QList<qint32> listed;
    for (qint32 n = 1; n <= 61; ++n)
        listed << n;
    EXPECT_EQ(r.rows().value(0), listed) << qPrintable(r.said());
    const QStringList captions = r.lines.filter(QRegularExpression(QStringLiteral("^caption: ")));
    ASSERT_EQ(captions.size(), 1) << qPrintable(r.said());
    EXPECT_TRUE(captions[0].endsWith(u" [61]")) << qPrintable(captions[0]);
    QStringList expected;
    for (const qint32 n : listed)
        expected << QStringLiteral("qx%1.txt").arg(n);
    expected.sort();
    QStringList written = QDir(texts).entryList(QDir::Files);
    written.sort();
    EXPECT_EQ(written, expected);
    QFile saved(QDir(texts).filePath(QStringLiteral("qx61.txt")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Saved while the cache is held"));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QDir(pdfs).filePath(QStringLiteral("ProblemReports.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QList<qint32> pages;
    const QRegularExpression header(text(5519) + QStringLiteral(" (\\d+)"));
    for (auto it = header.globalMatch(printed); it.hasNext();)
        if (const qint32 n = it.next().captured(1).toInt(); pages.isEmpty() || pages.last() != n)
            pages << n;
    EXPECT_EQ(pages, listed);
    EXPECT_TRUE(printed.contains(QStringLiteral("Saved while the cache is held")));
}

// File > Copy Problem To Project copies the last report to Project 2, whose
// last number the check after the copy gets stale (the number before the
// copy): the copy is found there by its content, nothing is told, and
// nothing suggests copying again, which would make a second copy.
TEST_F(ListRunsProgram, ACopyMetWithAStaleLastNumberIsNotToldAsNotMade)
{
    startServer(60, 2);
    ASSERT_EQ(lastNumber(QStringLiteral("PROJ2")), QStringLiteral("60"));
    const ProgramRun r = run(QStringLiteral("select:60|item:mnuFileCopyProblem|wait:1000|key:Return|wait:3000|item:mnuExit"), {},
                             [this] {
                                 server->injectFault(
                                     QStringLiteral("function=GetLastQxNumber&kind=reply&arg=60&after=2&count=1"));
                             });
    ASSERT_TRUE(r.lines.contains(u"step item:mnuExit")) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.said()) << qPrintable(r.errors);
    EXPECT_EQ(r.messages(), QStringList()) << qPrintable(r.said());
    EXPECT_EQ(lastNumber(QStringLiteral("PROJ2")), QStringLiteral("61"));
    EXPECT_EQ(title(QStringLiteral("PROJ2"), 61), title(QStringLiteral("DEMO"), 60));
}

} // namespace
