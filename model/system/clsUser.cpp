/*
 * Turns a system user into one line of four fields, each closed by a semicolon, and back. Nothing
 * is escaped, so values need the BreaksTheUserLine test before they are stored.
 */
#include "model/system/clsUser.h"

#include "core/OneLineText.h"
#include "core/UTIL.h"

QString clsUser::Text() const
{
    return Name + u';' + Privileges() + u';' + EmailAddress + u';' + LoginName + u';';
}

void clsUser::setText(const QString& t)
{
    Name = UTIL::GetField(t, 1, u';');
    setPrivileges(UTIL::GetField(t, 2, u';'));
    EmailAddress = UTIL::GetField(t, 3, u';');
    LoginName = UTIL::GetField(t, 4, u';');
}

bool clsUser::BreaksTheUserLine(const QString& text)
{
    return text.contains(u';') || OneLineText::HasLineBreak(text);
}

QString clsUser::Privileges() const
{
    return PrivilegeString::Format(*this);
}

// Length alone picks the layout. An empty text counts as old and so leaves Append held and the
// rest cleared.
void clsUser::setPrivileges(const QString& t)
{
    if (t.size() > 11)
        PrivilegeString::ParseCurrent(t, *this);
    else
        PrivilegeString::ParseLegacy(t, *this);
}
