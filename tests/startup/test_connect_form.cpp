#include "../support/ScriptedPrompt.h"
#include "../support/RaisedError.h"
#include "../support/TestHelpers.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "startup/ConnectForm.h"
#include "startup/INIT.h"
#include "startup/InetTransfer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ConnectEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Settings().gstrProgramDirectory = dir.path();
        form.txtVantrelAsp = QStringLiteral("http://host/path/vantrel.asp");
        form.txtUserName = QStringLiteral("pat");
        form.txtLoginName = QStringLiteral("patl");
        form.txtPassword = QStringLiteral("secret");
        form.txtUpdateInterval = QStringLiteral("10");
        form.txtAttachmentAlertSize = QStringLiteral("100");
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    ConnectForm form;
};

// Each entry that Connect refuses, with the message and the control it names.
TEST_F(ConnectEntries, ConnectRefuses)
{
    struct Case {
        const char* name;
        std::function<void(ConnectForm&)> edit;
        qint32 message;
        const char* control;
        QStringList pairs = {};
    } cases[] = {
        {"no login name", [](ConnectForm& f) { f.txtLoginName = "  "; }, 9807, "txtLoginName"},
        {"no password", [](ConnectForm& f) { f.txtPassword = " "; }, 9808, "txtPassword"},
        {"login checked first", [](ConnectForm& f) { f.txtLoginName = f.txtPassword = ""; }, 9807, "txtLoginName"},
        {"interval 0", [](ConnectForm& f) { f.txtUpdateInterval = "0"; }, 9809, "txtUpdateInterval"},
        {"interval 61", [](ConnectForm& f) { f.txtUpdateInterval = "61"; }, 9809, "txtUpdateInterval"},
        {"interval empty", [](ConnectForm& f) { f.txtUpdateInterval = ""; }, 9809, "txtUpdateInterval"},
        {"interval 60.5", [](ConnectForm& f) { f.txtUpdateInterval = "60.5"; }, 9809, "txtUpdateInterval"},
        {"interval too large to hold", [](ConnectForm& f) { f.txtUpdateInterval = "1e999"; }, 9809, "txtUpdateInterval"},
        {"interval too small to hold", [](ConnectForm& f) { f.txtUpdateInterval = "-1e999"; }, 9809, "txtUpdateInterval"},
        {"interval checked without timed update",
         [](ConnectForm& f) {
             f.optUpdateActive = false;
             f.optUpdateRefresh = true;
             f.txtUpdateInterval = "0";
         },
         9809, "txtUpdateInterval"},
        {"another page", [](ConnectForm& f) { f.txtVantrelAsp = "http://host/path/default.asp"; }, 9810, "txtVantrelAsp"},
        {"blank after the page", [](ConnectForm& f) { f.txtVantrelAsp = "http://host/vantrel.asp "; }, 9810, "txtVantrelAsp"},
        {"no user", [](ConnectForm& f) { f.txtUserName = "   "; }, 9811, "txtUserName"},
        // Each is one line of the settings file.
        {"a line break in the user name", [](ConnectForm& f) { f.txtUserName = "pat\r\nvantrel_asp=http://evil/vantrel.asp"; },
         10100, "txtUserName", {"$BoxName", "Vantrel user name"}},
        {"a line feed in the login name", [](ConnectForm& f) { f.txtLoginName = "patl\nuser=eve"; }, 10100,
         "txtLoginName", {"$BoxName", "Login name"}},
        {"a line break in the address", [](ConnectForm& f) { f.txtVantrelAsp = "http://host/\rx/vantrel.asp"; }, 10100,
         "txtVantrelAsp", {"$BoxName", "Address of the server page (http://host/path/vantrel.asp)"}},
    };
    for (const auto& c : cases) {
        ConnectForm f = form;
        c.edit(f);
        const auto refusal = f.Connect();
        ASSERT_TRUE(refusal.has_value()) << c.name;
        EXPECT_EQ(refusal->message, c.message) << c.name;
        EXPECT_EQ(refusal->control, c.control) << c.name;
        EXPECT_EQ(refusal->pairs, c.pairs) << c.name;
        EXPECT_EQ(f.Tag, "") << c.name;
        EXPECT_FALSE(QFile::exists(INIT::VantermIniFilename())) << c.name << ": nothing stored";
    }
}

