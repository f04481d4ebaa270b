#pragma once

#include <QString>

// Whether the person at the workstation may work under the current user
// name: the name must be a system user's, and, when the system configuration
// asks for it, be used only from the login it was first used from. A failed
// check tells the user, shows the support window and ends the program.
namespace ClientSubs {

void VerifyUserName();
// Binds the user to the current login the first time the name is used while
// connected (under the server lock on the system configuration, after a
// fresh copy was read), then checks the login when the check is on.
void VerifyLoginName();

// The login the checks use: the settings' login name, else the desktop login.
QString CurrentLoginName();

} // namespace ClientSubs
