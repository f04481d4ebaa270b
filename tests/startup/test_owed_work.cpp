// The store of what this workstation owes the server reads back only the
// work the program itself records: an upload is an attachment of a numbered
// report, an unlock a lock the program takes. A record an earlier version
// kept is carried over into it once; a line of any other name there
// (written by hand, by another program, or damaged) is never sent or
// unlocked: it is left out, logged and taken off. A record larger than any
// the program writes is set aside unread. Each entry reads back with the
// run that recorded it and the save request whose work it is, a run acts
// only on its own and on those of runs no longer running, and two runs
// changing the store at once lose nothing. A store that cannot be used is
// never taken for an empty one: held by another run stopped in the middle
// of a change, it is still read, and a change is refused as held without a
// wait; one that can never be used is set aside with the user told once.
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/OwedWork.h"
#include "startup/OwedWorkRuns.h"
#include "tests/support/OtherRun.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/StoppedStoreHolder.h"
#include "tests/support/Texts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

#define DIGEST "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"

class OwedRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramState::Reset();
        ASSERT_TRUE(home.isValid());
        Settings().gstrDatabaseHome = home.path();
    }
    void TearDown() override { ProgramState::Reset(); }

    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString log() { return QString::fromLatin1(contents(ErrorLog::LogFilePath())); }
    // A record of an earlier version put in the cache folder in place of
    // the work there was, as such a record was rewritten whole.
    static void putRecord(const QByteArray& bytes)
    {
        ASSERT_TRUE(OwedWork::RemoveRecorded(OwedWork::ReadAll()));
        put(OwedWork::Pathname(), bytes);
    }
    // The work the store holds, as such a record held it.
    static QByteArray stored() { return OwedWork::Format(OwedWork::ReadAll()); }
    // A record's lines as the store holds them once carried over: the work
    // of this run, which carried them.
    static QByteArray carriedByThisRun(const QByteArray& lines)
    {
        return "owner;" + OwedWorkRuns::OwnTag().toLatin1() + "\r\n" + lines;
    }

    QTemporaryDir home;
};

TEST_F(OwedRecord, ReadsOnlyTheNamesTheProgramWrites)
{
    struct Case {
        const char* line;
        bool read;
    } cases[] = {
        // What a save records of its attachments.
        {"upload;31200;DEMO\\Attachments\\7\\trace.bin", true},
        {"awaiting;31200;DEMO\\Attachments\\7\\trace.bin", true},
        {"upload;31200;DEMO\\Attachments\\2147483647\\trace notes.txt", true},
        // Shared files, other folders, other shapes of a name.
        {"upload;2183;DEMO\\DEMO.cfg", false},
        {"upload;2183;vantrel.key", false},
        {"upload;2183;DEMO\\UserPrivileges.key", false},
        {"upload;31200;DEMO\\Attachments\\7", false},
        {"upload;31200;DEMO\\Attachments\\7\\sub\\trace.bin", false},
        {"upload;31200;DEMO\\attachments\\7\\trace.bin", false},
        {"upload;31200;DEMO\\Attachments\\07\\trace.bin", false},
        {"upload;31200;DEMO\\Attachments\\0\\trace.bin", false},
        {"upload;31200;DEMO\\Attachments\\-7\\trace.bin", false},
        {"upload;31200;DEMO\\Attachments\\2147483648\\trace.bin", false},
        {"upload;31200;DEMO\\Attachments\\7\\..", false},
        {"upload;31200;DEMO\\Attachments\\7\\trace.bin;0badf00d", false},
        {"upload;31200;..\\Attachments\\7\\trace.bin", false},
        {"upload;31200;DEMO/Attachments/7/trace.bin", false},
        {"upload;031200;DEMO\\Attachments\\7\\trace.bin", false},
        {"upload;0;DEMO\\Attachments\\7\\trace.bin", false},
        // The locks of one step.
        {"unlock;DEMO\\7.qxx", true},
        {"unlock;DEMO\\pat.qxx", true},
        {"unlock;DEMO\\CopyList.txt", true},
        {"unlock;vantrel.key.new", true},
        {"unlock;reports.cfg.new", true},
        {"unlock;setup.txt.new", true},
        {"unlock;DEMO\\DEMO.cfg.new", true},
        {"unlock;DEMO\\UserPrivileges.key.new", true},
        // The locks of a report's edit and of the dialogs.
        {"unlock;DEMO\\18", true},
        {"unlock;vantrel.key", true},
        {"unlock;reports.cfg", true},
        {"unlock;DEMO\\DEMO.cfg", true},
        {"unlock;DEMO\\UserPrivileges.key", true},
        // No lock of the program's.
        {"unlock;DEMO\\OTHER.cfg", false},
        {"unlock;DEMO\\DEMO.mdb", false},
        {"unlock;DEMO\\Attachments\\7\\trace.bin", false},
        {"unlock;setup.txt", false},
        {"unlock;DEMO\\018", false},
        {"unlock;DEMO\\.qxx", false},
        {"unlock;..\\7.qxx", false},
        {"unlock;DEMO\\sub\\7.qxx", false},
        {"unlock;C:\\vantrel.key", false},
        // The copy's line of no upload, the save of no awaiting upload, and
        // kinds no version writes.
        {"kept;;;DEMO\\Attachments\\7\\trace.bin", false},
        {"save;4;9;#2024-03-01 10:00:00#;" DIGEST ";admin;DEMO\\Attachments\\7\\trace.bin", false},
        {"delete;DEMO\\Attachments\\7\\trace.bin", false},
        {"upload;31200", false},
    };
    for (const Case& c : cases) {
        const QByteArray line = QByteArray(c.line) + "\r\n";
        QFile::remove(ErrorLog::LogFilePath());
        putRecord(line);
        const QList<OwedWork::Entry> read = OwedWork::Read();
        EXPECT_EQ(read.size(), c.read ? 1 : 0) << c.line;
        if (c.read) {
            EXPECT_EQ(stored(), carriedByThisRun(line)) << c.line;
            EXPECT_EQ(log(), QString()) << c.line;
            EXPECT_TRUE(OwedWork::Add(read.value(0))) << c.line;
        } else {
            // Logged once and taken off: the next reading finds nothing to tell.
            EXPECT_TRUE(log().contains(QString::fromLatin1(c.line))) << c.line;
            EXPECT_FALSE(QFile::exists(OwedWork::Pathname())) << c.line;
        }
    }
}

