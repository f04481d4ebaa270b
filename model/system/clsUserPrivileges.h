#pragma once

#include "core/Collection.h"
#include "model/system/PrivilegeString.h"

#include <QString>

#include <memory>

// One user's entry in a project's privilege list.
class clsUserPrivileges : public PrivilegeFields {
public:
    QString Name;

    // Name;privileges; as a "user_privileges" line holds it.
    QString Text() const;
    void setText(const QString& t);

    QString Privileges() const;
    // Exactly 11 characters: the old layout; any other length the 14-place one.
    void setPrivileges(const QString& t);
};

// A project's privilege list, keyed by user name; empty when the project is
// open to every system user.
using UserPrivilegesList = Collection<std::shared_ptr<clsUserPrivileges>>;
