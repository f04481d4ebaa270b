// Saving a project configuration through the stand-in server: the cached
// file, the server's copy, the design update of the server and of the cached
// database, and what a second client sees afterwards.
#include "cache/JetCatalog.h"
#include "cache/clsProjectDB.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/InetComm.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/model/SavedQueryFixtures.h"
#include "tests/support/CacheClient.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestHelpers.h"
#include "ui/config/rules/ConfigureProjectRules.h"
#include "ui/config/rules/ProjectConfigurationSave.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ConfigureProject;

namespace {

// Drives saves of a project configuration from end to end: each test edits a configuration object,
// passes it through the same copy-in, copy-out and save steps as the dialog, then compares the
// cached file, the cached database, the server's copy and the request log. Several clients are
// played in one process by pointing the shared connection at another cache folder, so a test must
// switch back before acting as the first client again. The program folder, and with it the
// settings, is common to these clients, which is why tests note a client's recorded date or
// version early and put it back later. Faults are injected into the server ahead of the save they
// are to hit.
class ConfigurationSave : public ::testing::Test {
protected:
    // The order matters: the server must run before anything connects, and openAs comes last
    // because it already reads files through the server and the link set just above it.
    void SetUp() override
    {
        ServerProcess::Options options;
        options.reports = 5;
        // The server writes its requests to this log, which requests() reads back; without the
        // option no test could tell what was sent.
        options.serveArgs = {QStringLiteral("--log"), logDir.filePath(QStringLiteral("requests.log"))};
        server = std::make_unique<ServerProcess>(options);
        server->start();
        prompt = std::make_unique<ScriptedPrompt>();
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
        project = openAs(cache.path());
    }
    void TearDown() override
    {
        prompt.reset();
        server.reset();
    }

    // A client on its own cache folder: the system configuration and the
    // project's configuration read, its database made and brought in step.
    std::shared_ptr<clsProjectConfiguration> openAs(const QString& cacheFolder)
    {
        // Makes this folder the current client's for the calls that follow, and it stays so after
        // openAs returns. The program folder is the same for every client, so their settings are
        // shared.
        UseServerWithCache(*server, cacheFolder, program.path());
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(cacheFolder + QStringLiteral("/vantrel.key"));
        auto p = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
        // The database is created just when the folder has none, so opening the same folder again
        // keeps its contents. The synchronisation below then runs in either case, on a new
        // database as on an old one.
        if (!QFile::exists(p->MdbPathname()))
            clsProjectDB().CreateDb(p->MdbPathname(), *p);
        ManageCache::UpdateMdbFile(p->DbFilenameMdb(), *p);
        return p;
    }

