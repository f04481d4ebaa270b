/*
 * Takes the client from the connection dialog to a connected or offline state, or ends the
 * program. The handshake fills the dialog, waits for its Tag, probes the server, and after the
 * reply "Connected" compares the versions of the server page and two components. It reaches the
 * dialog through the installed ConnectWindow, so one must be installed first. An empty
 * gstrConnectionState stands for start-up, where Cancel ends the program; in a reconnection it
 * leaves the state alone. gstrInetRequest is "Connect" just while the probe runs, which tells
 * CancelConnect that there is something to stop.
 */
#include "core/ClientSubs_Messages.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/Version.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Status.h"
#include "startup/ConnectWindow.h"
#include "startup/InetComm.h"
#include "startup/Interface.h"
#include "startup/KELD.h"
#include "startup/ProgramEnd.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Returns a reference to the pointer, so that install and the reset can assign through it.
ConnectWindow*& slot()
{
    static ConnectWindow* w = nullptr;
    return w;
}

const QString kCrLf = QStringLiteral("\r\n");

bool cachedKeyFileExists()
{
    // A path that cannot be resolved counts as no cached file, so the handshake then makes no
    // offline offer.
    try {
        return QFileInfo(Paths::Resolve(Settings().gstrDatabaseHome, KEY::SystemConfigurationFileName())).isFile();
    } catch (const VanError&) {
        return false;
    }
}

// A component version must match the client's major and minor version.
void checkComponentVersion(const QString& reply, const char* component)
{
    // Four characters cover major and minor: "5.30.0012" passes against "5.30", while "5.31.0001"
    // does not.
    const QString head = reply.left(4);
    if (head == InetComm::ClientComparisonVersion())
        return;
    bool numeric = false;
    // A number here means a real but different version; other text is taken for an error page and
    // shown as plain text.
    head.toDouble(&numeric);
    if (numeric) {
        UserPrompt::current().msgBox(QStringLiteral("The major.minor version of ") + QString::fromLatin1(component) +
                                         QStringLiteral(" (") + reply + QStringLiteral(") on the server doesn't") + kCrLf +
                                         QStringLiteral("match your version of Vantrel Web Client. (") + App::VersionText() +
                                         QStringLiteral(")"),
                                     Vb::vbExclamation, Local::ResolveLocString(7203));
    } else {
        ClientSubs::MessageBox(InetComm::HtmlToText(reply), QStringLiteral("OK;&Help"), Vb::vbExclamation,
                               QStringLiteral("Connection Error"), QStringLiteral("TBD.html"));
    }
    ProgramEnd::Quit();
}

