/*
 * Lets a QComboBox be used by position and controls when Click goes out. A user's choice and
 * setListIndex emit it, while adding, removing and clearing run with m_quiet set and signals
 * blocked.
 */
#include "core/gui/ComboBox.h"

#include "core/VanError.h"
#include "core/gui/ListControlSort.h"

#include <QLineEdit>

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_quiet)
            emit Click();
    });
}

template <class F>
void ComboBox::quietly(F&& change)
{
    // The state is saved before the change because Qt chooses item 0 when the first item enters an
    // empty list: chosen is -1, the index becomes 0, and it is put back to -1. An existing choice
    // moves along with its item.
    const qint32 chosen = currentIndex();
    const QString edit = isEditable() ? currentText() : QString();
    m_quiet = true;
    const bool blocked = blockSignals(true);
    change();
    if (chosen < 0 && currentIndex() >= 0)
        setCurrentIndex(-1);
    if (isEditable() && currentIndex() < 0 && currentText() != edit)
        setEditText(edit);
    blockSignals(blocked);
    m_quiet = false;
}

void ComboBox::setEditable(bool editable)
{
    QComboBox::setEditable(editable);
    // This must follow the base call, which creates the edit field that the completer belongs to.
    if (editable)
        KeepTyping(*this);
}

void ComboBox::KeepTyping(QComboBox& box)
{
    box.setCompleter(nullptr);
    box.setInsertPolicy(QComboBox::NoInsert);
}

qint32 ComboBox::ListCount() const
{
    return count();
}

QString ComboBox::List(qint32 index) const
{
    return (index >= 0 && index < count()) ? itemText(index) : QString();
}

qint32 ComboBox::ListIndex() const
{
    return currentIndex();
}

void ComboBox::setListIndex(qint32 index)
{
    if (index < -1 || index >= count())
        Raise(VbErr::InvalidPropertyValue);
    // Click is emitted once, at the end, even when the index does not change.
    m_quiet = true;
    setCurrentIndex(index);
    if (index < 0 && isEditable())
        setEditText(QString());
    m_quiet = false;
    emit Click();
}

QString ComboBox::Text() const
{
    return currentText();
}

void ComboBox::AddItem(const QString& item)
{
    AddItem(item, Sorted ? SortedInsertPosition(*this, item) : count());
}

void ComboBox::AddItem(const QString& item, qint32 index)
{
    if (index < 0 || index > count())
        Raise(VbErr::InvalidProcedureCall);
    quietly([&] { insertItem(index, item); });
}

void ComboBox::RemoveItem(qint32 index)
{
    if (index < 0 || index >= count())
        Raise(VbErr::InvalidProcedureCall);
    // Read before the removal, after which Qt would move the choice to a neighbour. In an editable
    // box quietly then puts the typed text back.
    const bool wasChosen = currentIndex() == index;
    quietly([&] {
        removeItem(index);
        if (wasChosen)
            setCurrentIndex(-1);
    });
}

void ComboBox::Clear()
{
    // This does not go through quietly, which would restore the edit text that has to go as well.
    m_quiet = true;
    const bool blocked = blockSignals(true);
    clear();
    if (isEditable())
        setEditText(QString());
    blockSignals(blocked);
    m_quiet = false;
}

void ComboBox::showPopup()
{
    // Emitted first so that a directly connected slot can still fill the list before it shows.
    emit DropDown();
    QComboBox::showPopup();
}
