#pragma once

#include "core/ListControl.h"

#include <QComboBox>

// A combo box used by position: a drop-down combo with an edit field
// (editable) or a drop-down list. ListIndex -1 means no item is chosen; adding
// items never chooses one. Every setting of ListIndex, like every choice by the
// user, emits Click at once.
class ComboBox : public QComboBox, public ListControl {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    // A sorted combo box puts every added item in its place, ignoring case.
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

    // An editable box keeps what is typed as typed: its entries are offers
    // only, so nothing completes the typing from them, matches it to one in
    // another letter case, or adds it to them.
    void setEditable(bool editable);
    // The same for a combo box of another kind (the font box) made editable.
    static void KeepTyping(QComboBox& box);

    // Drops the list down; DropDown is emitted first.
    void showPopup() override;

signals:
    void Click();
    // The list is about to drop down.
    void DropDown();

private:
    // Keeps "nothing chosen" and the edit text across changes Qt would
    // otherwise answer by choosing an item.
    template <class F>
    void quietly(F&& change);
    bool m_quiet = false;
};
