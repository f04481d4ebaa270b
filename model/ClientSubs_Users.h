#pragma once

#include "model/system/clsUserPrivileges.h"

class ListControl;

namespace ClientSubs {

// Fills a list or combo box with the names of a project's access list in its
// order, or with every system user when the list is empty.
void SetUserList(const UserPrivilegesList& access, ListControl& lst);

} // namespace ClientSubs