    // Finds log lines by the text "function=" plus the name, so a name also matches longer ones
    // that begin with it. An empty name matches every line holding "function=", which the offline
    // test uses to count all requests. A log that can't be opened gives an empty list.
    QStringList requests(const QString& function)
    {
        QFile f(logDir.filePath(QStringLiteral("requests.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList found;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.contains(("function=" + function.toLatin1())))
                found << QString::fromLatin1(line);
        return found;
    }

    // Reads the column names from the database file and not from the configuration object, so a
    // test can tell whether a design change reached the cached database or is merely known in
    // memory.
    static QStringList columns(const clsProjectConfiguration& p)
    {
        ProjectDbConnection c(p.MdbPathname(), dbReadShared);
        JetCatalog cat(c.db());
        QStringList names;
        for (const auto& col : cat.Columns(QStringLiteral("Problem Reports")))
            names << col.Name;
        return names;
    }

    // A new field in the first free slot, as the field dialog makes it.
    void addField(clsProjectConfiguration& p, const QString& name, const QString& type)
    {
        // Check boxes and other fields draw their positions from separate calls. The position is
        // worked out from the fields already in the configuration, so each new field has to be
        // added before the next one is made; two calls in a row then get different slots.
        auto f = fixtures::field(name, type, type == FieldTypes::Checkbox ? p.NextAvailableCheckboxPosition()
                                                                          : p.NextAvailableFieldPosition());
        f->TransactionsEnabled = QStringLiteral("O.......  .M");
        f->Length = 18;
        p.CustomFields.Add(f, f->Name);
    }

    // What OK does after its checks: the copy from the controls and the save.
    bool save(clsProjectConfiguration& p, bool fieldsChanged, const std::function<void(FormValues&)>& edit = {})
    {
        // Taken before the edit, so values the test doesn't touch are written back as they were.
        // An empty edit function tests as false and is skipped.
        FormValues v = CopyIn(p);
        if (edit)
            edit(v);
        p.SynchronizeSubchoiceFields();
        // fieldsChanged is needed twice: here, where the values go back into the configuration,
        // and in the save, where it decides whether a design update follows. A test that adds or
        // removes fields has to pass true.
        CopyOut(v, fieldsChanged, p);
        return ProjectConfigurationSave::SaveAndUpdateDesign(p, fieldsChanged);
    }

    // The settings record the design version under the configuration's file name in lower case, so
    // tests must look it up and set it under the same spelling.
    QString versionKey() const { return project->DbFilenameCfg().toLower(); }

    // Members are destroyed in reverse order, so the folders declared here outlive the server and
    // prompt declared after them; the log's folder is still there while the server runs.
    QTemporaryDir logDir;
    QTemporaryDir cache;
    QTemporaryDir cache2;
    QTemporaryDir cache3;
    QTemporaryDir program;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::shared_ptr<clsProjectConfiguration> project;
};

TEST_F(ConfigurationSave, PrioritiesAndTemplatesReachASecondClient)
{
    // Opened before the save, so the second cache holds the old configuration and the later read
    // has something to replace.
    auto other = openAs(cache2.path());
    const QString before = other->PriorityList;
    const double otherCopy = ClientSubs::GetDbFileDate(other->DbFilenameCfg());

    // openAs left the second client current; the save has to run as the first.
    UseServerWithCache(*server, cache.path(), program.path());
    save(*project, false, [](FormValues& v) {
        // Six slots with three filled: the empty ones are left out of the stored list, and each
        // name gets its slot number, giving "1 Now;2 Soon;3 Later;" below.
        v.Priorities = {"Now", "Soon", "Later", "", "", ""};
        v.Templates.Slots[size_t(TemplateSlotOfKey("resolve"))] = "!Resolved by $U on $D\r\nHow:\r\n";
        v.Assign = AssignOption::Required;
        v.Close = CloseOption::Verified;
    });
    EXPECT_TRUE(prompt->errors.isEmpty());
    EXPECT_TRUE(requests("UpdateDatabaseDesign").isEmpty()) << "no field changed";
    EXPECT_EQ(requests("ReplaceFile").size(), 1);

    // The other client's next read of the project follows the server's date
    // (its settings record the date of the copy it read).
    UseServerWithCache(*server, cache2.path(), program.path());
    // The date noted before the save is put back because the settings are shared: with the first
    // client's newer date recorded, the second client's old copy could pass for the current one.
    ClientSubs::SetDbFileDate(other->DbFilenameCfg(), otherCopy);
    other = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
    EXPECT_NE(before, other->PriorityList);
    EXPECT_EQ(other->PriorityList, "1 Now;2 Soon;3 Later;");
    EXPECT_EQ(other->TemplateResolve, "!Resolved by $U on $D\r\nHow:\r\n");
    // The chosen options travel as numbers: Required comes back as 2 and Verified as 6.
    EXPECT_EQ(other->WhenToAssign, 2);
    EXPECT_EQ(other->WhenToClose, 6);
    EXPECT_EQ(other->CustomFieldsVersion, project->CustomFieldsVersion);
}

TEST_F(ConfigurationSave, AFieldChangeRaisesTheVersionAndUpdatesBothDatabases)
{
    auto other = openAs(cache2.path());
    const double otherCopy = ClientSubs::GetDbFileDate(other->DbFilenameCfg());
    UseServerWithCache(*server, cache.path(), program.path());
    const qint16 before = project->CustomFieldsVersion;
    addField(*project, QStringLiteral("Budget"), FieldTypes::Number);
    addField(*project, QStringLiteral("Signed"), FieldTypes::Checkbox);
    save(*project, true);

    EXPECT_TRUE(prompt->errors.isEmpty());
    // Two fields were added, yet the version rises by one: it counts saves with field changes, not
    // fields.
    EXPECT_EQ(project->CustomFieldsVersion, before + 1);
    EXPECT_TRUE(columns(*project).contains("Budget"));
    EXPECT_TRUE(columns(*project).contains("Signed"));
    // The recorded version matching the configuration's is the sign that the cached database has
    // the new design. The settings file is then read directly to show that the value reached the
    // disk, as "custom_fields_version=", the key and a semicolon.
    EXPECT_EQ(INIT::GetCustomFieldsVersion(versionKey()), project->CustomFieldsVersion);
    QFile ini(program.filePath(QString::fromLatin1(INIT::IniFileName)));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("custom_fields_version=" + versionKey().toLatin1() + ";"));
    EXPECT_EQ(requests("UpdateDatabaseDesign").size(), 1);
    // The waiting text is shown once, and the status line ends empty, so nothing is left standing
    // after the save.
    EXPECT_EQ(prompt->statusTexts.count(ProjectConfigurationSave::WaitingText), 1);
    EXPECT_EQ(prompt->statusTexts.last(), "");

    // The second client, whose settings still record the old version and the
    // date of the copy it read: its next synchronisation applies the new design.
    UseServerWithCache(*server, cache2.path(), program.path());
    // Going back to the old version makes the second client's database count as out of date. The
    // configuration is read before the synchronisation, since that works from the new version and
    // field list in the object passed to it.
    INIT::SetCustomFieldsVersion(versionKey(), before);
    ClientSubs::SetDbFileDate(other->DbFilenameCfg(), otherCopy);
    other = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
    EXPECT_EQ(other->CustomFieldsVersion, project->CustomFieldsVersion);
    ManageCache::UpdateMdbFile(other->DbFilenameMdb(), *other);
    EXPECT_TRUE(columns(*other).contains("Budget"));
    clsProjectDB db;
    db.OpenDb(other->MdbPathname(), dbReadShared);
    // Both sides are asked with the same arguments, so equal checksums mean that the design change
    // left the cached reports in step with the server's.
    const QString local = db.GetGroupChecksums(1, 100, 1);
    db.CloseDb();
    EXPECT_EQ(local, clsWebInterface().GetChecksums("DEMO", 1, 100, 1));
}

// A deleted field's values go with it on the server as in the caches: a
// field made later under the same name (in any letter case, of any type)
// starts empty everywhere, and the checksums of both sides agree right after
// the delete, so no synchronisation fetches every report again.
TEST_F(ConfigurationSave, ADeletedFieldsValuesAreGoneEverywhere)
{
    const QString all = QStringLiteral("1;2;3;4;5;");
    // Asks the server anew at each call, so it shows the state at that moment; a result to be
    // checked several times is kept in a variable, as afterDelete is.
    const auto stored = [&] {
        return server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", all}}).text();
    };
    const auto checksumsAgree = [](const clsProjectConfiguration& p) {
        clsProjectDB db;
        db.OpenDb(p.MdbPathname(), dbReadShared);
        const QString local = db.GetGroupChecksums(1, 100, 1);
        db.CloseDb();
        return local == clsWebInterface().GetChecksums("DEMO", 1, 100, 1);
    };
    // Collects one value for each of the five reports the server was started with. A field the
    // report doesn't have gives a null string, which compares equal to an empty one, so "absent"
    // and "present without a value" both pass as empty.
    const auto cachedValues = [](const clsProjectConfiguration& p, const QString& name) {
        clsProjectDB db;
        db.OpenDb(p.MdbPathname(), dbReadShared);
        QStringList values;
        for (qint32 n = 1; n <= 5; ++n) {
            const auto report = db.GetQxData(n, p);
            const auto* value = report->Fields.find(name);
            values << (value ? (*value)->Value : QString());
        }
        db.CloseDb();
        return values;
    };
    auto other = openAs(cache2.path());
    const double otherCopy = ClientSubs::GetDbFileDate(other->DbFilenameCfg());
    const qint16 otherVersion = INIT::GetCustomFieldsVersion(versionKey());
    UseServerWithCache(*server, cache.path(), program.path());
    // The fields must hold values before the delete; otherwise finding none afterwards would prove
    // nothing.
    ASSERT_TRUE(stored().contains("<CustomField name=\"FoundIn\" type=\"Text\">5."));
    ASSERT_TRUE(stored().contains("<CustomField name=\"Component\""));
    ASSERT_TRUE(stored().contains("<CustomField name=\"DueDate\""));

    // FoundIn and Component deleted, DueDate made a Text field, Effort
    // deactivated (it keeps its values).
    project->CustomFields.Remove(QStringLiteral("FoundIn"));
    project->CustomFields.Remove(QStringLiteral("Component"));
    // Changing the type of a kept field is treated like a delete: the old Date values must go.
    // FieldType and DataType are set together so that the two agree.
    project->CustomFields.Item(QStringLiteral("DueDate"))->FieldType = FieldTypes::Text;
    project->CustomFields.Item(QStringLiteral("DueDate"))->DataType = FieldTypes::DataTypeOf(FieldTypes::Text);
    // The counter-case: a deactivated field is still part of the design, so its values must
    // survive the save and the synchronisation. They are noted beforehand for comparison.
    project->CustomFields.Item(QStringLiteral("Effort"))->Deactivated = 1;
    const QString effortBefore = cachedValues(*project, QStringLiteral("Effort")).join(u';');
    ASSERT_TRUE(save(*project, true));
    const QString afterDelete = stored();
    EXPECT_FALSE(afterDelete.contains("name=\"FoundIn\"")) << afterDelete.toStdString();
    EXPECT_FALSE(afterDelete.contains("name=\"Component\""));
    EXPECT_FALSE(afterDelete.contains("name=\"DueDate\" type=\"Date\""));
    EXPECT_TRUE(afterDelete.contains("<CustomField name=\"Effort\""));
    // Checked before any synchronisation, so the save itself must have removed the values on both
    // sides.
    EXPECT_TRUE(checksumsAgree(*project));
    // stored() asks for GetProblemReportsXml too, so the count is taken after its last call. From
    // here on a higher count can come just from a synchronisation fetching reports.
    const int fetchesBefore = int(requests("GetProblemReportsXml").size());
    ManageCache::UpdateMdbFile(project->DbFilenameMdb(), *project);
    EXPECT_EQ(requests("GetProblemReportsXml").size(), fetchesBefore) << "no report fetched again";
    EXPECT_EQ(cachedValues(*project, QStringLiteral("Effort")).join(u';'), effortBefore);

    // Made again under other letter cases and types: empty everywhere.
    addField(*project, QStringLiteral("FOUNDIN"), FieldTypes::Text);
    addField(*project, QStringLiteral("component"), FieldTypes::Number);
    ASSERT_TRUE(save(*project, true));
    ManageCache::UpdateMdbFile(project->DbFilenameMdb(), *project);
    EXPECT_EQ(requests("GetProblemReportsXml").size(), fetchesBefore);
    EXPECT_TRUE(checksumsAgree(*project));
    const QStringList empty(5, QString());
    EXPECT_EQ(cachedValues(*project, QStringLiteral("FOUNDIN")), empty);
    EXPECT_EQ(cachedValues(*project, QStringLiteral("component")), empty);

    // The second client, which synchronised before any of it, and a third
    // with an empty cache, see the same.
    UseServerWithCache(*server, cache2.path(), program.path());
    ClientSubs::SetDbFileDate(other->DbFilenameCfg(), otherCopy);
    // The old version dates from before the delete, so this client passes over two saves in one
    // step: it never sees a design without the fields, and must still not carry the old FoundIn
    // values into FOUNDIN.
    INIT::SetCustomFieldsVersion(versionKey(), otherVersion);
    other = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
    ManageCache::UpdateMdbFile(other->DbFilenameMdb(), *other);
    const auto third = openAs(cache3.path());
    // Both helpers take the database path from the configuration they are given, so the second
    // client can be checked although openAs has made the third one current.
    for (const auto& p : {other, third}) {
        SCOPED_TRACE(p->MdbPathname().toStdString());
        EXPECT_TRUE(checksumsAgree(*p));
        EXPECT_EQ(cachedValues(*p, QStringLiteral("FOUNDIN")), empty);
        EXPECT_EQ(cachedValues(*p, QStringLiteral("component")), empty);
    }
}

TEST_F(ConfigurationSave, ARefusedReplaceStopsTheSave)
{
    server->injectFault(QStringLiteral("function=ReplaceFile&kind=reply&arg=Locked by bob"));
    addField(*project, QStringLiteral("Budget"), FieldTypes::Number);
    EXPECT_FALSE(save(*project, true));
    ASSERT_EQ(prompt->asked.size(), 1);
    // The message is the localised text with the file name filled in, a blank line, and then the
    // server's own reply word for word.
    EXPECT_EQ(prompt->asked[0].text,
              Local::ResolveLocString(7223, {"$FileName", project->DbFilenameCfg()}) + "\r\n\r\nLocked by bob");
    // The file is replaced before any design is touched, so a refusal leaves both databases as
    // they were. The server's file is fetched directly below, since the client's cached copy would
    // say nothing about it.
    EXPECT_TRUE(requests("UpdateDatabaseDesign").isEmpty());
    EXPECT_FALSE(columns(*project).contains("Budget"));
    EXPECT_FALSE(server->get("GetFileChunk", {{"filename", "DEMO\\DEMO.cfg"}, {"start", "1"}, {"length", "100000"}})
                     .text()
                     .contains("Budget"));
}

// A refused swap leaves no ".new" on the server, and an OK after it whose
// upload of the same length the server did not take (dropped, or not
// answered) saves nothing: the server's copy is never an earlier attempt's,
// and the cache holds the server's copy until an OK goes through.
TEST_F(ConfigurationSave, ARetryAfterARefusedSwapNeverPutsInTheEarlierUpload)
{
    // A file that can't be opened gives a marker and not an empty array, so a lost file is told
    // apart from an empty one in the comparisons.
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QString onServer = server->dataPath(QStringLiteral("DEMO\\DEMO.cfg"));
    // Sets the third priority, index 2. "Hig1" and "Hig2" have the same length, so the two uploads
    // have equal sizes and a leftover of the first couldn't be told from the second by size.
    const auto priority3 = [](const char* name) {
        return [name](FormValues& v) { v.Priorities[2] = QString::fromLatin1(name); };
    };
    for (const char* kind : {"drop", "empty"}) {
        SCOPED_TRACE(kind);
        const QByteArray before = bytes(onServer);
        ASSERT_EQ(bytes(project->mstrPathname), before);
        // count=1 lets the fault hit one request, so the next attempt meets just the fault set for
        // it.
        server->injectFault(QStringLiteral("function=ReplaceFile&kind=error&arg=5 Injected&count=1"));
        EXPECT_FALSE(save(*project, false, priority3("Hig1")));
        EXPECT_FALSE(QFile::exists(server->dataPath(QStringLiteral("DEMO\\DEMO.cfg.new"))));
        EXPECT_EQ(bytes(onServer), before);

        server->injectFault(QStringLiteral("function=PutFile&kind=%1&count=1").arg(QLatin1String(kind)));
        EXPECT_EQ(errorOf([&] { save(*project, false, priority3("Hig2")); }), ProgramErrorNumbers::UploadSize);
        EXPECT_EQ(bytes(onServer), before);
        // The cached file must also be back to the server's bytes; if it kept "Hig2", this client
        // would go on working with a configuration that was never saved.
        EXPECT_EQ(bytes(project->mstrPathname), before);

        // The third attempt goes through with the round's own name as the priority, "priority=3
        // drop" and then "priority=3 empty", so the second round can't pass on what the first one
        // wrote.
        EXPECT_TRUE(save(*project, false, priority3(kind)));
        EXPECT_TRUE(bytes(onServer).contains(QByteArray("priority=3 ") + kind));
        EXPECT_EQ(bytes(project->mstrPathname), bytes(onServer));
        server->clearFaults();
    }
}

// A design update the server refuses is an error; one whose answer is lost,
// empty, a web server's page or does not come in time may have been made:
// the configuration is saved, so the save ends as saved, with a notice of
// what is not known.
TEST_F(ConfigurationSave, ADesignUpdateThatFailsIsAnErrorAndOneNotAnsweredANotice)
{
    // Set before the loop so that the answer held back in the delay case comes too late and ends
    // in the notice.
    ProjectConfigurationSave::Wait() = {1.0, 0.05};
    // Most faults come with and without "when=after". The client gets the same lack of an answer
    // either way and can't know whether the update was made, so both forms expect the same result.
    struct Case {
        const char* fault;
        qint32 error; // 0: saved, with the notice
    } cases[] = {
        {"function=UpdateDatabaseDesign&kind=error&arg=9024 Can't update&count=1", ProgramErrorNumbers::ServerError},
        {"function=UpdateDatabaseDesign&kind=html&arg=500&count=1", 0},
        {"function=UpdateDatabaseDesign&kind=html&arg=500&when=after&count=1", 0},
        {"function=UpdateDatabaseDesign&kind=empty&count=1", 0},
        {"function=UpdateDatabaseDesign&kind=empty&when=after&count=1", 0},
        {"function=UpdateDatabaseDesign&kind=delay&arg=4000&count=1", 0},
        {"function=UpdateDatabaseDesign&kind=drop&count=1", 0},
        {"function=UpdateDatabaseDesign&kind=drop&when=after&count=1", 0},
    };
    const QString notice = Local::ResolveLocString(9993, {"$ProjectName", project->Name});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        prompt->asked.clear();
        server->injectFault(QString::fromLatin1(c.fault));
        // Each round adds a field of its own, F1, F2 and so on, so the column check further down
        // can't be met by a column from an earlier round.
        addField(*project, QStringLiteral("F%1").arg(++n), FieldTypes::Text);
        // Starts as false because a save that ends in an error never assigns it; the refused
        // update is therefore expected to leave it false, without a notice.
        bool saved = false;
        EXPECT_EQ(errorOf([&] { saved = save(*project, true); }), c.error);
        EXPECT_EQ(saved, c.error == 0);
        EXPECT_EQ(prompt->asked.size(), c.error == 0 ? 1 : 0);
        if (c.error == 0 && !prompt->asked.isEmpty()) {
            EXPECT_EQ(prompt->asked[0].text, notice);
            EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(3500));
        }
        // The cached database has the new design all the same, and the
        // transport is free for the user's next try.
        EXPECT_TRUE(columns(*project).contains(QStringLiteral("F%1").arg(n)));
        EXPECT_FALSE(InetComm::Inet().StillExecuting());
        EXPECT_TRUE(Mutex::MutexTryLock(project->MdbPathname())) << "the database lock is free";
        // The successful try above took the lock, so it has to be given back before the next
        // round's save needs it.
        Mutex::MutexUnlock(project->MdbPathname());
        EXPECT_EQ(prompt->statusTexts.last(), "");
        server->clearFaults();
    }
    // The next OK goes through.
    prompt->asked.clear();
    // No new field this time, but fieldsChanged is true, so the design update is asked for again
    // and must now end without error or notice.
    EXPECT_EQ(errorOf([&] { save(*project, true); }), 0);
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(ConfigurationSave, AHeldDatabaseLockLeavesTheCachedDatabaseToTheNextSynchronisation)
{
    const qint16 recorded = INIT::GetCustomFieldsVersion(versionKey());
    addField(*project, QStringLiteral("Budget"), FieldTypes::Number);
    // The test takes the lock itself to play another holder, so the save finds the cached database
    // busy.
    ASSERT_TRUE(Mutex::MutexTryLock(project->MdbPathname()));
    save(*project, true);
    // Released before the first assertion, because a failing ASSERT leaves the test at once and
    // would skip the unlock.
    Mutex::MutexUnlock(project->MdbPathname());

    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].text, Local::ResolveLocString(7600, {"$Resource", project->MdbPathname()}));
    EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(5416));
    EXPECT_TRUE(RunState().gblnStopUpdate);
    EXPECT_EQ(requests("UpdateDatabaseDesign").size(), 1) << "the server's update still runs";
    EXPECT_FALSE(columns(*project).contains("Budget"));
    // The recorded version stays behind on purpose: the difference from the configuration's
    // version is what tells the next synchronisation to apply the design.
    EXPECT_EQ(INIT::GetCustomFieldsVersion(versionKey()), recorded);

    // The save left this flag raised; it is cleared before the synchronisation that is to catch
    // up.
    RunState().gblnStopUpdate = false;
    ManageCache::UpdateMdbFile(project->DbFilenameMdb(), *project);
    EXPECT_TRUE(columns(*project).contains("Budget"));
    EXPECT_EQ(INIT::GetCustomFieldsVersion(versionKey()), project->CustomFieldsVersion);
}

