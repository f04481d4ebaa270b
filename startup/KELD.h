#pragma once

// The start-up module.
namespace KELD {

// After a reconnection: the server commands of the open windows are enabled
// again (list windows: Edit, Refresh and the toolbar; report windows: Save
// and the workflow buttons).
void SetConnectedMenu();

} // namespace KELD
