#pragma once

#include "model/system/PrivilegeString.h"

#include <QString>

#include <memory>

// A system user: a name, twelve privileges, an e-mail address and the login
// name bound to the user name.
class clsUser : public PrivilegeFields {
public:
    QString Name;
    QString EmailAddress;
    QString LoginName;

    // Name;privileges;address;login; as a "user_properties" line holds it.
    QString Text() const;
    void setText(const QString& t);
    // Whether the text would split the user's line (";" or a line break).
    static bool BreaksTheUserLine(const QString& text);

    QString Privileges() const;
    // More than 11 characters: the 14-place layout; otherwise the old layout.
    void setPrivileges(const QString& t);
};

using UserPtr = std::shared_ptr<clsUser>;
