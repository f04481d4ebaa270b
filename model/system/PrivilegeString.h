#pragma once

#include <QString>

// The twelve privileges a system user or a project entry holds, in the order
// the records declare them.
struct PrivilegeFields {
    bool OriginatePrivilege = false;
    bool AssignPrivilege = false;
    bool PostponePrivilege = false;
    bool InvestigatePrivilege = false;
    bool ResolvePrivilege = false;
    bool VerifyPrivilege = false;
    bool FailPrivilege = false;
    bool ClosePrivilege = false;
    bool ModifyPrivilege = false;
    bool SetupPrivilege = false;
    bool DeletePrivilege = false;
    bool AppendPrivilege = false;

    bool operator==(const PrivilegeFields&) const = default;
};

// The stored privilege text: 14 places "OAPIRVFC  AMDS", "." where a privilege
// is not held; the old layout "OAPIRVFCMS[D]" is read only.
namespace PrivilegeString {

inline constexpr const char* AllPrivileges = "OAPIRVFC  AMDS";

// The 14-character text of the fields.
QString Format(const PrivilegeFields& p);

// Reads the 14-place layout: a privilege is held exactly when its place holds
// its own upper-case letter; places past the end are not held.
void ParseCurrent(const QString& text, PrivilegeFields& p);

// Reads the old layout: places 1-8 as now, Modify 9, Setup 10, Delete 11
// (only when the text has exactly 11 characters); Append is always held.
void ParseLegacy(const QString& text, PrivilegeFields& p);

} // namespace PrivilegeString
