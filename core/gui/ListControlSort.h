#pragma once

#include "core/ListControl.h"

// Where a sorted list control puts a new item: after every item that does not
// sort behind it, ignoring case.
inline qint32 SortedInsertPosition(const ListControl& lst, const QString& item)
{
    qint32 at = lst.ListCount();
    while (at > 0 && QString::compare(lst.List(at - 1), item, Qt::CaseInsensitive) > 0)
        --at;
    return at;
}
