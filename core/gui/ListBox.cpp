/*
 * Presents a QListWidget's selection as a single index and reports its changes through Click. The
 * methods that alter the list or the selection set m_quiet meanwhile, so the signals Qt sends on
 * the way do not become Clicks; setListIndex then emits its own.
 */
#include "core/gui/ListBox.h"

#include "core/VanError.h"
#include "core/gui/ListControlSort.h"

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_quiet)
            emit Click();
    });
}

qint32 ListBox::ListCount() const
{
    return count();
}

QString ListBox::List(qint32 index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

qint32 ListBox::ListIndex() const
{
    // The current row can be unselected, so the selection decides.
    const QList<QListWidgetItem*> chosen = selectedItems();
    return chosen.isEmpty() ? -1 : row(chosen.first());
}

void ListBox::setListIndex(qint32 index)
{
    if (index < -1 || index >= count())
        Raise(VbErr::InvalidPropertyValue);
    m_quiet = true;
    if (index < 0) {
        clearSelection();
        setCurrentRow(-1);
    } else {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    m_quiet = false;
    // One Click per call, even when the index was already selected.
    emit Click();
}

QString ListBox::Text() const
{
    return List(ListIndex());
}

void ListBox::AddItem(const QString& item)
{
    // When sorted, "b" added to "A", "C" goes to index 1.
    AddItem(item, Sorted ? SortedInsertPosition(*this, item) : count());
}

void ListBox::AddItem(const QString& item, qint32 index)
{
    if (index < 0 || index > count())
        Raise(VbErr::InvalidProcedureCall);
    m_quiet = true;
    insertItem(index, item);
    m_quiet = false;
}

void ListBox::RemoveItem(qint32 index)
{
    if (index < 0 || index >= count())
        Raise(VbErr::InvalidProcedureCall);
    // Read before takeItem, as Qt may select a neighbour once the row is gone.
    const bool wasSelected = ListIndex() == index;
    m_quiet = true;
    delete takeItem(index);
    if (wasSelected) {
        clearSelection();
        setCurrentRow(-1);
    }
    m_quiet = false;
}

void ListBox::Clear()
{
    m_quiet = true;
    clear();
    m_quiet = false;
}
