#pragma once

#include <QFile>
#include <QString>

#include <sys/acl.h>
#include <unistd.h>

// A folder shared the ordinary way, through its access list, as setfacl
// would set it. In the list's text "$ME" stands for the user's number and
// "$MYGROUP" for the number of the user's group.
namespace AccessLists {

inline bool Set(const QString& path, QString text, acl_type_t type = ACL_TYPE_ACCESS)
{
    text.replace(QStringLiteral("$MYGROUP"), QString::number(::getegid()))
        .replace(QStringLiteral("$ME"), QString::number(::geteuid()));
    acl_t list = ::acl_from_text(text.toLatin1().constData());
    if (!list)
        return false;
    const bool set = ::acl_set_file(QFile::encodeName(path).constData(), type, list) == 0;
    ::acl_free(list);
    return set;
}

// Whether the folder has a default list with entries.
inline bool HasDefault(const QString& path)
{
    acl_t list = ::acl_get_file(QFile::encodeName(path).constData(), ACL_TYPE_DEFAULT);
    if (!list)
        return false;
    acl_entry_t entry = nullptr;
    const bool any = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry) == 1;
    ::acl_free(list);
    return any;
}

} // namespace AccessLists
