#pragma once

#include <QString>

#include <functional>

class IProblemListWindow;
class QWidget;

// The commands that open the dialogs of the project configuration: each
// checks the privilege, takes the server lock on the file the dialog shows,
// refreshes and reads it, shows the dialog modally over the given window and
// releases the lock afterwards, also when an error ended the command.
namespace ConfigurationCommands {

// Setup > Configure Current Project of a list window. Errors are shown in the
// error window. closeAsked, when given, tells that the window's close was
// asked for while the lock was awaited: the lock goes back unused, no dialog.
void ConfigureCurrentProject(IProblemListWindow& window, QWidget* over, const std::function<bool()>& closeAsked = {});

// Setup of the Manage Projects dialog, for any project: the configuration is
// confirmed and read from the cached file after the lock was taken, as
// Configure Current Project reads it, its name set to the display name. The caller has checked the privilege and refreshed the
// privilege file. The dialog given as `over` is hidden while the
// configuration dialog is open and shown again after the lock was given
// back; it must not be in exec(), which hiding would end. False when the
// lock was refused (the user has been told); errors are passed on.
bool ConfigureProject(const QString& subdir, const QString& displayName, QWidget* over);

// Setup > Email Notification. Errors are shown in the error window;
// closeAsked as for ConfigureCurrentProject.
void SetupEmailNotification(QWidget* over, const std::function<bool()>& closeAsked = {});

} // namespace ConfigurationCommands
