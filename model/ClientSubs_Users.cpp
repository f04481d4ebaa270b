/*
 * Fills a list control with user names, from the given access list if it has entries and otherwise
 * from all the users in KEY::State().
 */
#include "model/ClientSubs_Users.h"

#include "core/ListControl.h"
#include "core/VanError.h"
#include "model/system/KEY.h"

void ClientSubs::SetUserList(const UserPrivilegesList& access, ListControl& lst)
{
    withErrorTag("ProbRpt:SetUserList ", [&] {
        lst.Clear();
        if (!access.isEmpty()) {
            for (const auto& entry : access)
                lst.AddItem(entry->Name);
            return;
        }
        // A user collection that was never set raises an error; by then the list has already been
        // cleared.
        const auto& users = KEY::State().gcolUsers;
        if (!users)
            Raise(VbErr::ObjectNotSet);
        for (const auto& user : *users)
            lst.AddItem(user->Name);
    });
}