// The rest of a record stays when a line is left out, and a copy's line
// goes with its upload wherever it stands.
TEST_F(OwedRecord, LeavesOutALineAndKeepsTheRest)
{
    const QByteArray digest(64, 'a');
    putRecord("kept;" + digest + ";812#2024-03-01 10:00:00#;DEMO\\Attachments\\7\\a.txt\r\n"
                              "upload;2183;DEMO\\DEMO.cfg\r\n"
                              "upload;31200;DEMO\\Attachments\\7\\a.txt\r\n"
                              "unlock;DEMO\\7.qxx\r\n");
    const QList<OwedWork::Entry> expected{
        OwedWork::Upload("DEMO\\Attachments\\7\\a.txt", 31200, digest, "812#2024-03-01 10:00:00#"),
        OwedWork::Unlock("DEMO\\7.qxx")};
    EXPECT_EQ(OwedWork::Read(), expected);
    EXPECT_TRUE(log().contains("upload;2183;DEMO\\DEMO.cfg"));
    EXPECT_EQ(OwedWork::Parse(stored()), expected);
    EXPECT_FALSE(stored().contains("DEMO.cfg"));
}

// An upload awaiting its save keeps what tells that save apart, wherever
// its line stands, and writes it back the same; a save line of no awaiting
// upload, or one the program does not write, is left out and the rest kept.
TEST_F(OwedRecord, AnAwaitingUploadKeepsItsSave)
{
    const QByteArray digest(DIGEST);
    const OwedWork::SaveId modify{4, 9, "#2024-03-01 10:00:00#", digest, "admin"};
    const OwedWork::SaveId originate{0, 1, "#2024-03-02 11:30:05#", digest, "pat smith"};
    const QByteArray record = "save;4;9;#2024-03-01 10:00:00#;" DIGEST ";admin;DEMO\\Attachments\\7\\a.txt\r\n"
                              "awaiting;31200;DEMO\\Attachments\\7\\a.txt\r\n"
                              "awaiting;12;DEMO\\Attachments\\19\\b.txt\r\n"
                              "kept;" DIGEST ";;DEMO\\Attachments\\19\\b.txt\r\n"
                              "save;0;1;#2024-03-02 11:30:05#;" DIGEST ";pat smith;DEMO\\Attachments\\19\\b.txt\r\n"
                              "awaiting;5;DEMO\\Attachments\\8\\c.txt\r\n";
    putRecord(record);
    const QList<OwedWork::Entry> expected{
        OwedWork::Awaiting("DEMO\\Attachments\\7\\a.txt", 31200, {}, {}, modify),
        OwedWork::Awaiting("DEMO\\Attachments\\19\\b.txt", 12, digest, {}, originate),
        // An earlier version's entry reads as it did.
        OwedWork::Awaiting("DEMO\\Attachments\\8\\c.txt", 5)};
    EXPECT_EQ(OwedWork::Read(), expected);
    EXPECT_EQ(log(), QString());
    EXPECT_EQ(OwedWork::Parse(OwedWork::Format(expected)), expected);
    // Made owed, the upload no longer waits: its save goes from the record.
    EXPECT_TRUE(OwedWork::Add(OwedWork::Upload("DEMO\\Attachments\\7\\a.txt", 31200)));
    EXPECT_FALSE(stored().contains("save;4;"));
    EXPECT_EQ(OwedWork::Read().value(0), OwedWork::Upload("DEMO\\Attachments\\7\\a.txt", 31200));
    // Only an awaiting upload is recorded with a save.
    OwedWork::Entry uploadWithASave = OwedWork::Upload("DEMO\\Attachments\\9\\d.txt", 3);
    uploadWithASave.Save = modify;
    EXPECT_FALSE(OwedWork::Add(uploadWithASave));

    const char* foreign[] = {
        "save;4;9;#2024-03-01 10:00:00#;" DIGEST ";admin;DEMO\\Attachments\\9\\e.txt", // no upload of the name
        "save;4;9;#2024-03-01 10:00:00#;" DIGEST ";admin;DEMO\\DEMO.cfg",
        "save;04;9;#2024-03-01 10:00:00#;" DIGEST ";admin;DEMO\\Attachments\\9\\d.txt",
        "save;-1;9;#2024-03-01 10:00:00#;" DIGEST ";admin;DEMO\\Attachments\\9\\d.txt",
        "save;4;0;#2024-03-01 10:00:00#;" DIGEST ";admin;DEMO\\Attachments\\9\\d.txt",
        "save;4;11;#2024-03-01 10:00:00#;" DIGEST ";admin;DEMO\\Attachments\\9\\d.txt",
        "save;4;9;2024-03-01 10:00:00;" DIGEST ";admin;DEMO\\Attachments\\9\\d.txt",
        "save;4;9;#2024-03-01 10:00:00#;0badf00d;admin;DEMO\\Attachments\\9\\d.txt",
        "save;4;9;#2024-03-01 10:00:00#;" DIGEST ";;DEMO\\Attachments\\9\\d.txt",
        "save;4;9;#2024-03-01 10:00:00#;" DIGEST ";ad;min;DEMO\\Attachments\\9\\d.txt",
        "save;4;9;#2024-03-01 10:00:00#;" DIGEST ";admin",
    };
    for (const char* line : foreign) {
        QFile::remove(ErrorLog::LogFilePath());
        putRecord(QByteArray(line) + "\r\nawaiting;3;DEMO\\Attachments\\9\\d.txt\r\n");
        EXPECT_EQ(OwedWork::Read(), QList<OwedWork::Entry>{OwedWork::Awaiting("DEMO\\Attachments\\9\\d.txt", 3)})
            << line;
        EXPECT_TRUE(log().contains(QString::fromLatin1(line))) << line;
        EXPECT_EQ(stored(), carriedByThisRun("awaiting;3;DEMO\\Attachments\\9\\d.txt\r\n")) << line;
    }
}

