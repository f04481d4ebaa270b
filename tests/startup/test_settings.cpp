#include "../support/ScriptedPrompt.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "../support/TestHelpers.h"
#include "../support/PrintQt.h"
#include "../support/Texts.h"
#include "../model/QueryFixtures.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/query/clsView.h"
#include "startup/QueryViewLists.h"
#include "startup/PasswordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

class MemoryPasswordStore : public PasswordStore {
public:
    std::map<QString, QString> kept;
    bool available = true;
    int writes = 0;

    std::optional<QString> Read(const QString& account) override
    {
        auto it = kept.find(account);
        if (!available || it == kept.end())
            return std::nullopt;
        return it->second;
    }
    bool Write(const QString& account, const QString& password) override
    {
        if (!available)
            return false;
        ++writes;
        kept[account] = password;
        return true;
    }
    void Remove(const QString& account) override { kept.erase(account); }
};

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        PasswordStore::install(&store);
        Settings().gstrProgramDirectory = dir.path();
        GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
        Settings().gstrDatabaseHome = dir.filePath("VANTRELDB");
        Settings().gstrKeyFilePath = Settings().gstrDatabaseHome + "\\vantrel.key";
    }

    QString iniPath() const { return dir.filePath("VANTERM.INI"); }
    void writeIni(const QByteArray& bytes) const { writeIni(dir.path(), bytes); }
    static void writeIni(const QString& program, const QByteArray& bytes)
    {
        QFile f(program + "/VANTERM.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray iniBytes() const { return iniBytes(dir.path()); }
    static QByteArray iniBytes(const QString& program)
    {
        QFile f(program + "/VANTERM.INI");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList iniLines() const
    {
        QStringList lines = Codec::fromCp1252(iniBytes()).split(CRLF);
        return lines;
    }
    // Writes a file for a saved query or view, named after it, so that it can be read back.
    QString touch(const QString& folder, const QString& file) const
    {
        QDir(dir.path()).mkpath(folder);
        const QString path = dir.filePath(folder + u'/' + file);
        const QString name = QFileInfo(file).completeBaseName();
        if (folder == u"Views") {
            clsView view;
            view.Name = name;
            view.SaveToFile(path);
        } else {
            clsQuery query;
            query.Name = name;
            query.SaveToFile(path);
        }
        return path;
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    MemoryPasswordStore store;
    QueryViewLists& lists = QueryViewLists::instance();
};

TEST_F(SettingsFile, NameComesFromTheCommandLineOrTheProgramFolder)
{
    EXPECT_EQ(INIT::VantermIniFilename(), dir.filePath("VANTERM.INI"));
    Settings().gstrCmdIniFile = QStringLiteral("/elsewhere/my settings.ini");
    EXPECT_EQ(INIT::VantermIniFilename(), "/elsewhere/my settings.ini");
}

TEST_F(SettingsFile, MissingFileLeavesTheDefaults)
{
    Settings().gstrUserName = QStringLiteral("kept");
    Settings().gintUpdateInterval = 3;
    Settings().gstrCmdProjectSubdir = QStringLiteral("DEMO");
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrUserName, "kept");
    EXPECT_EQ(Settings().gintUpdateInterval, 10);
    EXPECT_EQ(Settings().gstrFontName, "MS Sans Serif");
    EXPECT_EQ(Settings().gvntFontSize, "8");
    EXPECT_EQ(Settings().gstrShowToolbar, "yes");
    EXPECT_EQ(Settings().gstrProblemSelectedAfterQuery, "last");
    EXPECT_EQ(Settings().glngAttachmentAlertSize, 100);
    EXPECT_EQ(lists.StartupQueryName(), "List All Problems");
    EXPECT_EQ(Settings().gstrConnectionMode, "web-client-server");
    EXPECT_EQ(Settings().glngAttachmentColor, 0x008000);
    EXPECT_EQ(Settings().glngHyperlinkColor, 0xFF0000);
    // The command line still applies.
    EXPECT_EQ(Settings().gstrProjectSubdir, "DEMO");
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(SettingsFile, SingleLineSetsOnlyItsSetting)
{
    for (const QByteArray& file : {QByteArray("user=pat"), QByteArray("user=pat\r\n"), QByteArray("user=pat\r\n\r\n")}) {
        ResetSettings();
        ResetRunState();
        Settings().gstrProgramDirectory = dir.path();
        writeIni(file);
        INIT::ReadVantermIni();
        EXPECT_EQ(Settings().gstrUserName, "pat") << file.constData();
        EXPECT_EQ(Settings().gstrProjectSubdir, "");
        EXPECT_EQ(Settings().gintUpdateInterval, 10);
        EXPECT_EQ(Settings().gstrShowColumnHeaders, "yes");
    }
}

TEST_F(SettingsFile, ValuesAsWritten)
{
    struct Case { const char* line; std::function<QString()> got; const char* want; } cases[] = {
        {"font=Arial;10;", [] { return Settings().gstrFontName + '|' + Settings().gvntFontSize; }, "Arial|10"},
        {"font=Arial", [] { return Settings().gstrFontName + '|' + Settings().gvntFontSize; }, "|"},
        {"problem_list_font=Courier New;9.5;", [] { return Settings().gstrProblemListFontName + '|' + Settings().gvntProblemListFontSize; }, "Courier New|9.5"},
        {"problem_description_font=Tahoma;12;", [] { return Settings().gstrDescriptionFontName + '|' + Settings().gvntDescriptionFontSize; }, "Tahoma|12"},
        {"problem_report_width=9000.5", [] { return QString::number(Settings().glngProblemReportWidth); }, "9000"},
        {"problem_report_width=9001.5", [] { return QString::number(Settings().glngProblemReportWidth); }, "9002"},
        {"problem_report_width=wide", [] { return QString::number(Settings().glngProblemReportWidth); }, "0"},
        {"problem_report_height=", [] { return QString::number(Settings().glngProblemReportHeight); }, "0"},
        {"attachment_alert_size=250kb", [] { return QString::number(Settings().glngAttachmentAlertSize); }, "250"},
        {"update_interval=2.5", [] { return QString::number(Settings().gintUpdateInterval); }, "2"},
        {"update_interval= 15 ", [] { return QString::number(Settings().gintUpdateInterval); }, "15"},
        {"vantrel_asp=host/app/vantrel.asp ", [] { return Settings().gstrServerAddress; }, "host/app/vantrel.asp "},
        {" user = pat=x", [] { return Settings().gstrUserName; }, " pat=x"},
        {"USER=pat", [] { return Settings().gstrUserName; }, ""},
        {"unknown=1", [] { return Settings().gstrUserName; }, ""},
        {"list_view_dimensions=10;20;3000;4000;", [] { return Settings().gstrListViewDimensions; }, "10;20;3000;4000;"},
        {"database_home=/data/cache", [] { return Settings().gstrDatabaseHome + '|' + Settings().gstrKeyFilePath; }, "/data/cache|/data/cache/vantrel.key"},
        {"startup_query=Mine", [&] { return lists.StartupQueryName(); }, "Mine"},
        {"startup_view=Wide\r\nstartup_view=Narrow", [&] { return lists.StartupViewName(); }, "Narrow"},
        {"user=a\r\nuser=b", [] { return Settings().gstrUserName; }, "b"},
    };
    for (const auto& c : cases) {
        ResetSettings();
        ResetRunState();
        Settings().gstrProgramDirectory = dir.path();
        writeIni(QByteArray(c.line) + "\r\n");
        INIT::ReadVantermIni();
        EXPECT_EQ(c.got(), QString::fromLatin1(c.want)) << c.line;
    }
}

TEST_F(SettingsFile, FaultyValuesStopTheReading)
{
    struct Case { const char* text; qint32 error; } cases[] = {
        {"update_interval=often", VbErr::TypeMismatch},
        {"update_interval=", VbErr::TypeMismatch},
        {"update_interval=40000", VbErr::Overflow},
        {"problem_report_width=3000000000", VbErr::Overflow},
        {"filedate=vantrel.key;yesterday;", VbErr::TypeMismatch},
        {"filedate=a.cfg;#2005-01-16 13:45:00#;\r\nfiledate=A.CFG;#2005-01-16 13:45:00#;", VbErr::DuplicateKey},
        {"custom_fields_version=x.cfg;1;\r\ncustom_fields_version=X.cfg;2;", VbErr::DuplicateKey},
    };
    for (const auto& c : cases) {
        writeIni(c.text);
        try {
            INIT::ReadVantermIni();
            ADD_FAILURE() << c.text;
        } catch (const VanError& e) {
            if (c.error != VbErr::TypeMismatch) {
                EXPECT_EQ(e.Number, c.error) << c.text;
            } else {
                EXPECT_NE(e.Number, 0) << c.text;
            }
            EXPECT_TRUE(e.Source.startsWith("Init:ReadVantermIni ")) << e.Source.toStdString();
        }
    }
}

TEST_F(SettingsFile, CommandLineWinsOverTheFile)
{
    writeIni("user=pat\r\nproject=WEB\r\n");
    Settings().gstrCmdUserName = QStringLiteral("kim");
    Settings().gstrCmdProjectSubdir = QStringLiteral("DEMO");
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrUserName, "kim");
    EXPECT_EQ(Settings().gstrProjectSubdir, "DEMO");
}

TEST_F(SettingsFile, BareLineFeedsAreRepairedOnce)
{
    struct Case { const char* file; const char* repaired; } cases[] = {
        {"user=pat\nproject=DEMO\n", "user=pat\r\nproject=DEMO\r\n"},
        {"user=pat\nproject=DEMO", "user=pat\r\nproject=DEMO\r\n"},
        {"user=pat\n\nproject=DEMO\n", "user=pat\r\n\r\nproject=DEMO\r\n"},
        // A mixture keeps every line, also those after the first CR LF.
        {"user=pat\nproject=DEMO\r\nhttp=https://\r\n", "user=pat\r\nproject=DEMO\r\nhttp=https://\r\n"},
    };
    for (const auto& c : cases) {
        ResetSettings();
        ResetRunState();
        Settings().gstrProgramDirectory = dir.path();
        prompt.asked.clear();
        writeIni(c.file);
        INIT::ReadVantermIni();
        EXPECT_EQ(iniBytes(), QByteArray(c.repaired)) << c.file;
        EXPECT_EQ(Settings().gstrUserName, "pat");
        EXPECT_EQ(Settings().gstrProjectSubdir, "DEMO");
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(7303));
    }
    EXPECT_EQ(Settings().gstrHttp, "https://");
}

TEST_F(SettingsFile, RepairWritesEveryPieceAsALine)
{
    INIT::RepairIniFile(iniPath(), "a\n\nb\nc");
    EXPECT_EQ(iniBytes(), "a\r\n\r\nb\r\nc\r\n");
    INIT::RepairIniFile(iniPath(), "a\n");
    EXPECT_EQ(iniBytes(), "a\r\n");
    EXPECT_NE(errorOf([&] { INIT::RepairIniFile(dir.filePath("missing/dir/x.ini"), "a\n"); }), 0);
}

TEST_F(SettingsFile, WrittenInTheFixedOrder)
{
    ProgramSettings& g = Settings();
    g.gstrUserName = "pat";
    g.gstrProjectSubdir = "DEMO";
    g.gstrTextDirectory = "/home/pat/texts";
    g.gstrFontName = "Arial";
    g.gvntFontSize = "10";
    g.gstrListViewDimensions = "1;2;3;4;";
    g.glngProblemReportWidth = 9000;
    g.glngProblemReportHeight = 7000;
    g.gstrWorkRemainingUserList = "a;b;";
    g.gstrServerAddress = "host/vantrel.asp";
    g.gstrLoginName = "pat";
    g.gstrPassword = "s3cret";
    g.gintUpdateInterval = 5;
    g.gstrUpdateOption = "ActiveProject";
    g.glngAttachmentAlertSize = 250;
    g.gstrLoginRequired = "yes";
    g.gstrRememberPassword = "no";
    g.gstrHttp = "https://";
    auto date = std::make_shared<clsDbFileDate>();
    date->DbFilename = "DEMO\\DEMO.cfg";
    date->FileDate = DateTime::ConvertUniversalDate("#2005-01-16 13:45:00#");
    g.gcolDbFileDates.Add(date, QStringLiteral("demo\\demo.cfg"));
    INIT::SetCustomFieldsVersion("DEMO\\DEMO.cfg", 3);
    lists.StartupQueryName() = "Mine";
    auto q = std::make_shared<clsQuery>();
    q->Name = "Mine";
    q->Pathname = "/prog/Queries/Mine.qxq";
    lists.SavedQueries().Add(q, q->Name);
    lists.StartupViewName() = "Wide";

    INIT::WriteSettings();
    EXPECT_EQ(iniLines(), (QStringList{
        "user=pat", "project=DEMO", "text_directory=/home/pat/texts", "font=Arial;10;",
        "problem_list_font=MS Sans Serif;8;", "problem_description_font=MS Sans Serif;8;",
        "show_column_headers=yes", "show_toolbar=yes", "problem_selected_after_query=last",
        "list_view_dimensions=1;2;3;4;", "problem_report_width=9000", "problem_report_height=7000",
        "work_remaining_user_list=a;b;", "vantrel_asp=host/vantrel.asp", "login_name=pat",
        "update_interval=5", "update_option=ActiveProject", "attachment_alert_size=250", "login_required=yes",
        "http=https://", "filedate=DEMO\\DEMO.cfg;#2005-01-16 13:45:00#;", "custom_fields_version=DEMO\\DEMO.cfg;3;",
        "startup_query=Mine", "queryfile=/prog/Queries/Mine.qxq", "startup_view=Wide", "", ""}));
    EXPECT_TRUE(iniBytes().endsWith("startup_view=Wide\r\n\r\n"));
    EXPECT_TRUE(store.kept.empty());

    // With a start-up view object the view is named twice; the start-up query
    // object's name wins over the name setting.
    VIEW().gobjStartupView = std::make_shared<clsView>();
    VIEW().gobjStartupView->Name = QStringLiteral("Wide");
    auto all = std::make_shared<clsQuery>();
    all->Name = "List All Problems";
    QRY().gobjStartupQuery = all;
    INIT::WriteSettings();
    const QStringList lines = iniLines();
    EXPECT_EQ(lines.count("startup_view=Wide"), 2);
    EXPECT_TRUE(lines.contains("startup_query=List All Problems"));
}

TEST_F(SettingsFile, WriteAndReadBackGiveTheSameSettings)
{
    const QString queryPath = touch("Queries", "Mine.qxq");
    const QString otherQuery = touch("Queries", "Old bugs.qxq");
    const QString viewPath = touch("Views", "Wide.qxv");
    writeIni(QStringLiteral("user=pat\r\nproject=DEMO\r\nfont=Arial;10;\r\nproblem_report_width=9000\r\n"
                            "vantrel_asp=host/vantrel.asp\r\nlogin_name=pat\r\nupdate_interval=7\r\nupdate_option=OpenProjects\r\n"
                            "attachment_alert_size=20\r\nlogin_required=yes\r\nhttp=http://\r\n"
                            "filedate=vantrel.key;#2005-01-16 13:45:00#;\r\nfiledate=DEMO\\DEMO.cfg;#2006-02-01 08:00:05#;\r\n"
                            "custom_fields_version=DEMO\\DEMO.cfg;4;\r\ncustom_fields_version=web\\web.cfg;x;\r\n"
                            "startup_query=Mine\r\nqueryfile=%1\r\nqueryfile=%2\r\nstartup_view=Wide\r\nviewfile=%3\r\n\r\n")
                 .arg(queryPath, otherQuery, viewPath).toUtf8());
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gcolDbFileDates.Count(), 2);
    EXPECT_EQ(Settings().gcolDbFileDates.Item("VANTREL.KEY")->DbFilename, "vantrel.key");
    EXPECT_EQ(lists.SavedQueries().Count(), 2);
    EXPECT_EQ(lists.SavedViewPathnames(), QStringList{viewPath});

    INIT::WriteSettings();
    const QByteArray written = iniBytes();
    ResetSettings();
    ResetRunState();
    Settings().gstrProgramDirectory = dir.path();
    INIT::ReadVantermIni();
    INIT::WriteSettings();
    EXPECT_EQ(iniBytes(), written);
    EXPECT_EQ(Settings().gstrUserName, "pat");
    EXPECT_EQ(Settings().gintUpdateInterval, 7);
    EXPECT_EQ(INIT::GetCustomFieldsVersion("demo\\demo.cfg"), 4);
    EXPECT_EQ(Settings().gcolCustomFieldsVersions.Item("DEMO\\DEMO.CFG")->DbFilename, "demo\\demo.cfg");
}

