#pragma once

#include <QString>

#include <memory>

class clsProjectConfiguration;

// The save behind the OK of the project configuration dialog, after its
// checks and the copy from the controls: the cached file, the server's copy,
// and with a changed field design the server's and the cached database's
// design update. Any step that fails raises, so the dialog stays open and
// nothing is reported as saved; the caller's server lock on the file stays
// held meanwhile.
namespace ProjectConfigurationSave {

// How long the server's design update is waited for and how often its
// completion is looked at, in seconds (tests shorten them).
struct DesignUpdateWait {
    double LimitSeconds = 300;
    double PollSeconds = 5;
};
DesignUpdateWait& Wait();

// The status texts of the design update.
inline const QString UpdatingDesignText = QStringLiteral("Updating database design ...");
inline const QString WaitingText = QStringLiteral("Waiting for server database update to complete ...");

// Writes the configuration to its cached file and replaces the server's copy.
// False when the server did not take it (the user has been shown why): then
// nothing further is done and the change is not saved on the server. Whenever
// the server's copy was not replaced the cached file is put back as it was. With
// customFieldsChanged the server is asked to
// update its design while the cached database is brought to the new design
// under its named lock; the recorded custom-fields version follows only a
// local update that ran. When the lock is held elsewhere the user is warned
// and the next synchronisation updates the cached database. Offline only the
// cached file is written. A design update the server refuses raises after
// the local update ("Error" answer); one whose answer is lost, empty, a web
// server's page or does not come in time is told in a notice (the configuration is saved, the server's design may or
// may not be updated) and the save ends as saved.
bool SaveAndUpdateDesign(const clsProjectConfiguration& configuration, bool customFieldsChanged);

// The active list window's configuration becomes this one when the window
// shows the same project, with what a read of its file derives (the active
// fields keyed by name, the check boxes numbered); no other window changes.
void HandToActiveList(const std::shared_ptr<clsProjectConfiguration>& configuration);

} // namespace ProjectConfigurationSave