TEST_F(OwedRecord, ARecordLargerThanAnyWrittenIsSetAsideUnread)
{
    QByteArray junk;
    while (junk.size() <= OwedWork::MaxRecordBytes)
        junk += "upload;31200;DEMO\\Attachments\\7\\trace.bin\r\n\x01\x02 junk ";
    putRecord(junk);
    EXPECT_TRUE(OwedWork::Read().isEmpty());
    EXPECT_FALSE(QFile::exists(OwedWork::Pathname()));
    EXPECT_EQ(contents(OwedWork::DamagedPathname()), junk);
    EXPECT_TRUE(log().contains(OwedWork::DamagedPathname()));
    // A fresh record takes the work that comes.
    EXPECT_TRUE(OwedWork::Add(OwedWork::Unlock("DEMO\\7.qxx")));
    EXPECT_EQ(OwedWork::Read(), QList<OwedWork::Entry>{OwedWork::Unlock("DEMO\\7.qxx")});
}

// What would make the record larger than that is not recorded; the record
// stays as it was.
TEST_F(OwedRecord, WorkThatWouldOutgrowTheRecordIsNotRecorded)
{
    QList<OwedWork::Entry> entries;
    for (qint64 size = 0, n = 1; size < OwedWork::MaxRecordBytes - 100; ++n) {
        entries << OwedWork::Upload(QStringLiteral("DEMO\\Attachments\\%1\\trace.bin").arg(n), 31200);
        size += OwedWork::Format({entries.last()}).size();
    }
    putRecord(OwedWork::Format(entries));
    ASSERT_EQ(OwedWork::Read(), entries);
    EXPECT_FALSE(OwedWork::Add(OwedWork::Upload("DEMO\\Attachments\\7\\a rather long name of an attachment.txt", 31200,
                                                QByteArray(64, 'b'), "812#2024-03-01 10:00:00#")));
    EXPECT_TRUE(log().contains(OwedWork::Pathname()));
    EXPECT_EQ(OwedWork::Read(), entries);
}

// Who recorded each entry, and when a lock request went unanswered, read
// back as written; lines of both kinds a version without them skips.
TEST_F(OwedRecord, EachEntryReadsBackWithItsRunAndItsUnansweredRequest)
{
    const QByteArray digest(64, 'c');
    QList<OwedWork::Entry> entries{OwedWork::Unlock("DEMO\\18"),
                                   OwedWork::Unlock("DEMO\\18", 1797500000),
                                   OwedWork::Awaiting("DEMO\\Attachments\\20\\a.txt", 28500, digest, "812#2024-03-01 10:00:00#"),
                                   OwedWork::Unlock("vantrel.key"),
                                   OwedWork::Upload("DEMO\\Attachments\\20\\a.txt", 34800)};
    entries[1].Owner = QStringLiteral("0123456789abcdef");
    entries[2].Owner = QStringLiteral("0123456789abcdef");
    entries[3].Owner = QStringLiteral("fedcba9876543210");
    const QByteArray bytes = OwedWork::Format(entries);
    EXPECT_EQ(bytes, "unlock;DEMO\\18\r\n"
                     "owner;0123456789abcdef\r\n"
                     "unlock;DEMO\\18\r\n"
                     "unanswered;1797500000;DEMO\\18\r\n"
                     "awaiting;28500;DEMO\\Attachments\\20\\a.txt\r\n"
                     "kept;" + digest + ";812#2024-03-01 10:00:00#;DEMO\\Attachments\\20\\a.txt\r\n"
                     "owner;fedcba9876543210\r\n"
                     "unlock;vantrel.key\r\n"
                     "owner;\r\n"
                     "upload;34800;DEMO\\Attachments\\20\\a.txt\r\n");
    QStringList dropped;
    const QList<OwedWork::Entry> read = OwedWork::Parse(bytes, &dropped);
    ASSERT_EQ(read, entries);
    for (qsizetype i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].Owner, entries[i].Owner) << i;
    EXPECT_TRUE(dropped.isEmpty()) << qPrintable(dropped.join(u'|'));
    // An unanswered request of no unlock, a tag no run has: left out.
    EXPECT_EQ(OwedWork::Parse("unanswered;1797500000;DEMO\\18\r\n", &dropped), QList<OwedWork::Entry>{});
    EXPECT_EQ(dropped.size(), 1);
    const QList<OwedWork::Entry> untagged = OwedWork::Parse("owner;XYZ\r\nunlock;DEMO\\18\r\n", &dropped);
    ASSERT_EQ(untagged, QList<OwedWork::Entry>{OwedWork::Unlock("DEMO\\18")});
    EXPECT_EQ(untagged[0].Owner, QString());
    EXPECT_EQ(dropped, QStringList{"owner;XYZ"});
}