TEST_F(ConfigurationSave, ALocalDesignFailureIsReportedAfterTheServersUpdate)
{
    addField(*project, QStringLiteral("Budget"), FieldTypes::Number);
    const qint16 recorded = INIT::GetCustomFieldsVersion(versionKey());
    // With the database file gone the local design update must fail, while the server's can still
    // succeed. The version is noted beforehand and must not move, or the missing local change
    // would count as done.
    QFile::remove(project->MdbPathname());
    EXPECT_NE(errorOf([&] { save(*project, true); }), 0);
    EXPECT_EQ(requests("UpdateDatabaseDesign").size(), 1);
    EXPECT_FALSE(InetComm::Inet().StillExecuting());
    EXPECT_TRUE(Mutex::MutexTryLock(project->MdbPathname())) << "the database lock is never left held";
    EXPECT_EQ(INIT::GetCustomFieldsVersion(versionKey()), recorded);
}

TEST_F(ConfigurationSave, OfflineOnlyTheCachedFileIsWritten)
{
    RunState().gstrConnectionState = ConnectionStates::Offline;
    // Opening the project in SetUp has already sent requests, so the total is compared with this
    // count and not with zero.
    const int before = requests("").size();
    addField(*project, QStringLiteral("Budget"), FieldTypes::Number);
    save(*project, true, [](FormValues& v) { v.Priorities = {"Only", "", "", "", "", ""}; });
    EXPECT_EQ(requests("").size(), before);
    // A new object reads the file back, so the check covers what was written and not what the
    // edited object holds in memory.
    clsProjectConfiguration cached;
    cached.GetProjectConfiguration(project->mstrPathname);
    EXPECT_EQ(cached.PriorityList, "1 Only;");
    // The cached database takes the new column offline as well; it is the server that gets
    // nothing.
    EXPECT_TRUE(columns(*project).contains("Budget"));
}

