#include "FakeForms.h"
#include "ServerFixture.h"

#include "../support/TestHelpers.h"
#include "core/Local.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/ConnectWindow.h"

#include <functional>

namespace {

// The connection window with a user who fills in the entries and presses a button.
class ScriptedConnectWindow : public ConnectWindow {
public:
    ConnectForm form;
    std::function<void(ConnectForm&)> user;
    int shown = 0;
    int unloaded = 0;

    ConnectForm& Form() override { return form; }
    void ShowForm() override { ++shown; }
    void WaitForTag() override
    {
        if (user)
            user(form);
    }
    void Unload() override { ++unloaded; }
    void Hide() override {}
};

class Handshake : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        RunState().gstrConnectionState.clear();
        Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
        window.user = [](ConnectForm& f) { ASSERT_FALSE(f.Connect().has_value()); };
        ConnectWindow::install(&window);
    }
    void withCachedKeyFile() { writeCacheFile("vantrel.key", "key"); }
    // Runs the handshake; true when it ended the program at once.
    bool endsAtOnce()
    {
        try {
            InetComm::ConnectToInternet();
        } catch (const ProgramEnd::EndNow&) {
            return true;
        }
        return false;
    }

    ScriptedConnectWindow window;
    FakeForms forms;
};

TEST_F(Handshake, RightVersionsConnect)
{
    forms.list.editQx.enabled = false;
    forms.list.queryRefresh.enabled = false;
    EXPECT_FALSE(endsAtOnce());
    EXPECT_EQ(RunState().gstrConnectionState, "Connected");
    EXPECT_TRUE(prompt->asked.isEmpty());
    EXPECT_TRUE(prompt->statusTexts.contains(Local::ResolveLocString(9815)));
    EXPECT_EQ(window.shown, 1);
    EXPECT_EQ(window.unloaded, 0) << "the window stays for the caller to hide";
    EXPECT_EQ(RunState().gstrInetRequest, "");
    // The windows already open get their server commands back.
    EXPECT_TRUE(forms.list.editQx.enabled);
    EXPECT_TRUE(forms.list.queryRefresh.enabled);
    EXPECT_EQ(forms.list.buttonsUpdated, 1);
    EXPECT_TRUE(forms.report.save.enabled);
    EXPECT_EQ(forms.report.toolbarUpdates, 1);
}

// Every version the client does not accept ends the program after its message.
TEST_F(Handshake, WrongVersionsEndTheProgram)
{
    struct Case {
        const char* fault;
        QString kind;
        QString title;
        QString text; // the start of the message
    } cases[] = {
        {"function=GetAspVersion&kind=reply&arg=5.30.0004", "msgBox", Local::ResolveLocString(7203),
         Local::ResolveLocString(7202, {"$ExpectedAspVersion", "5.30.0005", "$ServerAspVersion", "5.30.0004"})},
        {"function=GetAspVersion&kind=reply&arg=5.30.0005%20", "msgBox", Local::ResolveLocString(7203),
         Local::ResolveLocString(7202, {"$ExpectedAspVersion", "5.30.0005", "$ServerAspVersion", "5.30.0005 "})},
        {"function=GetAspVersion&kind=reply&arg=5.30.0005%0D%0A", "msgBox", Local::ResolveLocString(7203),
         Local::ResolveLocString(7202, {"$ExpectedAspVersion", "5.30.0005", "$ServerAspVersion", "5.30.0005\r\n"})},
        {"function=GetVersion&kind=reply&arg=5.20.0001", "msgBox", Local::ResolveLocString(7203),
         "The major.minor version of VANTHOST.DLL (5.20.0001) on the server doesn't\r\n"
         "match your version of Vantrel Web Client. (5.30.0106)"},
        {"function=GetVersion&kind=html&arg=500", "messageBox", "Connection Error", ""},
        {"function=GetVantroVersion&kind=reply&arg=6.00.0000", "msgBox", Local::ResolveLocString(7203),
         "The major.minor version of VANTRO.DLL (6.00.0000)"},
    };
    for (const auto& c : cases) {
        server->clearFaults();
        server->injectFault(QString::fromLatin1(c.fault));
        RunState().gstrConnectionState.clear();
        prompt->asked.clear();
        EXPECT_TRUE(endsAtOnce()) << c.fault;
        ASSERT_EQ(prompt->asked.size(), 1) << c.fault;
        EXPECT_EQ(prompt->asked[0].kind, c.kind) << c.fault;
        EXPECT_EQ(prompt->asked[0].title, c.title) << c.fault;
        EXPECT_EQ(prompt->asked[0].icon, Vb::vbExclamation) << c.fault;
        EXPECT_TRUE(prompt->asked[0].text.startsWith(c.text)) << c.fault << ": " << prompt->asked[0].text.toStdString();
        if (c.kind == "messageBox") {
            EXPECT_EQ(prompt->asked[0].buttons, "OK;&Help");
        }
    }
}