// The work of another running run is left to it: this run neither reads
// nor changes nor takes it off, until that run has ended. Then it is this
// run's to finish, each piece of work once.
TEST_F(OwedRecord, AnotherRunningRunsWorkIsLeftToIt)
{
    OtherRun other(home.path(), "00000000000000aa");
    ASSERT_TRUE(other.Running());
    const OwedWork::Entry lock = OwedWork::Unlock("DEMO\\13");
    const OwedWork::Entry awaiting = OwedWork::Awaiting("DEMO\\Attachments\\13\\a.txt", 28500);
    QList<OwedWork::Entry> theirs{lock, awaiting, OwedWork::Unlock("DEMO\\14", 1797500000)};
    for (OwedWork::Entry& e : theirs)
        e.Owner = other.Tag;
    putRecord(OwedWork::Format(theirs));
    EXPECT_TRUE(OwedWork::Read().isEmpty());
    EXPECT_EQ(OwedWork::ReadAll(), theirs);
    // This run's own work of the same names stands beside theirs.
    EXPECT_TRUE(OwedWork::Add(lock));
    EXPECT_EQ(OwedWork::Read(), QList<OwedWork::Entry>{lock});
    EXPECT_EQ(OwedWork::Read().value(0).Owner, OwedWorkRuns::OwnTag());
    EXPECT_TRUE(OwedWork::Remove(lock));
    EXPECT_TRUE(OwedWork::Remove(awaiting));
    EXPECT_EQ(OwedWork::ReadAll(), theirs);
    EXPECT_TRUE(OwedWorkRuns::Running(other.Tag));

    other.Ends();
    EXPECT_FALSE(OwedWorkRuns::Running(other.Tag));
    EXPECT_EQ(OwedWork::Read(), theirs);
    EXPECT_TRUE(OwedWork::Add(lock));
    EXPECT_TRUE(OwedWork::Remove(awaiting));
    EXPECT_EQ(OwedWork::Read(), (QList<OwedWork::Entry>{lock, theirs[2]}));
    EXPECT_EQ(OwedWork::ReadAll().value(0).Owner, OwedWorkRuns::OwnTag());
}

// A run's mark goes with it; an ended run's mark is taken away by the next
// run that makes its own.
TEST_F(OwedRecord, AnEndedRunsMarkIsTakenAway)
{
    const QString own = OwedWorkRuns::OwnTag();
    ASSERT_TRUE(OwedWorkRuns::IsTag(own));
    EXPECT_TRUE(QFile::exists(home.filePath("OwedWork." + own + ".running")));
    EXPECT_TRUE(OwedWorkRuns::Running(own));
    {
        OtherRun ended(home.path(), "00000000000000bb");
        ASSERT_TRUE(ended.Running());
    }
    ProgramState::Reset();
    Settings().gstrDatabaseHome = home.path();
    EXPECT_FALSE(QFile::exists(home.filePath("OwedWork." + own + ".running")));
    EXPECT_FALSE(OwedWorkRuns::Running(own));
    const QString next = OwedWorkRuns::OwnTag();
    EXPECT_NE(next, own);
    EXPECT_FALSE(QFile::exists(home.filePath("OwedWork.00000000000000bb.running")));
}

// Two edits of one name owe two pieces of work: each entry keeps its own
// kept copy, and taking one save's work back leaves the other's.
TEST_F(OwedRecord, TwoSavesOfOneNameAreTwoPiecesOfWork)
{
    const QString name = QStringLiteral("DEMO\\Attachments\\54\\x.txt");
    const OwedWork::SaveId save{3, 9, "#2024-03-01 10:00:00#", DIGEST, "admin"};
    OwedWork::Entry first = OwedWork::Awaiting(name, 21, {}, {}, save);
    first.Work = OwedWork::NewWork();
    OwedWork::Entry second = OwedWork::Awaiting(name, 40537, {}, {}, save);
    second.Work = OwedWork::NewWork();
    ASSERT_NE(first.Work, second.Work);
    const auto a = OwedWork::Put(first);
    const auto b = OwedWork::Put(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Copy, QStringLiteral("DEMO\\Awaiting Save\\54\\x.txt"));
    EXPECT_EQ(b->Copy, QStringLiteral("DEMO\\Awaiting Save\\54\\") + second.Work + QStringLiteral("\\x.txt"));
    EXPECT_LT(a->Id, b->Id);
    // The first becomes owed in its place in the order; the second waits on.
    OwedWork::Entry owed = OwedWork::Upload(name, 21);
    owed.Work = first.Work;
    const auto made = OwedWork::Put(owed);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Id, a->Id);
    EXPECT_EQ(made->Copy, name);
    EXPECT_EQ(OwedWork::ReadAll(), (QList<OwedWork::Entry>{OwedWork::Upload(name, 21), second}));
    // The second's work taken back: the first's stays.
    EXPECT_TRUE(OwedWork::Remove(*b));
    EXPECT_EQ(OwedWork::ReadAll(), QList<OwedWork::Entry>{OwedWork::Upload(name, 21)});
    EXPECT_EQ(OwedWork::ReadAll().value(0).Work, first.Work);
}

// The store and the log and index the engine keeps beside it are the
// user's alone, whatever the umask.
TEST_F(OwedRecord, TheStoreIsTheUsersAlone)
{
    const mode_t before = ::umask(0);
    const bool added = OwedWork::Add(OwedWork::Unlock("DEMO\\7.qxx"));
    ::umask(before);
    ASSERT_TRUE(added);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(OwedWork::StorePathname() + suffix).constData(), &info), 0) << suffix;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
    }
}

