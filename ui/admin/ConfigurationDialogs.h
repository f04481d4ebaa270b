#pragma once

#include <functional>
#include <memory>

class IProblemListWindow;
class QWidget;
class clsProjectConfiguration;

// The project configuration dialog and the e-mail notification settings,
// reached through these hooks until those dialogs are part of the program;
// an empty hook leaves the command that needs it without effect.
struct ConfigurationDialogs {
    // The configuration dialog, modal over `over`, editing the configuration
    // given (a copy the caller made or read); parentForm is the list window
    // whose project it is, or null from Manage Projects.
    std::function<void(QWidget* over, std::shared_ptr<clsProjectConfiguration> configuration, IProblemListWindow* parentForm)>
        ConfigureProject;
    // The e-mail notification settings, modal.
    std::function<void(QWidget* over)> EmailNotificationSetup;
};

ConfigurationDialogs& ConfigDialogs();