TEST_F(ConfigurationSave, TheActiveListOfTheSameProjectGetsTheSavedConfiguration)
{
    fixtures::FakeListWindow list;
    // The list holds a separate object with nothing set but its path, so the path is all there is
    // to match on. It is written in lower case, although the project was opened as DEMO.
    list.project = std::make_shared<clsProjectConfiguration>();
    list.project->SetPathname(cache.filePath("demo/demo.cfg"));
    FORMS().gfrmProblemList = &list;
    ProjectConfigurationSave::HandToActiveList(project);
    // Compares pointers: the list must hold the very object that was handed over, not a copy.
    EXPECT_EQ(list.project, project);

    auto elsewhere = std::make_shared<clsProjectConfiguration>();
    elsewhere->SetPathname(cache.filePath("PROJ2/PROJ2.cfg"));
    ProjectConfigurationSave::HandToActiveList(elsewhere);
    EXPECT_EQ(list.project, project);

    // With no list window the call must simply return. Clearing the pointer also keeps the global
    // from pointing at the local list once the test ends.
    FORMS().gfrmProblemList = nullptr;
    ProjectConfigurationSave::HandToActiveList(elsewhere);
}

// Check boxes added, and one deactivated and reactivated, in the dialog: the
// list window gets each on the place a read of the saved file gives it, and
// its active fields as that read keys them.
TEST_F(ConfigurationSave, TheHandedConfigurationIsAsItsFileReads)
{
    fixtures::FakeListWindow list;
    list.project = project;
    FORMS().gfrmProblemList = &list;
    // The edits go to a copy, so the list's configuration stays as it was until the handover.
    auto edited = project->Copy();
    addField(*edited, QStringLiteral("Chk2"), FieldTypes::Checkbox);
    addField(*edited, QStringLiteral("Chk3"), FieldTypes::Checkbox);
    auto regression = edited->CustomFields.Item(QStringLiteral("Regression"));
    regression->Deactivated = 1;
    // The old position is cleared before a new one is asked for, so the field's own slot no longer
    // counts as taken. By then Chk2 and Chk3 already have theirs.
    regression->Position.clear();
    regression->Deactivated = 0;
    regression->Position = edited->NextAvailableCheckboxPosition();
    ASSERT_TRUE(save(*edited, true));
    ProjectConfigurationSave::HandToActiveList(edited);
    ASSERT_EQ(list.project, edited);
    FORMS().gfrmProblemList = nullptr;

    clsProjectConfiguration read;
    read.GetProjectConfiguration(edited->mstrPathname);
    QStringList handed, fromFile;
    for (const auto* c : {edited.get(), &read}) {
        // One loop serves both objects; comparing the pointer picks the list to fill. Each entry
        // is the key and the check box index, such as "Chk3:2", and an entry without a key shows
        // as "<no key>", so a difference in keys fails the test too.
        QStringList& out = c == &read ? fromFile : handed;
        for (qint32 i = 1; i <= c->ActiveCustomFields.Count(); ++i) {
            const auto& f = c->ActiveCustomFields.Item(i);
            out << c->ActiveCustomFields.KeyAt(i).value_or(QStringLiteral("<no key>")) + u':' + QString::number(f->CheckboxIndex);
        }
    }
    EXPECT_EQ(handed, fromFile);
    // Check boxes are numbered from 0 in file order: Regression 0, Chk2 1, Chk3 2. A field such as
    // DueDate, which is no check box, has 0 as well, so the index alone doesn't tell them apart.
    EXPECT_EQ(fromFile, (QStringList{"Component:0", "FoundIn:0", "DueDate:0", "Effort:0", "Regression:0", "Chk2:1",
                                     "Chk3:2"}));
}

} // namespace