// A record an earlier version wrote, or one whose carry a kill cut short
// (still under the name it was being carried under), is carried over into
// the store whole, once, and goes.
TEST_F(OwedRecord, ARecordOfTheEarlierVersionIsCarriedOverOnce)
{
    const QList<OwedWork::Entry> earlier{OwedWork::Upload("DEMO\\Attachments\\7\\a.txt", 31200, QByteArray(64, 'a')),
                                         OwedWork::Unlock("DEMO\\7")};
    const QList<OwedWork::Entry> cut{OwedWork::Awaiting("DEMO\\Attachments\\8\\b.txt", 12)};
    put(OwedWork::Pathname(), OwedWork::Format(earlier));
    const QString cutShort = OwedWork::Pathname() + QStringLiteral(".00000000000000cc.carrying");
    put(cutShort, OwedWork::Format(cut));
    EXPECT_EQ(OwedWork::ReadAll(), cut + earlier);
    EXPECT_FALSE(QFile::exists(OwedWork::Pathname()));
    EXPECT_FALSE(QFile::exists(cutShort));
    EXPECT_EQ(log(), QString());
    ProgramState::Reset();
    Settings().gstrDatabaseHome = home.path();
    EXPECT_EQ(OwedWork::ReadAll(), cut + earlier);
}

// What a change of a store held by another run raises: held, naming the store.
bool raisesHeld(const std::function<void()>& change)
{
    try {
        change();
    } catch (const VanError& e) {
        EXPECT_EQ(e.Description, text(10820, {"$File", QDir::toNativeSeparators(OwedWork::StorePathname())}));
        return e.Number == ProgramErrorNumbers::OwedWorkHeld;
    }
    return false;
}

// Another run stopped in the middle of a change holds the store's write
// lock: what the store holds is read all the same, by a new opening too,
// and a change is refused as held rather than waited for; the user may try
// again. Once that run is gone, nothing is lost.
TEST_F(OwedRecord, AStoreHeldByAStoppedRunIsReadAndItsChangesToldAsHeld)
{
    const QList<OwedWork::Entry> entries{OwedWork::Unlock("DEMO\\7.qxx"),
                                         OwedWork::Upload("DEMO\\Attachments\\7\\a.txt", 31200, QByteArray(64, 'a'))};
    for (const OwedWork::Entry& e : entries)
        ASSERT_TRUE(OwedWork::Add(e));
    StoppedStoreHolder holder(OwedWork::StorePathname());
    ASSERT_TRUE(holder.Held());
    ProgramState::Reset();
    Settings().gstrDatabaseHome = home.path();
    EXPECT_EQ(OwedWork::Read(), entries);
    EXPECT_EQ(OwedWork::ReadAll(), entries);

    const OwedWork::Entry later = OwedWork::Unlock("DEMO\\8.qxx");
    EXPECT_TRUE(raisesHeld([&] { OwedWork::Put(later); }));
    // Known held, the next change is refused as well.
    EXPECT_TRUE(raisesHeld([&] { OwedWork::Put(later); }));
    EXPECT_FALSE(OwedWork::Add(later));
    EXPECT_FALSE(OwedWork::Remove(entries[0]));
    EXPECT_TRUE(log().contains(OwedWork::StorePathname()));

    // Asked: Retry waits for it once more, Cancel gives up.
    ScriptedPrompt prompt;
    prompt.msgBoxAnswers = {Vb::vbRetry, Vb::vbCancel};
    int tries = 0;
    for (bool again = true; again;) {
        ++tries;
        again = false;
        try {
            OwedWork::Put(later);
        } catch (const VanError& e) {
            again = OwedWork::RetryWhenHeld(e, "Cancel leaves it.", "A Step");
        }
    }
    EXPECT_EQ(tries, 2);
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_EQ(prompt.asked[0].text,
              text(10820, {"$File", QDir::toNativeSeparators(OwedWork::StorePathname())}) + "\r\n\r\nCancel leaves it.");
    EXPECT_EQ(prompt.asked[0].title, "A Step");
    EXPECT_EQ(prompt.asked[0].buttons, QString::number(Vb::vbRetryCancel | Vb::vbExclamation | Vb::vbDefaultButton2));
    // Any other error is no question.
    EXPECT_FALSE(OwedWork::RetryWhenHeld(VanError(VbErr::DiskFull, "Disk full"), "Cancel leaves it.", "A Step"));
    EXPECT_EQ(prompt.asked.size(), 2);

    holder.Ends();
    EXPECT_TRUE(OwedWork::Add(later));
    EXPECT_EQ(OwedWork::Read(), entries + QList<OwedWork::Entry>{later});
}

// Held so that no reader gets in either, the store cannot be read: every
// reader raises, and none takes it for a store that holds nothing.
TEST_F(OwedRecord, AStoreThatCannotBeReadIsNoEmptyStore)
{
    ASSERT_TRUE(OwedWork::Add(OwedWork::Upload("DEMO\\Attachments\\7\\a.txt", 31200)));
    // Closed here first: the store open keeps such a hold out.
    ProgramState::Reset();
    Settings().gstrDatabaseHome = home.path();
    StoppedStoreHolder holder(OwedWork::StorePathname(), true);
    ASSERT_TRUE(holder.Held());
    const std::function<void()> readers[] = {
        [] { OwedWork::Read(); },
        [] { OwedWork::ReadAll(); },
        [this] { OwedWork::ReadAllIn(home.path()); },
    };
    for (const auto& read : readers)
        EXPECT_TRUE(raisesHeld(read));
    // A record of the earlier version that cannot be carried over now is
    // work the store does not hold yet: reading raises too.
    holder.Ends();
    ASSERT_TRUE(OwedWork::RemoveRecorded(OwedWork::ReadAll()));
    put(OwedWork::Pathname(), "upload;31200;DEMO\\Attachments\\7\\a.txt\r\n");
    StoppedStoreHolder again(OwedWork::StorePathname());
    ASSERT_TRUE(again.Held());
    EXPECT_TRUE(raisesHeld([] { OwedWork::ReadAll(); }));
    again.Ends();
    EXPECT_EQ(OwedWork::ReadAll(), QList<OwedWork::Entry>{OwedWork::Upload("DEMO\\Attachments\\7\\a.txt", 31200)});
}

