#pragma once

#include "core/ListControl.h"

#include <QListWidget>

// A list box used by position: ListIndex -1 means nothing is selected, and
// every setting of ListIndex, like every change of the selection by the user,
// emits Click at once. Removing the selected item leaves none selected.
class ListBox : public QListWidget, public ListControl {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    // A sorted list box puts every added item in its place, ignoring case.
    bool Sorted = false;

    qint32 ListCount() const override;
    QString List(qint32 index) const override;
    qint32 ListIndex() const override;
    void setListIndex(qint32 index) override;
    QString Text() const override;
    void AddItem(const QString& item) override;
    void AddItem(const QString& item, qint32 index) override;
    void RemoveItem(qint32 index) override;
    void Clear() override;

signals:
    void Click();

private:
    bool m_quiet = false;
};
