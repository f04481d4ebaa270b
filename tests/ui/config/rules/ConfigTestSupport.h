#pragma once

#include "model/system/KEY.h"
#include "model/system/clsUser.h"

#include <QStringList>

#include <memory>

namespace fixtures {

// The system's users as a read of the key file leaves them, every one with
// every privilege unless told otherwise.
inline void setSystemUsers(const QStringList& names, const QString& privileges = QStringLiteral("OAPIRVFC  AMDS"))
{
    auto users = std::make_shared<UserList>();
    for (const QString& name : names) {
        auto u = std::make_shared<clsUser>();
        u->Name = name;
        u->setPrivileges(privileges);
        users->Add(u, name);
    }
    KEY::State().gcolUsers = users;
    if (!KEY::State().gcolProjects)
        KEY::State().gcolProjects = std::make_shared<ProjectList>();
}

} // namespace fixtures