// A store that can never be used is set aside beside itself as it was, a
// new one begun with what can be read of it, and the user told once, with
// the reason and where it lies; the work that comes after is recorded.
TEST_F(OwedRecord, AStoreThatCanNeverBeUsedIsSetAside)
{
    const QString store = OwedWork::StorePathname();
    const QString elsewhere = home.filePath("elsewhere.db");
    const QByteArray noise = [] {
        QByteArray bytes(8192, '\0');
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->generate());
        return bytes;
    }();
    // A database of another layout, its entries by kind and name alone.
    const auto otherLayout = [&](const QString& path) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other-layout");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("CREATE TABLE Entries (Id INTEGER PRIMARY KEY, Kind TEXT, Name TEXT)"));
            ASSERT_TRUE(q.exec("INSERT INTO Entries (Kind, Name) VALUES ('unlock', 'DEMO\\7.qxx'), "
                               "('upload', 'DEMO\\Attachments\\7\\a.txt'), ('unlock', 'C:\\vantrel.key')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("other-layout");
    };
    // Many entries of the program's own, the store closed, then a page of
    // its entries near the end overwritten: its first pages read well.
    QList<OwedWork::Entry> many;
    for (int i = 1; i <= 400; ++i)
        many << OwedWork::Upload(QStringLiteral("DEMO\\Attachments\\%1\\a rather long name, page after page.txt").arg(i),
                                 1000 + i, QByteArray(64, 'd'));
    struct Case {
        const char* what;
        std::function<void()> make;
        QString reason;  // how the store set aside is named
        QString told;    // in what the user is told
        std::function<bool(const QList<OwedWork::Entry>&)> kept;
    } cases[] = {
        {"random bytes", [&] { put(store, noise); }, "damaged", "file is not a database",
         [](const QList<OwedWork::Entry>& read) { return read.isEmpty(); }},
        {"another layout", [&] { otherLayout(store); }, "damaged", "no such column",
         [](const QList<OwedWork::Entry>& read) { return read == QList<OwedWork::Entry>{OwedWork::Unlock("DEMO\\7.qxx")}; }},
        {"damaged past its first pages",
         [&] {
             for (const OwedWork::Entry& e : many)
                 ASSERT_TRUE(OwedWork::Add(e));
             ProgramState::Reset();
             Settings().gstrDatabaseHome = home.path();
             QFile f(store);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_GT(f.size(), 8 * 4096);
             ASSERT_TRUE(f.seek(f.size() - 3 * 4096));
             ASSERT_EQ(f.write(noise.left(4096)), 4096);
         },
         "damaged", "malformed",
         [&](const QList<OwedWork::Entry>& read) { return read.size() < many.size() && read == many.mid(0, read.size()); }},
        {"a link", [&] { put(elsewhere, noise); ASSERT_TRUE(QFile::link(elsewhere, store)); }, "not-a-file",
         "is a link to " + QDir::toNativeSeparators(elsewhere),
         [](const QList<OwedWork::Entry>& read) { return read.isEmpty(); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(store)); }, "not-a-file", "is a folder",
         [](const QList<OwedWork::Entry>& read) { return read.isEmpty(); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(store).constData(), 0600), 0); }, "not-a-file",
         "is no plain file", [](const QList<OwedWork::Entry>& read) { return read.isEmpty(); }},
        {"a link beside it",
         [&] {
             ASSERT_TRUE(OwedWork::Add(OwedWork::Unlock("DEMO\\9.qxx")));
             ProgramState::Reset();
             Settings().gstrDatabaseHome = home.path();
             put(elsewhere, noise);
             ASSERT_TRUE(QFile::link(elsewhere, store + "-wal"));
         },
         "not-a-file", QDir::toNativeSeparators(store + "-wal") + " beside it, which the database engine writes, is a link",
         [](const QList<OwedWork::Entry>& read) { return read.isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramState::Reset();
        ASSERT_TRUE(QDir(home.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home.path()));
        Settings().gstrDatabaseHome = home.path();
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(store).constData(), &before), 0);
        const QString aside = OwedWork::AsideName(c.reason);
        // The files beside it before it is set aside: only those go with it.
        QList<bool> besideBefore;
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            besideBefore << (QFileInfo::exists(store + suffix) || QFileInfo(store + suffix).isSymLink());
        ScriptedPrompt prompt;
        const QList<OwedWork::Entry> read = OwedWork::ReadAll();
        EXPECT_TRUE(c.kept(read)) << read.size();
        // Reading what it holds leaves nothing of the engine's beside it.
        int at = 0;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            EXPECT_EQ(QFileInfo::exists(aside + suffix) || QFileInfo(aside + suffix).isSymLink(), besideBefore[at]) << suffix;
            ++at;
        }
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // Set aside as it was, a link still leading where it led.
        if (S_ISLNK(before.st_mode)) {
            EXPECT_EQ(QFile::symLinkTarget(aside), elsewhere);
        } else if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(QFileInfo(aside).size(), qint64(before.st_size));
        }
        if (QFileInfo(aside + "-wal").isSymLink()) {
            EXPECT_EQ(QFile::symLinkTarget(aside + "-wal"), elsewhere);
        }
        EXPECT_EQ(contents(elsewhere), QFile::exists(elsewhere) ? noise : QByteArray());
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].title, text(10831));
        EXPECT_TRUE(prompt.asked[0].text.contains(c.told)) << qPrintable(prompt.asked[0].text);
        EXPECT_TRUE(prompt.asked[0].text.contains(QDir::toNativeSeparators(aside))) << qPrintable(prompt.asked[0].text);
        // How many entries were kept, in words that fit the number.
        if (read.size() == 1) {
            EXPECT_TRUE(prompt.asked[0].text.endsWith(text(10883))) << qPrintable(prompt.asked[0].text);
        } else if (read.size() > 1) {
            EXPECT_TRUE(prompt.asked[0].text.endsWith(text(10832, {"$Count", QString::number(read.size())})))
                << qPrintable(prompt.asked[0].text);
        }
        EXPECT_TRUE(log().contains(QDir::toNativeSeparators(aside)));
        // A new store, the user's alone, takes the work that comes; told once.
        const OwedWork::Entry next = OwedWork::Unlock("DEMO\\20.qxx");
        ASSERT_TRUE(OwedWork::Add(next));
        EXPECT_EQ(OwedWork::ReadAll(), read + QList<OwedWork::Entry>{next});
        EXPECT_EQ(prompt.asked.size(), 1);
        struct stat made {};
        ASSERT_EQ(::lstat(QFile::encodeName(store).constData(), &made), 0);
        EXPECT_TRUE(S_ISREG(made.st_mode));
        EXPECT_EQ(made.st_mode & 0777, 0600u);
    }
}

