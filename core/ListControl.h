#pragma once

#include <QString>

// A list box or combo box as the list helpers use it: items by position from
// 0, -1 for no selection. Setting ListIndex selects that item (or none) and
// runs the control's click handler at once, as a user's click would.
class ListControl {
public:
    virtual ~ListControl() = default;

    virtual qint32 ListCount() const = 0;
    virtual QString List(qint32 index) const = 0;
    virtual qint32 ListIndex() const = 0;
    // Raises 380 for a position outside -1 .. ListCount - 1.
    virtual void setListIndex(qint32 index) = 0;
    // The selected item's text (a list box), or the edit text (a combo box with an edit field).
    virtual QString Text() const = 0;
    // Appends, or puts the item in its sort place in a sorted control.
    virtual void AddItem(const QString& item) = 0;
    // Inserts at a position from 0 to ListCount; raises 5 for any other.
    virtual void AddItem(const QString& item, qint32 index) = 0;
    // Raises 5 for a position outside 0 .. ListCount - 1.
    virtual void RemoveItem(qint32 index) = 0;
    virtual void Clear() = 0;
};