void handshake()
{
    ConnectWindow& window = ConnectWindow::current();
    ConnectForm& form = window.Form();
    form.FillFromSettings();
    // WaitForTag returns as soon as the Tag is not empty, so a choice left from an earlier showing
    // would end the wait at once.
    form.Tag.clear();
    window.ShowForm();
    window.WaitForTag();

    if (form.Tag == u"Work Offline") {
        window.Unload();
        return;
    }
    if (form.Tag != u"Connect") {
        // Cancel: at start-up the program ends; a reconnection changes nothing.
        if (RunState().gstrConnectionState.isEmpty())
            ProgramEnd::Quit();
        window.Unload();
        return;
    }

    UserPrompt& prompt = UserPrompt::current();
    prompt.waitPointer(true);
    // CancelConnect acts only while this holds "Connect"; it is therefore cleared both when the
    // probe returns and when it raises.
    RunState().gstrInetRequest = QStringLiteral("Connect");
    // Cancel pressed while the probe ran: at start-up the program ends, with
    // nothing more shown, whatever the probe came to.
    const auto endOnCancel = [&] {
        if (form.Tag == u"Cancel" && RunState().gstrConnectionState.isEmpty()) {
            prompt.waitPointer(false);
            ProgramEnd::Quit();
        }
    };
    QString reply;
    try {
        reply = InetComm::OpenURL(Settings().gstrHttp + Settings().gstrServerAddress, 1);
    } catch (...) {
        RunState().gstrInetRequest.clear();
        // After a Cancel at start-up the program's ending error leaves from here, and the probe's
        // own error is not passed on.
        endOnCancel();
        prompt.waitPointer(false);
        throw;
    }
    RunState().gstrInetRequest.clear();
    endOnCancel();
    QCoreApplication::processEvents();
    prompt.waitPointer(false);

    // Any other reply is treated as a failure, and its text is shown to the user.
    if (reply == u"Connected") {
        RunState().gstrConnectionState = QStringLiteral("Connected");
        ClientSubs::StatusBarMessage(Local::ResolveLocString(9815));
        KELD::SetConnectedMenu();
    } else {
        const QString text = InetComm::HtmlToText(reply);
        // Working offline is offered only when the cache holds the system configuration file;
        // otherwise the program ends after the message.
        if (cachedKeyFileExists()) {
            const int answer = prompt.msgBox(Local::ResolveLocString(7200) + kCrLf + kCrLf + text + kCrLf +
                                                 Local::ResolveLocString(7201),
                                             Vb::vbYesNo + Vb::vbQuestion, QString::fromLatin1(App::Title));
            if (answer != Vb::vbYes)
                ProgramEnd::Quit();
            RunState().gstrConnectionState = QStringLiteral("Offline");
            // Returns before the version checks, which need the server.
            return;
        }
        prompt.msgBox(Local::ResolveLocString(7200) + kCrLf + kCrLf + text, Vb::vbExclamation, QString::fromLatin1(App::Title));
        ProgramEnd::Quit();
    }

    const QString aspVersion = InetComm::OpenURL(clsWebInterface::RequestUrl(QStringLiteral("GetAspVersion")), 5);
    // The whole version must match, unlike those of the components: a page answering "5.30.0006"
    // is refused.
    if (aspVersion != QLatin1String(InetComm::RequiredAspVersion)) {
        prompt.msgBox(Local::ResolveLocString(7202, {QStringLiteral("$ExpectedAspVersion"), QLatin1String(InetComm::RequiredAspVersion),
                                                     QStringLiteral("$ServerAspVersion"), aspVersion}),
                      Vb::vbExclamation, Local::ResolveLocString(7203));
        ProgramEnd::Quit();
    }
    // The components are asked only once the page itself has the required version.
    const WebInterfacePtr server = Interface::MakeVantrelObjectInterface();
    checkComponentVersion(server->VanthostVersion(), "VANTHOST.DLL");
    checkComponentVersion(server->VantroVersion(), "VANTRO.DLL");
}

} // namespace

ConnectWindow& ConnectWindow::current()
{
    if (!slot())
        Raise(VbErr::ObjectNotSet, QStringLiteral("The connection window is not available."));
    return *slot();
}

bool ConnectWindow::installed()
{
    return slot() != nullptr;
}

void ConnectWindow::install(ConnectWindow* window)
{
    slot() = window;
}

void InetComm::CancelConnect()
{
    // Outside the start-up probe there is nothing to stop, and a Cancel is left to the handshake's
    // look at the Tag.
    if (RunState().gstrInetRequest != u"Connect" || !RunState().gstrConnectionState.isEmpty())
        return;
    // Whatever the stopped probe raises on its way out is not shown.
    RunState().gblnEndingProgram = true;
    if (InetComm::Inet().StillExecuting())
        InetComm::Inet().Abort();
}

QString InetComm::ClientComparisonVersion()
{
    // Cuts "5.30.0005" to "5.30". checkComponentVersion cuts the reply to the same length, so the
    // two must change together.
    return App::VersionText().left(4);
}

void InetComm::ConnectToInternet()
{
    try {
        handshake();
    } catch (VanError& e) {
        // The server had started to respond before the time ran out, so the message points to
        // proxy and certificate settings. A timeout without any response goes on to the caller.
        if (e.Number == InetTransfer::ErrRequestTimedOut && RunState().gblnConnectResponseReceived) {
            UserPrompt::current().waitPointer(false);
            ClientSubs::MessageBox(QStringLiteral("Vantrel can't connect to the server. This error may be caused by your ") +
                                       QStringLiteral("system's proxy and certificate settings. See Help for more information."),
                                   QStringLiteral("OK;Help"), Vb::vbExclamation, QStringLiteral("Connection Error"),
                                   QStringLiteral("IESecuritySettings.html"));
            // The error that ends the program leaves this handler directly, without the source
            // text added below.
            ProgramEnd::Quit();
        }
        // The orderly end raises its own error: pass it as it is.
        if (e.Number != ProgramErrorNumbers::ProgramEnding)
            e.prependSource(QStringLiteral("InetComm:ConnectToInternet "));
        // Rethrows the same error object; as it was caught by reference, the added source goes
        // with it.
        throw;
    }
}

namespace {
// The reset only forgets the window, which is not owned here and so is not deleted.
const bool registered = ProgramState::AddReset([] { slot() = nullptr; }) &&
                        ProgramState::AddHook("ConnectWindow", [] { return slot() != nullptr; });
} // namespace