// A store of the user's own whose permissions keep the user out (mode 000,
// or one that lets the user only read or only write it) is opened to the
// user again, the user alone, and used: the work it holds is kept, the user
// is told once what was changed, and no change is refused for it.
TEST_F(OwedRecord, AStoreOfTheUsersOwnThatKeepsTheUserOutIsOpenedAgain)
{
    const QString store = OwedWork::StorePathname();
    const OwedWork::Entry owed = OwedWork::Upload("DEMO\\Attachments\\8\\kept.txt", 31200);
    for (const mode_t mode : {mode_t(0000), mode_t(0400), mode_t(0200)}) {
        const QString shownMode = QStringLiteral("%1").arg(uint(mode), 3, 8, QLatin1Char('0'));
        SCOPED_TRACE(qPrintable(shownMode));
        ProgramState::Reset();
        ASSERT_TRUE(QDir(home.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home.path()));
        Settings().gstrDatabaseHome = home.path();
        ASSERT_TRUE(OwedWork::Add(owed));
        ProgramState::Reset();
        Settings().gstrDatabaseHome = home.path();
        ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), mode), 0);
        ScriptedPrompt prompt;
        EXPECT_EQ(OwedWork::ReadAll(), QList<OwedWork::Entry>{owed});
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].title, text(10881));
        EXPECT_TRUE(prompt.asked[0].text.startsWith(
            text(10880, {"$File", QDir::toNativeSeparators(store), "$Reason", ""}).section(':', 0, 0)))
            << qPrintable(prompt.asked[0].text);
        EXPECT_TRUE(prompt.asked[0].text.contains("permissions " + shownMode)) << qPrintable(prompt.asked[0].text);
        EXPECT_TRUE(log().contains(QDir::toNativeSeparators(store)));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Nothing set aside, and the work that comes is recorded beside it.
        for (const char* reason : {"damaged", "not-a-file", "another-account", "no-access"})
            EXPECT_FALSE(QFileInfo::exists(OwedWork::AsideName(reason))) << reason;
        const OwedWork::Entry next = OwedWork::Unlock("DEMO\\20.qxx");
        ASSERT_TRUE(OwedWork::Add(next));
        EXPECT_EQ(OwedWork::ReadAll(), (QList<OwedWork::Entry>{owed, next}));
        EXPECT_EQ(prompt.asked.size(), 1);
    }
}

// A store, or a file the engine keeps beside it, that another account owns
// is not the user's memory: it is set aside, nothing of it is taken over,
// and the user is told whose it is; the new store is the user's alone.
TEST_F(OwedRecord, AStoreAnotherAccountOwnsIsNotTheUsersMemory)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another account";
    const uid_t other = 65534;
    const QString store = OwedWork::StorePathname();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        ProgramState::Reset();
        ASSERT_TRUE(QDir(home.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home.path()));
        Settings().gstrDatabaseHome = home.path();
        const OwedWork::Entry theirs = OwedWork::Upload("DEMO\\Attachments\\8\\second.txt", 31200);
        ASSERT_TRUE(OwedWork::Add(theirs));
        ProgramState::Reset();
        Settings().gstrDatabaseHome = home.path();
        const QString file = store + suffix;
        if (!QFile::exists(file))
            put(file, {});
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), other, other), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        ScriptedPrompt prompt;
        EXPECT_TRUE(OwedWork::ReadAll().isEmpty());
        const QString aside = OwedWork::AsideName("another-account");
        struct stat moved {};
        ASSERT_EQ(::stat(QFile::encodeName(aside + suffix).constData(), &moved), 0);
        EXPECT_EQ(moved.st_uid, other);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].title, text(10831));
        EXPECT_TRUE(prompt.asked[0].text.startsWith(
            text(10829, {"$File", QDir::toNativeSeparators(store), "$Reason", ""}).section(':', 0, 0)))
            << qPrintable(prompt.asked[0].text);
        EXPECT_TRUE(prompt.asked[0].text.contains(QStringLiteral("belongs to the account")));
        EXPECT_TRUE(prompt.asked[0].text.contains(QDir::toNativeSeparators(aside)));
        ASSERT_TRUE(OwedWork::Add(theirs));
        EXPECT_EQ(OwedWork::ReadAll(), QList<OwedWork::Entry>{theirs});
        for (const char* made : {"", "-wal", "-shm"}) {
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(store + made).constData(), &info), 0) << made;
            EXPECT_EQ(info.st_uid, ::geteuid()) << made;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << made;
        }
    }
}

