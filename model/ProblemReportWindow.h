#pragma once

#include "model/query/ProblemListWindow.h"

#include <memory>

class clsProjectConfiguration;

// What the server link and the cache need of a problem report window: its
// copy of the project configuration, and its Save and workflow buttons,
// which a reconnection enables again.
class IProblemReportWindow : public IMainWindow {
public:
    virtual std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const = 0;
    virtual MenuItem& cmdSave() = 0;
    // The workflow buttons that the report's status allows; none while offline.
    virtual void EnableToolbarButtons() = 0;
};