// A component version with the same major and minor version passes whatever follows.
TEST_F(Handshake, ComponentRevisionDoesNotMatter)
{
    server->injectFault("function=GetVersion&kind=reply&arg=5.30.9999-beta");
    EXPECT_FALSE(endsAtOnce());
    EXPECT_EQ(RunState().gstrConnectionState, "Connected");
}

// After start-up a mismatch ends the program in the orderly way.
TEST_F(Handshake, MismatchAfterStartUpEndsInOrder)
{
    ProgramEnd::SetRunning(true);
    RunState().gstrConnectionState = QStringLiteral("Disconnected");
    server->injectFault("function=GetAspVersion&kind=reply&arg=9.99.0000");
    EXPECT_EQ(errorOf([] { InetComm::ConnectToInternet(); }), ProgramErrorNumbers::ProgramEnding);
    EXPECT_EQ(endRequests, 1);
    ProgramEnd::SetRunning(false);
}

TEST_F(Handshake, FailedProbeOffersToWorkOffline)
{
    struct Case {
        const char* name;
        bool keyFile;
        int answer;
        bool ends;
        QString state;
    } cases[] = {
        {"yes", true, Vb::vbYes, false, "Offline"},
        {"no", true, Vb::vbNo, true, ""},
        {"no cached key file", false, 0, true, ""},
    };
    for (const auto& c : cases) {
        // A probe reply that differs only in letter case is no connection.
        server->clearFaults();
        server->injectFault("function=Probe&kind=reply&arg=connected");
        // The versions would not match: asking for them would show a second box.
        server->injectFault("function=GetAspVersion&kind=reply&arg=0");
        QFile::remove(Settings().gstrDatabaseHome + "/vantrel.key");
        if (c.keyFile)
            withCachedKeyFile();
        RunState().gstrConnectionState.clear();
        prompt->asked.clear();
        prompt->msgBoxAnswers = {c.answer};
        EXPECT_EQ(endsAtOnce(), c.ends) << c.name;
        EXPECT_EQ(RunState().gstrConnectionState, c.state) << c.name;
        ASSERT_EQ(prompt->asked.size(), 1) << c.name;
        EXPECT_TRUE(prompt->asked[0].text.startsWith(Local::ResolveLocString(7200) + "\r\n\r\nconnected")) << c.name;
        EXPECT_EQ(prompt->asked[0].buttons.toInt(), c.keyFile ? Vb::vbYesNo + Vb::vbQuestion : Vb::vbExclamation) << c.name;
        if (c.keyFile) {
            EXPECT_TRUE(prompt->asked[0].text.endsWith(Local::ResolveLocString(7201))) << c.name;
        }
    }
}

TEST_F(Handshake, WorkOfflineAndCancel)
{
    server->injectFault("function=*&kind=reply&arg=nothing%20may%20be%20asked");
    withCachedKeyFile();

    window.user = [](ConnectForm& f) { ASSERT_FALSE(f.WorkOffline().has_value()); };
    EXPECT_FALSE(endsAtOnce());
    EXPECT_EQ(RunState().gstrConnectionState, "Offline");
    EXPECT_EQ(window.unloaded, 1);

    // Cancel at start-up ends the program.
    window.user = [](ConnectForm& f) { f.Tag = QStringLiteral("Cancel"); };
    RunState().gstrConnectionState.clear();
    EXPECT_TRUE(endsAtOnce());

    // Cancel of a reconnection leaves the state as it was.
    for (const char* state : {"Offline", "Disconnected", "Connected"}) {
        RunState().gstrConnectionState = QString::fromLatin1(state);
        EXPECT_FALSE(endsAtOnce()) << state;
        EXPECT_EQ(RunState().gstrConnectionState, state);
    }
    EXPECT_TRUE(prompt->asked.isEmpty());
}

// A probe that timed out after a response had come in: the security-settings
// box, then the end.
TEST_F(Handshake, ProbeTimeOutAfterAResponse)
{
    server->injectFault("function=Probe&kind=delay&arg=3000");
    RunState().gblnConnectResponseReceived = true;
    EXPECT_TRUE(endsAtOnce());
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].title, "Connection Error");
    EXPECT_EQ(prompt->asked[0].buttons, "OK;Help");
    EXPECT_EQ(prompt->asked[0].text, "Vantrel can't connect to the server. This error may be caused by your system's "
                                     "proxy and certificate settings. See Help for more information.");

    // Without one the error goes to the caller.
    RunState().gblnConnectResponseReceived = false;
    RunState().gstrConnectionState.clear();
    prompt->asked.clear();
    QString source;
    EXPECT_EQ(errorOf([] { InetComm::ConnectToInternet(); }, &source), InetTransfer::ErrRequestTimedOut);
    EXPECT_TRUE(source.startsWith("InetComm:ConnectToInternet Inetcomm:OpenURL ")) << source.toStdString();
    EXPECT_TRUE(prompt->asked.isEmpty());
}

} // namespace