TEST_F(SettingsFile, UnreadableSavedFilesAreLeftOut)
{
    const QString queryPath = touch("Queries", "Mine.qxq");
    writeIni(QStringLiteral("queryfile=%1\r\nqueryfile=%2\r\nviewfile=%3\r\n")
                 .arg(dir.filePath("Queries/Gone.qxq"), queryPath, dir.filePath("Views/Gone.qxv")).toUtf8());
    INIT::ReadVantermIni();
    ASSERT_EQ(lists.SavedQueries().Count(), 1);
    EXPECT_EQ(lists.SavedQueries().Item(1)->Name, "Mine");
    EXPECT_TRUE(lists.SavedViewPathnames().isEmpty());

    // A file listed twice is read once.
    writeIni(QStringLiteral("queryfile=%1\r\nqueryfile=%1\r\n").arg(queryPath).toUtf8());
    EXPECT_EQ(errorOf([] { INIT::ReadVantermIni(); }), 0);
    EXPECT_EQ(lists.SavedQueries().Count(), 1);
}

// What the program wrote into its settings file and its query files starts it
// again, with every query it listed: no two listed queries share a file, a
// file listed twice is read once, and a second query of one name is kept
// under a name of its own.
TEST_F(SettingsFile, AFileTheProgramWroteStartsItAgain)
{
    const auto saved = [this](const char* fileName, const char* name, const char* value) {
        QDir(dir.path()).mkpath("Queries");
        clsQuery q;
        q.Name = name;
        q.Condition = "B";
        fixtures::addRule(q, "B", "Title", "equals", value);
        q.SaveToFile(dir.filePath(QStringLiteral("Queries/") + QLatin1String(fileName)));
        return dir.filePath(QStringLiteral("Queries/") + QLatin1String(fileName));
    };
    struct Case {
        const char* what;
        std::function<void()> setUp; // writes the settings file and what it lists
        QStringList names;           // the saved queries after the first start
        int messages;                // shown at the first start
    };
    const Case cases[] = {
        {"old blocks whose names give one file name", [&] {
             writeIni("query=a/b\r\npriority=2\r\nendquery\r\nquery=a_b\r\norigby=pat\r\nendquery\r\n");
         }, {"a/b", "a_b"}, 0},
        {"an old block before the file of its name", [&] {
             const QString path = saved("Old.qxq", "Old", "mine");
             writeIni("query=Old\r\npriority=2\r\nendquery\r\nqueryfile=" + path.toUtf8() + "\r\n");
         }, {"Old", "Old(1)"}, 1},
        {"one file listed twice", [&] {
             const QString path = saved("Mine.qxq", "Mine", "x");
             writeIni("queryfile=" + path.toUtf8() + "\r\nqueryfile=" + path.toUtf8() + "\r\n");
         }, {"Mine"}, 0},
        {"two files whose names differ in letter case only", [&] {
             const QString first = saved("Mine.qxq", "Mine", "x");
             const QString second = saved("mine.qxq", "Other", "y");
             writeIni("queryfile=" + first.toUtf8() + "\r\nqueryfile=" + second.toUtf8() + "\r\n");
         }, {"Mine", "Other"}, 0},
        {"two files of one name", [&] {
             const QString first = saved("Mine.qxq", "Mine", "x");
             const QString second = saved("Copy.qxq", "mine", "y");
             writeIni("queryfile=" + first.toUtf8() + "\r\nqueryfile=" + second.toUtf8() + "\r\n");
         }, {"Mine", "mine(1)"}, 1},
        {"a rename the query file could not hold", [&] {
             const auto q1 = std::make_shared<clsQuery>();
             q1->Name = "Q1";
             Query::AddToQueryList(q1);
             const auto q2 = std::make_shared<clsQuery>();
             q2->Name = "Q2";
             fixtures::addRule(*q2, "B", "Title", "contains", "a]b");
             Query::ReplaceQuery("Q1", q2);
             const auto fresh = std::make_shared<clsQuery>();
             fresh->Name = "Q2";
             Query::AddToQueryList(fresh);
             INIT::WriteSettings();
         }, {"Q1", "Q2"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.filePath("Queries")).removeRecursively();
        QFile::remove(iniPath());
        ResetSettings();
        ResetRunState();
        Settings().gstrProgramDirectory = dir.path();
        INIT::ReadVantermIni();
        c.setUp();
        const auto rulesOf = [&] {
            QStringList out;
            for (const auto& q : lists.SavedQueries()) {
                QStringList rules;
                for (const auto& r : q->Rules)
                    rules << r->Letter + r->FieldName + r->FieldValue;
                out << q->Name + u':' + rules.join(u',');
            }
            return out;
        };

        prompt.asked.clear();
        ASSERT_EQ(errorOf([] { INIT::ReadVantermIni(); }), 0);
        QStringList names;
        QSet<QString> files;
        for (const auto& q : lists.SavedQueries()) {
            names << q->Name;
            files << QFileInfo(q->Pathname).absoluteFilePath();
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(files.size(), names.size());
        EXPECT_EQ(prompt.asked.size(), c.messages);
        for (const auto& asked : prompt.asked)
            EXPECT_EQ(asked.title, Local::ResolveLocString(7306));
        const QStringList read = rulesOf();
        INIT::WriteSettings();
        const QByteArray written = iniBytes();

        // The next start reads what this one wrote, the same queries, silently.
        prompt.asked.clear();
        ResetSettings();
        ResetRunState();
        Settings().gstrProgramDirectory = dir.path();
        ASSERT_EQ(errorOf([] { INIT::ReadVantermIni(); }), 0);
        EXPECT_EQ(rulesOf(), read);
        EXPECT_TRUE(prompt.asked.isEmpty());
        INIT::WriteSettings();
        EXPECT_EQ(iniBytes(), written);
    }
}

// The settings file keeps its code page; a program folder with letters it
// lacks is written with "?" for them, and the saved queries and views in the
// program's own folders still read back.
TEST_F(SettingsFile, SavedFilesBelowAProgramFolderOutsideTheCodePage)
{
    const QString program = dir.filePath(QStringLiteral("p-\u0416x"));
    ASSERT_TRUE(QDir().mkpath(program));
    Settings().gstrProgramDirectory = program;
    // A file of that name elsewhere is not the program's.
    QDir(dir.path()).mkpath("p-?x/Queries");
    INIT::ReadVantermIni();
    View::MakeDefaultView();
    auto mine = std::make_shared<clsQuery>();
    mine->Name = "Mine";
    mine->View = "Wide";
    Query::AddToQueryList(mine);
    auto wide = VIEW().gobjDefaultView->Copy();
    wide->Name = "Wide";
    View::AddToViewList(wide);
    lists.StartupViewName() = "Wide";
    INIT::WriteSettings();
    const QByteArray written = iniBytes(program);
    EXPECT_TRUE(written.contains("queryfile=" + dir.filePath("p-?x/Queries/Mine.qxq").toLatin1() + "\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("viewfile=" + dir.filePath("p-?x/Views/Wide.qxv").toLatin1() + "\r\n")) << written.toStdString();

    ResetSettings();
    ResetRunState();
    ResetQueryState();
    ResetViewState();
    Settings().gstrProgramDirectory = program;
    prompt.asked.clear();
    INIT::ReadVantermIni();
    EXPECT_TRUE(prompt.asked.isEmpty());
    ASSERT_EQ(lists.SavedQueries().Count(), 1);
    EXPECT_EQ(lists.SavedQueries().Item(1)->Pathname, program + "/Queries/Mine.qxq");
    EXPECT_EQ(lists.SavedViewPathnames(), QStringList{program + "/Views/Wide.qxv"});
    INIT::WriteSettings();
    EXPECT_EQ(iniBytes(program), written);

    // Only the program's own folders are read so; another path is read as written.
    QFile::remove(program + "/Queries/Mine.qxq");
    writeIni(program, "queryfile=" + dir.filePath("p-?x/Other/Mine.qxq").toLatin1() + "\r\n");
    prompt.asked.clear();
    INIT::ReadVantermIni();
    EXPECT_EQ(lists.SavedQueries().Count(), 0);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.startsWith(dir.filePath("p-?x/Other/Mine.qxq"))) << prompt.asked[0].text;
}

TEST_F(SettingsFile, CustomFieldsVersions)
{
    EXPECT_EQ(INIT::GetCustomFieldsVersion("DEMO\\DEMO.cfg"), 0);
    INIT::SetCustomFieldsVersion("DEMO\\DEMO.cfg", 3);
    EXPECT_EQ(INIT::GetCustomFieldsVersion("demo\\demo.CFG"), 3);
    INIT::SetCustomFieldsVersion("demo\\DEMO.cfg", 4);
    EXPECT_EQ(Settings().gcolCustomFieldsVersions.Count(), 1);
    EXPECT_EQ(INIT::GetCustomFieldsVersion("DEMO\\DEMO.cfg"), 4);
    EXPECT_EQ(Settings().gcolCustomFieldsVersions.Item(1)->DbFilename, "demo\\DEMO.cfg");

    writeIni("custom_fields_version=A\\A.cfg;x;\r\ncustom_fields_version=B\\B.cfg;;\r\ncustom_fields_version=C\\C.cfg;2.5;\r\n");
    INIT::ReadVantermIni();
    EXPECT_EQ(INIT::GetCustomFieldsVersion("a\\a.cfg"), 0);
    EXPECT_EQ(INIT::GetCustomFieldsVersion("b\\b.cfg"), 0);
    EXPECT_EQ(INIT::GetCustomFieldsVersion("c\\c.cfg"), 2);
}

// A cache folder named with a line break would be written back on the first
// line, which the next start takes for one of bare line feeds and splits:
// this start refuses it, naming it and the settings file.
TEST_F(SettingsFile, ACacheFolderWithALineBreakIsRefused)
{
    const QString cache = dir.filePath("cache\nfolder");
    writeIni("user=pat\r\ndatabase_home=" + cache.toLatin1() + "\r\n");
    try {
        INIT::ReadVantermIni();
        FAIL() << "read";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::BadFileNameOrNumber);
        EXPECT_EQ(e.Description, text(10421, {"$IniFile", QDir::toNativeSeparators(iniPath()), "$Folder",
                                              QDir::toNativeSeparators(cache)}));
        EXPECT_TRUE(e.Source.startsWith("Init:ReadVantermIni ")) << e.Source.toStdString();
    }
}

// The date and version records are written as "name;value;" lines: a name
// such a line cannot carry back gets no record, whichever way it came, and
// whatever is written reads back.
TEST_F(SettingsFile, NamesNoLineCanHoldGetNoRecord)
{
    const double date = DateTime::ConvertUniversalDate(QStringLiteral("#2005-01-16 13:45:00#"));
    const struct {
        const char* what;
        QString name;
        bool held;
    } cases[] = {
        {"a plain name", QStringLiteral("Weekly.rpt"), true},
        {"a letter of the code page", QStringLiteral("Caf\u00e9.rpt"), true},
        {"a project's file", QStringLiteral("DEMO\\DEMO.cfg"), true},
        {"a semicolon", QStringLiteral("Semi;colon.rpt"), false},
        {"a CR", QStringLiteral("two\rlines.rpt"), false},
        {"an LF", QStringLiteral("two\nlines.rpt"), false},
        {"a letter the code page lacks", QStringLiteral("\u0416.rpt"), false},
        {"another one, written alike", QStringLiteral("\u0417.rpt"), false},
        {"an accent given apart", QStringLiteral("Cafe\u0301.rpt"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(INIT::HoldsFileName(c.name), c.held);
        ClientSubs::SetDbFileDate(c.name, date);
        INIT::SetCustomFieldsVersion(c.name.toLower(), 3);
        EXPECT_EQ(ClientSubs::GetDbFileDate(c.name), c.held ? date : 0.0);
        EXPECT_EQ(INIT::GetCustomFieldsVersion(c.name.toLower()), c.held ? 3 : 0);
    }
    // Records an older run left in memory are not written either.
    auto record = std::make_shared<clsDbFileDate>();
    record->DbFilename = QStringLiteral("old;one.rpt");
    record->FileDate = date;
    Settings().gcolDbFileDates.Add(record, record->DbFilename);
    auto version = std::make_shared<clsCustomFieldsVersion>();
    version->DbFilename = QStringLiteral("a;b\\a;b.cfg");
    version->Version = QStringLiteral("3");
    Settings().gcolCustomFieldsVersions.Add(version, version->DbFilename);

    INIT::WriteSettings();
    ResetSettings();
    Settings().gstrProgramDirectory = dir.path();
    ASSERT_NO_THROW(INIT::ReadVantermIni()) << iniBytes().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClientSubs::GetDbFileDate(c.name), c.held ? date : 0.0);
        EXPECT_EQ(INIT::GetCustomFieldsVersion(c.name.toLower()), c.held ? 3 : 0);
    }
    EXPECT_EQ(Settings().gcolDbFileDates.Count(), 3);
    EXPECT_EQ(Settings().gcolCustomFieldsVersions.Count(), 3);
}

TEST_F(SettingsFile, PasswordNeverGoesIntoTheFile)
{
    ProgramSettings& g = Settings();
    g.gstrLoginName = "pat";
    g.gstrServerAddress = "host/vantrel.asp";
    g.gstrPassword = "s3cret";
    g.gstrRememberPassword = "yes";
    INIT::WriteSettings();
    EXPECT_FALSE(iniBytes().contains("s3cret"));
    EXPECT_TRUE(iniLines().filter(QRegularExpression("^password")).isEmpty());
    EXPECT_TRUE(iniLines().contains("remember_password=yes"));
    EXPECT_EQ(store.kept.at("pat@host/vantrel.asp"), "s3cret");

    // Writing again stores nothing new; reading brings the password back.
    INIT::WriteSettings();
    EXPECT_EQ(store.writes, 1);
    ResetSettings();
    ResetRunState();
    INIT::ResetIniState();
    Settings().gstrProgramDirectory = dir.path();
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrPassword, "s3cret");

    // Not remembered any more: the store forgets it and the file names neither key.
    Settings().gstrRememberPassword = "no";
    INIT::WriteSettings();
    EXPECT_TRUE(store.kept.empty());
    EXPECT_FALSE(iniBytes().contains("password"));
}

TEST_F(SettingsFile, ALoginInTheServerAddressIsNeverWritten)
{
    struct Case {
        const char* address;
        const char* kept;
    };
    const Case cases[] = {
        {"pat:s3cret@host/vantrel.asp", "host/vantrel.asp"},
        {"pat:s3cret@host:8080/app/vantrel.asp", "host:8080/app/vantrel.asp"},
        {"pat:s3c@ret@host/vantrel.asp", "host/vantrel.asp"},
        {"pat:s3cret@host", "host"},
        {"host/app@s3cret/vantrel.asp", "host/app@s3cret/vantrel.asp"}, // in the path it is no login
        {"host/vantrel.asp", "host/vantrel.asp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ResetSettings();
        ResetRunState();
        INIT::ResetIniState();
        Settings().gstrProgramDirectory = dir.path();
        Settings().gstrLoginName = "pat";
        Settings().gstrServerAddress = c.address;
        Settings().gstrPassword = "pw";
        Settings().gstrRememberPassword = "yes";
        INIT::WriteSettings();
        EXPECT_TRUE(iniLines().contains(QStringLiteral("vantrel_asp=") + c.kept));
        if (!QByteArray(c.kept).contains("s3cret")) {
            EXPECT_FALSE(iniBytes().contains("s3cret"));
        }
        for (const auto& [account, password] : store.kept)
            EXPECT_EQ(account, QStringLiteral("pat@") + c.kept);
        store.kept.clear();
    }
    // An address read from an older file loses its login at once.
    writeIni("vantrel_asp=pat:s3cret@host/vantrel.asp\r\n");
    ResetSettings();
    ResetRunState();
    INIT::ResetIniState();
    Settings().gstrProgramDirectory = dir.path();
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrServerAddress, "host/vantrel.asp");
}

TEST_F(SettingsFile, LegacyPasswordLineIsMovedToTheStore)
{
    writeIni("login_name=pat\r\npassword=old secret\r\nvantrel_asp=host/vantrel.asp\r\nremember_password=yes\r\n");
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrPassword, "old secret");
    EXPECT_EQ(store.kept.at("pat@host/vantrel.asp"), "old secret");
    INIT::WriteSettings();
    EXPECT_FALSE(iniBytes().contains("old secret"));

    // Not to be remembered: used for this run, kept nowhere.
    store.kept.clear();
    writeIni("login_name=pat\r\npassword=old secret\r\n");
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrPassword, "old secret");
    INIT::WriteSettings();
    EXPECT_TRUE(store.kept.empty());
    EXPECT_FALSE(iniBytes().contains("old secret"));
}

