/*
 * Answers existence questions by scanning the loaded projects, or for users by asking KEY.
 */
#include "model/system/SharedSubs.h"

#include "model/system/KEY.h"

namespace {
// The member pointer picks the field to compare, so "DEMO" finds "Demo" as a name or as a
// subdirectory. Deleted projects are not searched.
bool anyProject(const QString& wanted, QString clsProjectItem::*field)
{
    const auto& projects = KEY::State().gcolProjects;
    if (!projects)
        return false;
    const QString lower = wanted.toLower();
    for (const auto& p : *projects)
        if ((*p.*field).toLower() == lower)
            return true;
    return false;
}
} // namespace

bool SharedSubs::ProjectNameExists(const QString& name)
{
    return anyProject(name, &clsProjectItem::Name);
}

bool SharedSubs::ProjectSubdirExists(const QString& subdir)
{
    return anyProject(subdir, &clsProjectItem::Subdir);
}

bool SharedSubs::UserNameExists(const QString& userName)
{
    return KEY::UserExists(userName);
}