// What Connect stores from the entries.
TEST_F(ConnectEntries, ConnectStores)
{
    struct Case {
        const char* name;
        std::function<void(ConnectForm&)> edit;
        std::function<void()> check;
    } cases[] = {
        {"scheme kept apart", [](ConnectForm&) {},
         [] {
             EXPECT_EQ(Settings().gstrHttp, "http://");
             EXPECT_EQ(Settings().gstrServerAddress, "host/path/vantrel.asp");
         }},
        {"no scheme", [](ConnectForm& f) { f.txtVantrelAsp = "host/path/vantrel.asp"; },
         [] {
             EXPECT_EQ(Settings().gstrHttp, "http://");
             EXPECT_EQ(Settings().gstrServerAddress, "host/path/vantrel.asp");
         }},
        {"capitals", [](ConnectForm& f) { f.txtVantrelAsp = "HTTPS://Host/Path/VANTREL.ASP"; },
         [] {
             EXPECT_EQ(Settings().gstrHttp, "https://");
             EXPECT_EQ(Settings().gstrServerAddress, "Host/Path/VANTREL.ASP");
         }},
        {"a login typed into the address", [](ConnectForm& f) { f.txtVantrelAsp = "https://pat:s3cret@host/path/vantrel.asp"; },
         [] {
             EXPECT_EQ(Settings().gstrHttp, "https://");
             EXPECT_EQ(Settings().gstrServerAddress, "host/path/vantrel.asp");
             QFile ini(INIT::VantermIniFilename());
             ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
             EXPECT_FALSE(ini.readAll().contains("s3cret"));
         }},
        {"trimmed names",
         [](ConnectForm& f) {
             f.txtUserName = "  Pat Smith ";
             f.txtLoginName = " patl ";
             f.txtPassword = " pw ";
         },
         [] {
             EXPECT_EQ(Settings().gstrUserName, "Pat Smith");
             EXPECT_EQ(Settings().gstrLoginName, "patl");
             EXPECT_EQ(Settings().gstrPassword, "pw");
             EXPECT_EQ(Settings().gstrLoginRequired, "yes");
         }},
        {"without login",
         [](ConnectForm& f) {
             f.chkDontLogin = true;
             f.txtLoginName = f.txtPassword = "";
         },
         [] {
             EXPECT_EQ(Settings().gstrLoginRequired, "no");
             EXPECT_EQ(Settings().gstrLoginName, "");
             EXPECT_EQ(Settings().gstrPassword, "");
         }},
        {"without login, boxes emptied", [](ConnectForm& f) { f.chkDontLogin = true; },
         [] {
             EXPECT_EQ(Settings().gstrLoginName, "");
             EXPECT_EQ(Settings().gstrPassword, "");
         }},
        {"interval 2.5", [](ConnectForm& f) { f.txtUpdateInterval = "2.5"; }, [] { EXPECT_EQ(Settings().gintUpdateInterval, 2); }},
        {"interval 3.5", [](ConnectForm& f) { f.txtUpdateInterval = "3.5"; }, [] { EXPECT_EQ(Settings().gintUpdateInterval, 4); }},
        {"interval 60", [](ConnectForm& f) { f.txtUpdateInterval = "60"; }, [] { EXPECT_EQ(Settings().gintUpdateInterval, 60); }},
        {"interval 1 min", [](ConnectForm& f) { f.txtUpdateInterval = "1 min"; }, [] { EXPECT_EQ(Settings().gintUpdateInterval, 1); }},
        {"alert size text", [](ConnectForm& f) { f.txtAttachmentAlertSize = "lots"; },
         [] { EXPECT_EQ(Settings().glngAttachmentAlertSize, 0); }},
        {"open projects",
         [](ConnectForm& f) {
             f.optUpdateActive = false;
             f.optUpdateOpen = true;
         },
         [] { EXPECT_EQ(Settings().gstrUpdateOption, "OpenProjects"); }},
        {"remember", [](ConnectForm& f) { f.chkRememberPassword = false; }, [] { EXPECT_EQ(Settings().gstrRememberPassword, "no"); }},
    };
    for (const auto& c : cases) {
        ResetSettings();
        ResetRunState();
        Settings().gstrProgramDirectory = dir.path();
        ConnectForm f = form;
        c.edit(f);
        EXPECT_FALSE(f.Connect().has_value()) << c.name;
        EXPECT_EQ(f.Tag, "Connect") << c.name;
        c.check();
        EXPECT_TRUE(QFile::exists(INIT::VantermIniFilename())) << c.name;
    }
}

TEST_F(ConnectEntries, TimerFollowsTheUpdateOption)
{
    for (const char* option : {"ActiveProject", "OpenProjects", "OpenRefresh"}) {
        ConnectForm f = form;
        f.optUpdateActive = QLatin1String(option) == "ActiveProject";
        f.optUpdateOpen = QLatin1String(option) == "OpenProjects";
        f.optUpdateRefresh = QLatin1String(option) == "OpenRefresh";
        EXPECT_EQ(f.UpdateIntervalEnabled(), !f.optUpdateRefresh);
        ASSERT_FALSE(f.Connect().has_value());
        EXPECT_EQ(Settings().gstrUpdateOption, option);
        EXPECT_EQ(f.TimerEnabled, !f.optUpdateRefresh) << option;
    }
}