// Without a store the password is not remembered, and neither is the wish
// to remember it: the user is told once that the box was cleared, and the
// next start neither ticks it nor tells again. The password serves this run.
TEST_F(SettingsFile, WithoutAStoreThePasswordIsNotRemembered)
{
    store.available = false;
    Settings().gstrLoginName = "pat";
    Settings().gstrPassword = "s3cret";
    Settings().gstrRememberPassword = "yes";
    EXPECT_NO_THROW(INIT::WriteSettings());
    EXPECT_NO_THROW(INIT::WriteSettings());
    EXPECT_FALSE(iniBytes().contains("s3cret"));
    EXPECT_FALSE(iniLines().contains("remember_password=yes"));
    EXPECT_EQ(Settings().gstrRememberPassword, "no");
    EXPECT_EQ(Settings().gstrPassword, "s3cret");
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, text(10030));
    EXPECT_EQ(prompt.asked[0].icon, int(Vb::vbExclamation));
    ResetSettings();
    ResetRunState();
    Settings().gstrProgramDirectory = dir.path();
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrPassword, "");
    EXPECT_NE(Settings().gstrRememberPassword, "yes");
    INIT::WriteSettings();
    EXPECT_EQ(prompt.asked.size(), 1);

    // A password an older client wrote in the clear, with the box ticked.
    writeIni("login_name=pat\r\npassword=old secret\r\nvantrel_asp=host/vantrel.asp\r\nremember_password=yes\r\n");
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrPassword, "old secret");
    EXPECT_EQ(Settings().gstrRememberPassword, "no");
    EXPECT_EQ(prompt.asked.size(), 2);
    INIT::WriteSettings();
    EXPECT_FALSE(iniBytes().contains("old secret"));
    EXPECT_FALSE(iniLines().contains("remember_password=yes"));
}

