/*
 * Tells the user about the state of the link: a text goes to the function that
 * SetConnectionStatusLine stored, if there is one, and to the current UserPrompt. The notices show
 * a message box, then clear the status text and restore the pointer. They also share
 * gstrConnectionState: the first one to find it Connected moves it to Disconnected, so later
 * failures are worded differently or pass without a box.
 */
#include "startup/ClientSubs_Status.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "core/Version.h"

namespace {
std::function<void(const QString&)>& connectionStatusLine()
{
    static std::function<void(const QString&)> line;
    return line;
}
} // namespace

void ClientSubs::SetConnectionStatusLine(std::function<void(const QString&)> line)
{
    connectionStatusLine() = std::move(line);
}

void ClientSubs::StatusBarMessage(const QString& text)
{
    if (connectionStatusLine())
        connectionStatusLine()(text);
    UserPrompt::current().statusText(text);
}

namespace {
void afterNotice()
{
    ClientSubs::StatusBarMessage(QString());
    // The notices give back the reservation their caller holds (or handed over).
    InetComm::ReleaseInet();
    UserPrompt::current().waitPointer(false);
}
} // namespace

void ClientSubs::NotifyServerNotResponding()
{
    TellServerNotResponding();
    // Given back after the message, so the reservation is still held while the box is shown.
    InetComm::ReleaseInet(); // as afterNotice
}

void ClientSubs::TellServerNotResponding()
{
    if (RunState().gstrConnectionState == ConnectionStates::Connected) {
        UserPrompt::current().msgBox(Local::ResolveLocString(10004), Vb::vbOKOnly, QString::fromLatin1(App::Title));
        RunState().gstrConnectionState = ConnectionStates::Disconnected;
    } else {
        UserPrompt::current().msgBox(Local::ResolveLocString(10005), Vb::vbOKOnly, QString::fromLatin1(App::Title));
    }
    ClientSubs::StatusBarMessage(QString());
    UserPrompt::current().waitPointer(false);
}

void ClientSubs::NotifyServerDisconnected()
{
    // Offline, or with the empty state of start-up, no box appears, yet the clean-up below still
    // runs.
    if (RunState().gstrConnectionState == ConnectionStates::Connected) {
        UserPrompt::current().msgBox(Local::ResolveLocString(10004), Vb::vbOKOnly, QString::fromLatin1(App::Title));
        RunState().gstrConnectionState = ConnectionStates::Disconnected;
    }
    afterNotice();
}

namespace {
// After a reset no text reaches a window stored earlier.
const bool registered =
    ProgramState::AddReset([] { connectionStatusLine() = {}; }) &&
    ProgramState::AddHook("ClientSubs::SetConnectionStatusLine", [] { return bool(connectionStatusLine()); });
} // namespace