// A number too large for its setting is an error of the save; nothing changes.
TEST_F(ConnectEntries, SaveErrorLeavesTheSettings)
{
    Settings().gstrUserName = QStringLiteral("before");
    form.txtAttachmentAlertSize = QStringLiteral("99999999999");
    const VanError e = raisedBy([&] { form.Connect(); });
    EXPECT_EQ(e.Number, VbErr::Overflow);
    EXPECT_EQ(e.Source, "frmConnect:SaveConnectionSettings ");
    EXPECT_EQ(Settings().gstrUserName, "before");
    EXPECT_EQ(form.Tag, "");
}

TEST_F(ConnectEntries, WorkOfflineStoresNothing)
{
    Settings().gstrUserName = QStringLiteral("stored");
    ConnectForm f = form;
    f.txtUserName = QStringLiteral(" ");
    const auto refusal = f.WorkOffline();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, 9811);
    EXPECT_EQ(RunState().gstrConnectionState, "");

    f.txtUserName = QStringLiteral("typed");
    EXPECT_FALSE(f.WorkOffline().has_value());
    EXPECT_EQ(f.Tag, "Work Offline");
    EXPECT_EQ(RunState().gstrConnectionState, "Offline");
    EXPECT_EQ(Settings().gstrUserName, "stored");
    EXPECT_FALSE(QFile::exists(INIT::VantermIniFilename()));
}

TEST_F(ConnectEntries, FilledFromTheSettings)
{
    ProgramSettings& g = Settings();
    g.gstrHttp = QStringLiteral("https://");
    g.gstrServerAddress = QStringLiteral("h/vantrel.asp");
    g.gstrLoginRequired = QStringLiteral("yes");
    g.gstrRememberPassword = QStringLiteral("no");
    g.gstrPassword = QStringLiteral("kept for this run");
    g.gstrLoginName = QStringLiteral("patl");
    g.gstrUserName = QStringLiteral("pat");
    g.gintUpdateInterval = 15;
    g.glngAttachmentAlertSize = 250;
    g.gstrUpdateOption = QStringLiteral("OpenRefresh");
    ConnectForm f;
    f.FillFromSettings();
    EXPECT_EQ(f.txtVantrelAsp, "https://h/vantrel.asp");
    EXPECT_FALSE(f.chkDontLogin);
    EXPECT_FALSE(f.chkRememberPassword);
    EXPECT_EQ(f.txtPassword, "");
    EXPECT_EQ(f.txtLoginName, "patl");
    EXPECT_EQ(f.txtUpdateInterval, "15");
    EXPECT_EQ(f.txtAttachmentAlertSize, "250");
    EXPECT_TRUE(f.optUpdateRefresh);
    EXPECT_FALSE(f.optUpdateActive);

    g.gstrRememberPassword = QStringLiteral("yes");
    g.gstrLoginRequired = QString();
    g.gstrUpdateOption = QStringLiteral("Sometimes");
    ConnectForm d;
    d.FillFromSettings();
    EXPECT_TRUE(d.chkRememberPassword);
    EXPECT_EQ(d.txtPassword, "kept for this run");
    EXPECT_TRUE(d.chkDontLogin) << "login only when the setting says yes";
    EXPECT_TRUE(d.optUpdateActive) << "an unknown option keeps the first";
}

TEST_F(ConnectEntries, StatusTextsOfTheTransferStates)
{
    const QString url = QStringLiteral("http://pat:pw@host/vantrel.asp");
    struct Case {
        qint16 state;
        qint32 probe;
        qint32 download;
    } cases[] = {
        {1, 9812, 9812}, {2, 9813, 9813}, {3, 9814, 0}, {4, 9815, 0},   {5, 9816, 0},   {7, 9818, 0},
        {8, 9819, 0},    {10, 9820, 0},  {11, 7103, 7103}, {12, 9821, 0}, {0, 9822, 0}, {9, 9822, 0}, {13, 9822, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConnectForm::InetConnectText(c.state, url), Local::ResolveLocString(c.probe)) << c.state;
        EXPECT_EQ(ConnectForm::CheckInetStateText(c.state), c.download ? Local::ResolveLocString(c.download) : QString())
            << c.state;
    }
    const QString sent = ConnectForm::InetConnectText(6, url);
    EXPECT_EQ(sent, Local::ResolveLocString(9817) + " http://host/vantrel.asp") << "no credentials in a status text";

    ConnectForm::InetConnect(8, url);
    EXPECT_TRUE(RunState().gblnConnectResponseReceived);
    ConnectForm::CheckInetState(12);
    EXPECT_TRUE(RunState().gblnInetResponseComplete);
    EXPECT_EQ(prompt.statusTexts, QStringList{Local::ResolveLocString(9819)});
}

} // namespace