TEST_F(SettingsFile, FailedWriteKeepsTheOldFile)
{
    writeIni("user=pat\r\n");
    Settings().gstrCmdIniFile = dir.filePath("no such folder/VANTERM.INI");
    try {
        INIT::WriteSettings();
        ADD_FAILURE();
    } catch (const VanError& e) {
        EXPECT_TRUE(e.Source.startsWith("Init:WriteVanterm ")) << e.Source.toStdString();
    }
    // A read-only folder: the write fails and the file stays as it was.
    Settings().gstrCmdIniFile.clear();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool refused = errorOf([] { INIT::WriteSettings(); }) != 0;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (refused) {
        EXPECT_EQ(iniBytes(), "user=pat\r\n");
    }
}

TEST_F(SettingsFile, DatabaseHomeSurvivesAWrite)
{
    writeIni("database_home=/srv/cache\r\nuser=pat\r\n");
    INIT::ReadVantermIni();
    INIT::WriteSettings();
    EXPECT_EQ(iniLines().first(), "database_home=/srv/cache");
    ResetSettings();
    ResetRunState();
    Settings().gstrProgramDirectory = dir.path();
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrDatabaseHome, "/srv/cache");
}

TEST_F(SettingsFile, OldQueryBlocksBecomeQueryFiles)
{
    const QString existing = touch("Queries", "Old.qxq");
    const QByteArray file = "user=pat\r\nqueryfile=" + existing.toUtf8() + "\r\n"
                            "query=Old\r\nstatus=11000000\r\nstartup\r\nendquery\r\n"
                            "query=Empty\r\nendquery\r\n"
                            "query=Second\r\npriority=2\r\nendquery\r\n"
                            "project=DEMO\r\n";
    writeIni(file);
    INIT::ReadVantermIni();
    EXPECT_EQ(Settings().gstrUserName, "pat");
    EXPECT_EQ(Settings().gstrProjectSubdir, "DEMO");
    for (const char* written : {"Old(1)", "Empty", "Second"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Queries/%1.qxq").arg(QLatin1String(written))))) << written;
    // The start-up name still names the query that existed; "Empty" has no rules.
    QStringList names;
    for (const auto& q : lists.SavedQueries())
        names.append(q->Name);
    EXPECT_EQ(names, (QStringList{"Old", "Old(1)", "Second"}));

    // The dated copy keeps the blocks; the next write has queryfile lines only.
    const QString today = DateTime::DateString(DateTime::Today());
    QFile copy(dir.filePath("VANTREL" + today.left(7) + today.right(2) + ".INI"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    EXPECT_EQ(copy.readAll(), file);
    INIT::WriteSettings();
    EXPECT_TRUE(iniLines().filter(QRegularExpression("^query=")).isEmpty());
    EXPECT_FALSE(iniBytes().contains("endquery"));
    EXPECT_EQ(iniLines().filter("queryfile=").size(), 3);
}

// A settings file may hold a password, and the dated copy of an older one
// keeps it as it was: whatever the umask, and whoever could read the file
// before, both are their owner's alone, as is a file the reader repaired.
TEST_F(SettingsFile, SettingsFilesAreTheirOwnersAlone)
{
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    const QString today = DateTime::DateString(DateTime::Today());
    const QString copy = dir.filePath("VANTREL" + today.left(7) + today.right(2) + ".INI");
    const QByteArray older = "user=pat\r\npassword=PlainPW1\r\nquery=Old\r\nstatus=11000000\r\nendquery\r\n";
    const auto read = [&](const QByteArray& bytes) {
        ResetSettings();
        ResetRunState();
        INIT::ResetIniState();
        Settings().gstrProgramDirectory = dir.path();
        writeIni(bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0644), 0);
        INIT::ReadVantermIni();
    };
    for (const mode_t mask : {mode_t(0), mode_t(022)}) {
        SCOPED_TRACE(mask);
        struct RestoreMask {
            mode_t previous;
            ~RestoreMask() { ::umask(previous); }
        } restore{::umask(mask)};
        QFile::remove(iniPath());
        QFile::remove(copy);
        INIT::WriteSettings();
        EXPECT_EQ(mode(iniPath()), 0600u) << "a new file";

        read(older);
        EXPECT_EQ(mode(copy), 0600u);
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), older);
        INIT::WriteSettings();
        EXPECT_EQ(mode(iniPath()), 0600u) << "a file others could read";
        EXPECT_FALSE(iniBytes().contains("PlainPW1"));
        // Written over, not read: nothing of it is taken.
        ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0666), 0);
        INIT::WriteSettings();
        EXPECT_EQ(mode(iniPath()), 0600u) << "a file others could write";

        read("user=pat\npassword=PlainPW1\n");
        EXPECT_EQ(mode(iniPath()), 0600u) << "a repaired file";
    }
}

