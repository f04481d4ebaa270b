#pragma once

#include "core/Collection.h"
#include "core/clsString.h"

#include <memory>

// An ordered list of texts with optional keys; its text form is a delimited
// list ("a;b;c;").
class clsStringList {
public:
    // Keyed by sKey only when sKey is not empty; a repeated key is error 457.
    void Add(const QString& value, const QString& sKey = {});

    // Empties a list box or combo box and appends every value in order.
    template <class ListControl>
    void PutInListControl(ListControl& lst) const
    {
        lst.clear();
        for (const auto& item : m_items)
            lst.addItem(item->Value);
    }

    std::shared_ptr<clsString> Item(const CollIndex& vntIndexKey) const { return m_items.Item(vntIndexKey); }
    std::shared_ptr<clsString> operator()(const CollIndex& vntIndexKey) const { return Item(vntIndexKey); }
    qint32 Count() const { return m_items.Count(); }
    void Remove(const CollIndex& vntIndexKey) { m_items.Remove(vntIndexKey); }

    QString DelimitedList() const;
    void setDelimitedList(const QString& strDelimitedString);

    std::shared_ptr<clsStringList> Copy() const;
    bool IsInList(const QString& strText) const;
    void Merge(const clsStringList* udtStringList);

    // The values in order.
    QStringList values() const;

private:
    Collection<std::shared_ptr<clsString>> m_items;
};
