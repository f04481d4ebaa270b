// The program run as a user starts it while another run of it, stopped in
// the middle of a change (Ctrl+Z), holds its store of owed work, and a
// save's attachment is owed in a record of the earlier kind that cannot be
// carried over into the store meanwhile: the list window comes up without
// waiting on the store, and File > Copy Problem To Project of the report
// asks whether to wait for that run; Cancel (Enter) copies nothing, since a
// copy made now could be without the file.
#include "OwedStoreLeft.h"
#include "startup/OwedWork.h"
#include "tests/support/DriverRun.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/StoppedStoreHolder.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {

TEST(ProgramOwedStore, NeitherStartNorCopyWaitsOnAHeldStoreAndNoCopyIsMadeWithoutTheOwedFile)
{
    ServerProcess::Options options;
    options.reports = 5;
    // A second project to copy reports to.
    options.projects = 2;
    ServerProcess server(options);
    server.start();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString ini = home.filePath(QStringLiteral("VANTERM.INI"));
    ASSERT_TRUE(WriteDriverSettings(ini, server.serverAddress()));
    const QString cache = home.filePath(QStringLiteral("VANTRELDB"));
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/DEMO/Attachments/3")));
    ASSERT_TRUE(QFile::setPermissions(cache, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    LeaveEmptyOwedStore(cache);
    ASSERT_TRUE(QFile::exists(cache + QStringLiteral("/OwedWork.db")));
    {
        QFile copy(cache + QStringLiteral("/DEMO/Attachments/3/late.txt"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("late\n");
        QFile owed(cache + QStringLiteral("/OwedWork.txt"));
        ASSERT_TRUE(owed.open(QIODevice::WriteOnly));
        owed.write("upload;5;DEMO\\Attachments\\3\\late.txt\r\n");
    }
    StoppedStoreHolder holder(cache + QStringLiteral("/OwedWork.db"));
    ASSERT_TRUE(holder.Held());
    const auto last = [&] { return server.get("GetLastQxNumber", {{"project", "PROJ2"}}).text().toInt(); };
    const qint32 before = last();

    QProcess p;
    QProcessEnvironment e = DriverEnvironment(home);
    e.insert(QStringLiteral("VT_DRIVER_KEYS"), QStringLiteral("select:3,item:mnuFileCopyProblem"));
    e.insert(QStringLiteral("VT_DRIVER_ACCEPT"), QStringLiteral("frmCopyProblems"));
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(home.path());
    p.start(QStringLiteral(VT_PROGRAM_DRIVER_EXE),
            {QStringLiteral("/i"), ini, QStringLiteral("/u"), QStringLiteral("admin"), QStringLiteral("/p"),
             QStringLiteral("DEMO")});
    ASSERT_TRUE(p.waitForStarted(10000));
    ProgramRun r;
    // Once the command has ended, the system's end ends the program.
    FollowDriver(p, r, 240000, [&](const QString& line) {
        if (line == u"keys pressed")
            SignalProcess(p.processId(), SIGTERM);
    });
    const QString said = r.joined();
    EXPECT_TRUE(r.lines.contains(u"list shown")) << qPrintable(said);
    EXPECT_FALSE(r.lines.contains(u"gave up")) << qPrintable(said);
    EXPECT_TRUE(r.lines.contains(u"accepted: frmCopyProblems")) << qPrintable(said);
    // Asked whether to wait for the run that holds the store, naming it.
    const QString held = text(10820, {"$File", QDir::toNativeSeparators(cache + QStringLiteral("/OwedWork.db"))});
    EXPECT_TRUE(r.said().contains(held)) << qPrintable(said);
    EXPECT_TRUE(r.said().contains(text(10822))) << qPrintable(said);
    EXPECT_EQ(last(), before);
    EXPECT_TRUE(r.normalExit) << qPrintable(said);

    // The record was not carried over into the store it held, nor lost.
    holder.Ends();
    EXPECT_TRUE(OwedWork::ReadAllIn(cache).isEmpty());
    QStringList records = QDir(cache).entryList({QStringLiteral("OwedWork.txt*")}, QDir::Files);
    ASSERT_EQ(records.size(), 1) << qPrintable(records.join(u' '));
    QFile record(cache + u'/' + records[0]);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), "upload;5;DEMO\\Attachments\\3\\late.txt\r\n");
}

} // namespace