// A start folder a team shares through its setgid group (group members may
// read, not write), and the umask of an account with a group of its own,
// 002: what the program makes there for the user (the folders of the saved
// queries and views, their files, the settings file and its dated copy) is
// the user's alone all the same, not the group's to change.
TEST_F(SettingsFile, WhatTheProgramMakesForTheUserIsTheUsersAloneInASharedGroupsFolder)
{
    struct RestoreMask {
        mode_t previous;
        ~RestoreMask() { ::umask(previous); }
    } restore{::umask(002)};
    // nogroup, which other accounts have, as the team; the user's own where
    // only root could give another.
    const gid_t team = ::geteuid() == 0 ? gid_t(65534) : gid_t(-1);
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), uid_t(-1), team), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02755), 0);
    writeIni("user=pat\r\nquery=Mine\r\nstatus=11000000\r\nendquery\r\n");
    // One the group could write would not be read: the user's, the team reads it.
    ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0644), 0);
    INIT::ReadVantermIni();
    ASSERT_TRUE(View::AddToViewList(std::make_shared<clsView>([] {
        clsView v;
        v.Name = QStringLiteral("Narrow");
        return v;
    }())));
    VIEW().gobjLastUsedView = std::make_shared<clsView>();
    View::SaveLastUsedView();
    auto second = std::make_shared<clsQuery>();
    second->Name = QStringLiteral("Second");
    second->View = Local::ResolveLocString(4808);
    ASSERT_TRUE(Query::AddToQueryList(second));
    INIT::WriteSettings();

    const QString today = DateTime::DateString(DateTime::Today());
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0777u;
    };
    for (const QString& folder : {QStringLiteral("Queries"), QStringLiteral("Views")})
        EXPECT_EQ(modeOf(dir.filePath(folder)), 0700u) << folder.toStdString();
    for (const QString& file : {QStringLiteral("Queries/Mine.qxq"), QStringLiteral("Queries/Second.qxq"),
                                QStringLiteral("Views/Narrow.qxv"), QStringLiteral("Views/Current View.qxv"),
                                QStringLiteral("VANTERM.INI"), QString("VANTREL" + today.left(7) + today.right(2) + ".INI")})
        EXPECT_EQ(modeOf(dir.filePath(file)) & 077, 0u) << file.toStdString();
}

