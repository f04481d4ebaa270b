// Every writer of a local file, against a disk that fails at each of its
// writes in turn and at the commit: the failure reaches the caller or the
// user, the old file stays as it was and no half-written file is left.
#include "../support/FailingDevice.h"
#include "../support/FileSizeLimit.h"
#include "../support/PrintQt.h"
#include "../support/RaisedError.h"
#include "../support/ScriptedPrompt.h"
#include "../support/TestHelpers.h"

#include "core/GLOBAL_Log.h"
#include "core/Globals.h"
#include "core/TextFile.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/clsQuery.h"
#include "model/query/clsView.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "startup/ClientSetupOptions.h"
#include "startup/INIT.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/PasswordStore.h"
#include "startup/SharedFileEdits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Passwords are not what this test is about.
class NoPasswords : public PasswordStore {
public:
    std::optional<QString> Read(const QString&) override { return std::nullopt; }
    bool Write(const QString&, const QString&) override { return true; }
    void Remove(const QString&) override {}
};

struct Writer {
    const char* name;
    const char* file; // below the program folder
    std::function<void(const QString& path)> write;
};

KeyState someConfiguration()
{
    KeyState s;
    s.gstrSystemVersion = QStringLiteral("5.30");
    s.gcolProjects = std::make_shared<ProjectList>();
    s.gcolDeletedProjects = std::make_shared<ProjectList>();
    s.gcolUsers = std::make_shared<UserList>();
    return s;
}

const Writer kWriters[] = {
    {"text file", "a.txt",
     [](const QString& path) {
         TextFileWriter w(path);
         for (const char* line : {"one", "two", "three"})
             w.WriteLine(QString::fromLatin1(line));
         w.Commit();
     }},
    {"settings file", "VANTERM.INI", [](const QString&) { INIT::WriteSettings(); }},
    {"system configuration", "vantrel.key",
     [](const QString& path) { KEY::WriteSystemConfiguration(path, someConfiguration()); }},
    {"privilege file", "UserPrivileges.key", [](const QString& path) { KEY::WritePrivilegeFile(path, {}); }},
    {"project configuration", "DEMO.cfg",
     [](const QString& path) { clsProjectConfiguration().SaveProjectConfiguration(path); }},
    {"query file", "q.qxq",
     [](const QString& path) {
         clsQuery q;
         q.Name = QStringLiteral("Mine");
         q.SaveToFile(path);
     }},
    {"view file", "v.qxv",
     [](const QString& path) {
         clsView v;
         v.Name = QStringLiteral("Mine");
         v.SaveToFile(path);
     }},
    {"report upload file", "12.qxx",
     [](const QString& path) {
         clsProblemReport r;
         r.Title = QStringLiteral("new");
         QXFILE::WriteQxFileXML(path, r);
     }},
    {"client set-up options", "VANTRELDB/setup.txt",
     [](const QString&) { ClientSetupOptions::WriteClientSetupFile("n", "w", "d"); }},
    {"error log cut back", "VANTRELDB/VantrelErrors.Log", [](const QString& path) { GLOBAL::TrimLogFile(path); }},
};

class FailedWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("VANTRELDB");
        Settings().gstrProgramDirectory = dir.path();
        Settings().gstrDatabaseHome = dir.filePath("VANTRELDB");
        PasswordStore::install(&passwords);
    }

    // The old file: long enough for the error log to be cut back.
    QByteArray putOldFile(const QString& path) const
    {
        QByteArray old;
        for (int i = 0; old.size() <= 110000; ++i)
            old += "old line " + QByteArray::number(i) + "\r\n";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        return old;
    }
    QStringList filesBeside(const QString& path) const { return QFileInfo(path).dir().entryList(QDir::Files); }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Runs the writer on a disk failing as given; true when it failed in a
    // way the caller or the user hears of.
    bool failsAudibly(const Writer& w, const QString& path)
    {
        ScriptedPrompt prompt;
        try {
            w.write(path);
        } catch (const VanError&) {
            return true;
        }
        return !prompt.errors.isEmpty() || !prompt.asked.isEmpty();
    }

    QTemporaryDir dir;
    NoPasswords passwords;
};

