#pragma once

#include "core/Local.h"

#include <QString>
#include <QStringList>

// The program's text of that number, with its "$Name" placeholders replaced
// by the pairs given, as the user sees it.
inline QString text(qint32 n, const QStringList& pairs = {})
{
    return Local::ResolveLocString(n, pairs);
}