// Saved query and view files named by the settings file are the user's own
// settings: one another user could have written (the user's own that others
// may write, in the program's own folders too; another user's; one in a
// team's folder) is not read, the user told which file, what others could
// change and to look at it before making it the user's alone: its mode
// stays as it is, and its line stays in the settings file written
// afterwards, so it is back once the cause is mended. A link of the user's
// is read as what it leads to when no other user can change anything on
// its way. Another user's file and group can be given only by root, as CI
// runs the tests.
TEST_F(SettingsFile, SavedFilesOthersCouldChangeAreLeftOutAsTheyAre)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner; // 0: the user's
        gid_t group; // -1: the user's own
        const char* place; // "own": in Queries or Views; "link": a link there to the file in "mine"; "team": named by path in "team"
        mode_t read;       // the mode it has after it is read; 0: refused
        qint32 refusal = 0; // the text naming it
        mode_t folderMode = 0700; // of "mine" or "team"
        gid_t folderGroup = gid_t(-1);
    } cases[] = {
        {"the user's, a shared group may write", 0664, 0, 65534, "own", 0, 10920},
        {"the user's, all may write", 0666, 0, gid_t(-1), "own", 0, 10920},
        {"another user's", 0644, 65534, gid_t(-1), "own", 0, 10920},
        {"another user's, all may write", 0666, 65534, gid_t(-1), "own", 0, 10920},
        {"a link to a file of the user's", 0640, 0, gid_t(-1), "link", 0640},
        {"a link to a file in a folder all may write", 0600, 0, gid_t(-1), "link", 0, 10922, 0777},
        {"named by path, the user's in a team's folder", 0664, 0, 65534, "team", 0, 10921, 02775, 65534},
        {"named by path, another member's in a team's folder", 0644, 65534, 65534, "team", 0, 10921, 02775, 65534},
        {"named by path, the user's a team may write", 0664, 0, 65534, "team", 0, 10920, 02755, 65534},
        {"named by path, the user's others may read", 0644, 0, gid_t(-1), "team", 0644, 0, 0755},
    };
    for (const QString& folder : {QStringLiteral("Queries"), QStringLiteral("Views")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(folder.toStdString() + ": " + c.name);
            if ((c.owner || c.group != gid_t(-1) || c.folderGroup != gid_t(-1)) && !root)
                continue;
            prompt.asked.clear();
            INIT::ResetIniState();
            QDir(dir.filePath(folder)).removeRecursively();
            const bool views = folder == u"Views";
            const QString fileName = views ? "Mine.qxv" : "Mine.qxq";
            QString listed = dir.filePath(folder + "/" + fileName);
            QString made = touch(folder, fileName);
            const QByteArray place(c.place);
            if (place != "own") {
                const QString other = dir.filePath(place == "team" ? "team" : "mine");
                QDir(other).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(other));
                made = other + "/" + fileName;
                ASSERT_TRUE(QFile::rename(listed, made));
                if (place == "link") {
                    ASSERT_TRUE(QFile::link(made, listed));
                } else {
                    listed = made;
                }
                ASSERT_EQ(::chown(QFile::encodeName(other).constData(), uid_t(-1), c.folderGroup), 0);
                ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), c.folderMode), 0);
            }
            ASSERT_EQ(::chown(QFile::encodeName(made).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), c.mode), 0);
            const QByteArray line = (views ? "viewfile=" : "queryfile=") + listed.toUtf8();
            writeIni(line + "\r\n");
            INIT::ReadVantermIni();
            const qint32 count = views ? qint32(lists.SavedViewPathnames().size()) : lists.SavedQueries().Count();
            EXPECT_EQ(count, c.read ? 1 : 0);
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.read ? c.read : c.mode);
            if (c.read) {
                EXPECT_TRUE(prompt.asked.isEmpty());
            } else {
                const QString named = QDir::toNativeSeparators(listed);
                const QStringList pairs = c.refusal == 10921 ? QStringList{"$File", named, "$Above",
                                                                           QDir::toNativeSeparators(QFileInfo(listed).path())}
                                          : c.refusal == 10922 ? QStringList{"$File", named, "$Link", named}
                                                               : QStringList{"$File", named};
                ASSERT_EQ(prompt.asked.size(), 1);
                EXPECT_TRUE(prompt.asked[0].text.startsWith(listed)) << prompt.asked[0].text.toStdString();
                EXPECT_TRUE(prompt.asked[0].text.contains(text(c.refusal, pairs))) << prompt.asked[0].text.toStdString();
            }
            INIT::WriteSettings();
            EXPECT_TRUE(iniLines().contains(QString::fromUtf8(line))) << iniBytes().toStdString();
        }
    }
}