// This test program run again as another run of the program on the cache
// folder it is given (see the tests below): it waits for the go file, then
// adds its entries ("add") or reads the store ("read"); told to stay, it
// says so with a file of its own once it has read, and runs on until the
// end file is there.
TEST(OwedStoreRun, OnTheFolderGiven)
{
    const QString home = qEnvironmentVariable("VT_OWED_STORE_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "another run of the tests below, in a process of its own";
    ProgramState::Reset();
    Settings().gstrDatabaseHome = home;
    while (!QFile::exists(home + QStringLiteral("/go")))
        QThread::msleep(1);
    const QString prefix = qEnvironmentVariable("VT_OWED_STORE_PREFIX");
    if (prefix.isEmpty()) {
        OwedWork::Read();
        if (qEnvironmentVariableIsSet("VT_OWED_STORE_STAY")) {
            QFile read(home + QStringLiteral("/read.%1").arg(QCoreApplication::applicationPid()));
            ASSERT_TRUE(read.open(QIODevice::WriteOnly));
            read.close();
            while (!QFile::exists(home + QStringLiteral("/end")))
                QThread::msleep(10);
        }
        return;
    }
    for (int i = 1; i <= 300; ++i) {
        OwedWork::Entry upload =
            OwedWork::Upload(QStringLiteral("DEMO\\Attachments\\%1\\%2.txt").arg(i).arg(prefix), 1000 + i);
        upload.Work = OwedWork::NewWork();
        ASSERT_TRUE(OwedWork::Add(upload)) << i;
        // Now and then a lock taken and given back between, as a save's is.
        if (i % 10 == 0) {
            ASSERT_TRUE(OwedWork::Add(OwedWork::Unlock(QStringLiteral("DEMO\\%1.qxx").arg(prefix))));
            ASSERT_TRUE(OwedWork::Remove(OwedWork::Unlock(QStringLiteral("DEMO\\%1.qxx").arg(prefix))));
        }
    }
}

class TwoRuns : public OwedRecord {
protected:
    // Starts other runs of the program on the cache folder at once, each
    // with its prefix ("": it reads the store alone; stay: and runs on until
    // the end file is put there); empty when one did not start.
    std::vector<std::unique_ptr<QProcess>> startTogether(const QStringList& prefixes, bool stay = false)
    {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (const QString& prefix : prefixes) {
            auto run = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VT_OWED_STORE_HOME", home.path());
            env.insert("VT_OWED_STORE_PREFIX", prefix);
            if (stay)
                env.insert("VT_OWED_STORE_STAY", "1");
            run->setProcessEnvironment(env);
            run->setProcessChannelMode(QProcess::ForwardedChannels);
            run->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OwedStoreRun.OnTheFolderGiven"});
            if (!run->waitForStarted(10000))
                return {};
            runs.push_back(std::move(run));
        }
        put(home.filePath("go"), "go");
        return runs;
    }
    // True when every run ended well.
    bool endedWell(std::vector<std::unique_ptr<QProcess>>& runs)
    {
        bool well = !runs.empty();
        for (auto& run : runs)
            well = run->waitForFinished(120000) && run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0 && well;
        QFile::remove(home.filePath("go"));
        return well;
    }
    // Runs two other runs at once; true when both ended well.
    bool runTogether(const QStringList& prefixes)
    {
        auto runs = startTogether(prefixes);
        return endedWell(runs);
    }
};

// Two runs adding and taking off entries at the same moment: every entry
// either added stays.
TEST_F(TwoRuns, WritingAtOnceLoseNothing)
{
    ASSERT_TRUE(runTogether({"first", "second"}));
    QSet<QString> names;
    for (const OwedWork::Entry& e : OwedWork::Read()) {
        EXPECT_EQ(e.What, OwedWork::Entry::Kind::Upload) << qPrintable(e.Name);
        EXPECT_EQ(e.Size, 1000 + e.Name.section(u'\\', 2, 2).toInt()) << qPrintable(e.Name);
        names.insert(e.Name);
    }
    EXPECT_EQ(names.size(), 600);
}

// Two runs finding a record of an earlier version at the same moment carry
// it over once between them.
TEST_F(TwoRuns, CarryingARecordAtOnceCarryItOnce)
{
    QList<OwedWork::Entry> earlier;
    for (int i = 1; i <= 500; ++i)
        earlier << OwedWork::Upload(QStringLiteral("DEMO\\Attachments\\%1\\carried.txt").arg(i), 100 + i);
    put(OwedWork::Pathname(), OwedWork::Format(earlier));
    ASSERT_TRUE(runTogether({"", ""}));
    EXPECT_EQ(OwedWork::ReadAll(), earlier);
    EXPECT_FALSE(QFile::exists(OwedWork::Pathname()));
}

// What a record of the earlier version held, carried over by one of two
// runs started at once, is the work of the run that carried it: the other,
// and this run, leave it to that run while it runs, so one file is never
// sent twice; once it has ended, it is this run's to finish.
TEST_F(TwoRuns, ACarriedRecordIsTheWorkOfTheRunThatCarriedIt)
{
    QList<OwedWork::Entry> earlier;
    for (int i = 1; i <= 20; ++i)
        earlier << OwedWork::Upload(QStringLiteral("DEMO\\Attachments\\%1\\second.txt").arg(i), 100 + i);
    put(OwedWork::Pathname(), OwedWork::Format(earlier));
    auto runs = startTogether({"", ""}, true);
    ASSERT_EQ(runs.size(), 2u);
    QDeadlineTimer deadline(120000);
    while (QDir(home.path()).entryList({"read.*"}, QDir::Files).size() < 2 && !deadline.hasExpired())
        QThread::msleep(10);
    const QList<OwedWork::Entry> all = OwedWork::ReadAll();
    EXPECT_EQ(all, earlier);
    QSet<QString> owners;
    for (const OwedWork::Entry& e : all)
        owners.insert(e.Owner);
    ASSERT_EQ(owners.size(), 1);
    EXPECT_TRUE(OwedWorkRuns::IsTag(*owners.begin()));
    EXPECT_TRUE(OwedWorkRuns::Running(*owners.begin()));
    EXPECT_TRUE(OwedWork::Read().isEmpty());
    put(home.filePath("end"), "end");
    ASSERT_TRUE(endedWell(runs));
    EXPECT_EQ(OwedWork::Read(), earlier);
}

} // namespace
