/*
 * Turns a project list entry into a two-field line and back.
 */
#include "model/system/clsUserPrivileges.h"

#include "core/UTIL.h"

QString clsUserPrivileges::Text() const
{
    return Name + u';' + Privileges() + u';';
}

void clsUserPrivileges::setText(const QString& t)
{
    Name = UTIL::GetField(t, 1, u';');
    setPrivileges(UTIL::GetField(t, 2, u';'));
}

QString clsUserPrivileges::Privileges() const
{
    return PrivilegeString::Format(*this);
}

// Differs from clsUser for short texts: ten characters are read as the 14-place layout here, and
// an empty text holds nothing.
void clsUserPrivileges::setPrivileges(const QString& t)
{
    if (t.size() == 11)
        PrivilegeString::ParseLegacy(t, *this);
    else
        PrivilegeString::ParseCurrent(t, *this);
}