// A query or view file that cannot be read keeps its line too, and once the
// cause is gone the query is back; only a file whose name is gone from a
// folder that is there is let go.
TEST_F(SettingsFile, AFileNotReadKeepsItsLineUntilItIsGone)
{
    const QString query = touch("Queries", "Mine.qxq");
    const QString absent = dir.filePath("unmounted/Other.qxq");
    const QString gone = dir.filePath("Queries/Gone.qxq");
    QFile::remove(dir.filePath("Queries/Kept.qxq"));
    ASSERT_TRUE(QFile::link("Mine.qxq", dir.filePath("Queries/Kept.qxq")));
    ASSERT_TRUE(QFile::rename(query, dir.filePath("Queries/Moved.qxq")));
    writeIni(("queryfile=" + dir.filePath("Queries/Kept.qxq") + "\r\nqueryfile=" + absent + "\r\nqueryfile=" + gone +
              "\r\n").toUtf8());
    INIT::ReadVantermIni();
    EXPECT_EQ(lists.SavedQueries().Count(), 0);
    INIT::WriteSettings();
    EXPECT_TRUE(iniLines().contains("queryfile=" + dir.filePath("Queries/Kept.qxq")));
    EXPECT_TRUE(iniLines().contains("queryfile=" + absent));
    EXPECT_FALSE(iniBytes().contains("Gone.qxq"));

    ASSERT_TRUE(QFile::rename(dir.filePath("Queries/Moved.qxq"), query));
    INIT::ResetIniState();
    prompt.asked.clear();
    INIT::ReadVantermIni();
    ASSERT_EQ(lists.SavedQueries().Count(), 1);
    EXPECT_EQ(lists.SavedQueries().Item(1)->Name, "Mine");
    INIT::WriteSettings();
    EXPECT_EQ(iniLines().filter("queryfile=").size(), 2);
}

