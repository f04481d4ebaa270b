/*
 * Holds the one set of replaceable routines through which the data model calls upward, and
 * registers with ProgramState its reset and an installed-or-not test for each hook.
 */
#include "model/LinkServices.h"

#include "core/ProgramState.h"

namespace {
LinkServices& instance()
{
    static LinkServices s;
    return s;
}
} // namespace

LinkServices& Link()
{
    return instance();
}

void ResetLinkServices()
{
    instance() = LinkServices{};
}

namespace {
// A service is installed when it holds another routine than its default.
#define VT_LINK_HOOK(member)                                                                                  \
    ProgramState::AddHook("Link()." #member,                                                                   \
                          [] { return Link().member.target_type() != LinkServices{}.member.target_type(); })
// Each default lambda has a closure type of its own, so a differing target_type means another
// routine was put in. The && chain stops at the first registration that yields false.
const bool registered = ProgramState::AddReset(&ResetLinkServices) && VT_LINK_HOOK(UpdateDbFile) &&
                        VT_LINK_HOOK(UpdateUserPrivileges) && VT_LINK_HOOK(RefreshSystemUsers) && VT_LINK_HOOK(NotifyServerNotResponding) && VT_LINK_HOOK(WriteSettings) &&
                        VT_LINK_HOOK(ReadClientSetupOptions) && VT_LINK_HOOK(ShowSupportWindow) &&
                        VT_LINK_HOOK(OpenUrl) && VT_LINK_HOOK(EndProgram) &&
                        VT_LINK_HOOK(EndProgramAtOnce);
#undef VT_LINK_HOOK
} // namespace