TEST_F(FailedWrites, TheOldFileStaysAndNothingIsLeftHalfWritten)
{
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const QString path = dir.filePath(QString::fromLatin1(w.file));
        const QByteArray old = putOldFile(path);
        const QStringList before = filesBeside(path);

        // Each write in turn refused, until the writer has none left to fail.
        int writes = 0;
        for (;; ++writes) {
            ASSERT_LT(writes, 500) << "the writer never finished";
            FailingDevice::Install(writes, FailingDevice::FailAt::Write);
            const bool failed = failsAudibly(w, path);
            SaveFile::SetFactory({});
            if (bytes(path) != old) {
                EXPECT_FALSE(failed) << "a failure that replaced the file after " << writes << " writes";
                break; // every write went through: the new file is in place
            }
            EXPECT_TRUE(failed) << "a silent failure after " << writes << " writes";
            EXPECT_EQ(filesBeside(path), before) << "after " << writes << " writes";
        }
        EXPECT_GT(writes, 0) << "the writer wrote nothing";

        putOldFile(path);
        FailingDevice::Install(0, FailingDevice::FailAt::Commit);
        EXPECT_TRUE(failsAudibly(w, path)) << "a failed commit went unnoticed";
        SaveFile::SetFactory({});
        EXPECT_EQ(bytes(path), old) << "a failed commit replaced the file";
        EXPECT_EQ(filesBeside(path), before);
    }
}

// A full disk: the bytes each writer buffers go out only at its commit, and
// that flush fails. Each writer says so and keeps the old file.
TEST_F(FailedWrites, AFullDiskAtTheCommitKeepsTheOldFile)
{
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const QString path = dir.filePath(QString::fromLatin1(w.file));
        const QByteArray old = putOldFile(path);
        const QStringList before = filesBeside(path);
        bool failed = false;
        {
            const FileSizeLimit full(0);
            failed = failsAudibly(w, path);
        }
        EXPECT_TRUE(failed) << "a full disk went unnoticed";
        EXPECT_EQ(bytes(path), old) << "a full disk replaced the file";
        EXPECT_EQ(filesBeside(path), before);
    }

    // The settings file's error reaches its caller with the writer's name.
    const QString settings = dir.filePath(QStringLiteral("VANTERM.INI"));
    const QByteArray old = putOldFile(settings);
    VanError e(0, {});
    {
        const FileSizeLimit full(0);
        e = raisedBy([] { INIT::WriteSettings(); });
    }
    EXPECT_EQ(e.Number, VbErr::DeviceIOError);
    EXPECT_TRUE(e.Source.startsWith(QStringLiteral("Init:WriteVanterm"))) << e.Source;
    EXPECT_EQ(bytes(settings), old);
}

// A cached shared file put back after the server did not take its change:
// a disk that fails leaves the file as it is and says so, and the cleared
// date still has the next refresh fetch the server's copy.
TEST_F(FailedWrites, PuttingBackACachedCopy)
{
    const QString path = dir.filePath("VANTRELDB/reports.cfg");
    putOldFile(path);
    const QByteArray old = bytes(path);
    const SharedFileEdits::CachedCopy copy(QStringLiteral("reports.cfg"));
    QFile changed(path);
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("changed\r\n");
    changed.close();
    const QStringList before = filesBeside(path);
    for (const auto at : {FailingDevice::FailAt::Write, FailingDevice::FailAt::Commit}) {
        ClientSubs::SetDbFileDate(QStringLiteral("reports.cfg"), 45000);
        FailingDevice::Install(0, at);
        EXPECT_NE(errorOf([&] { copy.PutBack(); }), 0);
        SaveFile::SetFactory({});
        EXPECT_EQ(bytes(path), "changed\r\n");
        EXPECT_EQ(filesBeside(path), before);
        EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg")), 0.0);
    }
    copy.PutBack();
    EXPECT_EQ(bytes(path), old);

    // A copy that was not there is removed again.
    const SharedFileEdits::CachedCopy none(QStringLiteral("setup.txt"));
    putOldFile(dir.filePath("VANTRELDB/setup.txt"));
    none.PutBack();
    EXPECT_FALSE(QFile::exists(dir.filePath("VANTRELDB/setup.txt")));
}

} // namespace