// A query or view file that is not read (here the user's link to a file in
// a folder all may write) keeps its line in its place among the others, an
// edit of the query before it and a query saved meanwhile included, and the
// start-up query and view the file named, which may be the one not read,
// stay the settings written, while this run falls back without them. Once
// the cause is gone the query and the view are back in their places and
// are the start-up query and view again.
TEST_F(SettingsFile, AFileNotReadKeepsItsPlaceAndTheStartUpSettingNamingIt)
{
    const QString shared = dir.filePath("shared");
    QStringList expected{"startup_query=Crashes"};
    for (const QString& folder : {QStringLiteral("Queries"), QStringLiteral("Views")}) {
        const bool views = folder == u"Views";
        const QString ext = views ? ".qxv" : ".qxq";
        const QString name = views ? "Narrow" : "Crashes";
        for (const QString& each : {QStringLiteral("First"), name, QStringLiteral("Last")}) {
            touch(folder, each + ext);
            expected << (views ? "viewfile=" : "queryfile=") + dir.filePath(folder + "/" + each + ext);
        }
        if (views)
            expected.insert(expected.size() - 3, "startup_view=Narrow");
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_TRUE(QFile::rename(dir.filePath(folder + "/" + name + ext), shared + "/" + name + ext));
        ASSERT_TRUE(QFile::link(shared + "/" + name + ext, dir.filePath(folder + "/" + name + ext)));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    QStringList read = expected;
    read.insert(read.indexOf("startup_view=Narrow"), "startup_view=Narrow");
    writeIni((read.join(CRLF) + CRLF).toUtf8());
    const auto startUp = [&] {
        ResetQueryState();
        ResetViewState();
        INIT::ResetIniState();
        prompt.asked.clear();
        INIT::ReadVantermIni();
        Query::InitQuerySettings();
        View::InitViewSetting();
    };
    const auto written = [&] {
        INIT::WriteSettings();
        QStringList lines;
        for (const QString& line : iniLines())
            if (line.startsWith("startup_") || line.startsWith("queryfile=") || line.startsWith("viewfile="))
                lines << line;
        return lines;
    };
    const auto names = [&] {
        QStringList out;
        for (const auto& q : lists.SavedQueries())
            out << q->Name;
        for (const auto& v : VIEW().gcolSavedViews)
            out << v->Name;
        return out;
    };

    startUp();
    EXPECT_EQ(prompt.asked.size(), 2) << "each file not read is named";
    EXPECT_EQ(names(), (QStringList{"First", "Last", "First", "Last"}));
    EXPECT_EQ(QRY().gobjStartupQuery, QRY().gobjListAllProblemsQuery);
    EXPECT_EQ(VIEW().gobjStartupView, nullptr);
    EXPECT_EQ(written(), expected);

    auto edited = std::make_shared<clsQuery>(*lists.SavedQueries().Item(1));
    edited->Condition = "B";
    fixtures::addRule(*edited, "B", "Title", "equals", "crash");
    ASSERT_TRUE(Query::ReplaceQuery("First", edited));
    auto added = std::make_shared<clsQuery>();
    added->Name = "New";
    ASSERT_TRUE(Query::AddToQueryList(added));
    QStringList withNew = expected;
    withNew.insert(4, "queryfile=" + dir.filePath("Queries/New.qxq"));
    EXPECT_EQ(written(), withNew);
    ASSERT_TRUE(QFile::remove(dir.filePath("Queries/New.qxq")));
    writeIni((read.join(CRLF) + CRLF).toUtf8());

    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
    startUp();
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(names(), (QStringList{"First", "Crashes", "Last", "First", "Narrow", "Last"}));
    ASSERT_TRUE(QRY().gobjStartupQuery);
    EXPECT_EQ(QRY().gobjStartupQuery->Name, "Crashes");
    ASSERT_TRUE(VIEW().gobjStartupView);
    EXPECT_EQ(VIEW().gobjStartupView->Name, "Narrow");
    EXPECT_EQ(written(), read);
}

// The settings file and a saved query kept elsewhere through the user's own
// links (VANTERM.INI to ../cfg/VANTERM.INI, Queries/Crashes.qxq to
// ../qstore/Crashes.qxq) are written through them, and keep the modes the
// user gave them.
TEST_F(SettingsFile, WritesThroughTheUsersOwnLinksKeepTheFilesModes)
{
    const QString cfg = dir.filePath("cfg/VANTERM.INI");
    const QString stored = dir.filePath("qstore/Crashes.qxq");
    const QString query = dir.filePath("Queries/Crashes.qxq");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("cfg")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("qstore")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Queries")));
    ASSERT_TRUE(QFile::link("../qstore/Crashes.qxq", query));
    ASSERT_TRUE(QFile::link("cfg/VANTERM.INI", iniPath()));
    touch("qstore", "Crashes.qxq");
    writeIni(("user=pat\r\nqueryfile=" + query + "\r\n").toUtf8());
    ASSERT_EQ(::chmod(QFile::encodeName(cfg).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(stored).constData(), 0644), 0);
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };

    INIT::ReadVantermIni();
    ASSERT_EQ(lists.SavedQueries().Count(), 1);
    auto edited = std::make_shared<clsQuery>(*lists.SavedQueries().Item(1));
    fixtures::addRule(*edited, "B", "Title", "equals", "crash");
    edited->Condition = "B";
    ASSERT_TRUE(Query::ReplaceQuery("Crashes", edited));
    Settings().gstrUserName = "ann";
    INIT::WriteSettings();

    EXPECT_TRUE(QFileInfo(query).isSymLink());
    EXPECT_TRUE(QFileInfo(iniPath()).isSymLink());
    EXPECT_TRUE(iniBytes().startsWith("user=ann\r\n"));
    EXPECT_EQ(mode(cfg), 0640u);
    EXPECT_EQ(mode(stored), 0644u);
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("crash"));
}

TEST_F(SettingsFile, StartupBlockGoesFirst)
{
    const QString existing = touch("Queries", "Mine.qxq");
    writeIni("queryfile=" + existing.toUtf8() + "\r\nstartup_query=Fresh\r\nquery=Fresh\r\norigby=pat\r\nendquery\r\n");
    INIT::ReadVantermIni();
    ASSERT_EQ(lists.SavedQueries().Count(), 2);
    EXPECT_EQ(lists.SavedQueries().Item(1)->Name, "Fresh");
}

// A block whose query file cannot be written stays in the file, after the
// settings; its start-up mark, naming no listed query, leaves the start-up
// query as it was, so the next start keeps the one the user has.
TEST_F(SettingsFile, ABlockKeptUnconvertedLeavesTheStartupQuery)
{
    // A name too long for a file name.
    const QByteArray unwritable = "Old" + QByteArray(100, '\x9b');
    writeIni("query=" + unwritable + "\r\npriority=2\r\nstartup\r\nendquery\r\n"
             "query=New\r\norigby=pat\r\nstartup\r\nendquery\r\n");
    ASSERT_EQ(errorOf([] { INIT::ReadVantermIni(); }), 0);
    EXPECT_EQ(lists.StartupQueryName(), "New");
    INIT::WriteSettings();
    const QByteArray written = iniBytes();
    EXPECT_TRUE(written.contains("startup_query=New\r\n"));
    EXPECT_TRUE(written.contains("query=" + unwritable + "\r\n"));

    ResetSettings();
    ResetRunState();
    Settings().gstrProgramDirectory = dir.path();
    ASSERT_EQ(errorOf([] { INIT::ReadVantermIni(); }), 0);
    EXPECT_EQ(lists.StartupQueryName(), "New");
    INIT::WriteSettings();
    EXPECT_EQ(iniBytes(), written);
}

TEST_F(SettingsFile, BlockCutOffByTheEndKeepsItsRules)
{
    writeIni("query=Cut\r\norigby=pat\r\npriority=2");
    INIT::ReadVantermIni();
    ASSERT_EQ(lists.SavedQueries().Count(), 1);
    EXPECT_EQ(lists.SavedQueries().Item(1)->Rules.Count(), 2);
}

} // namespace
