/*
 * Turns query records and tab-separated texts into a flat grid model whose cell texts are built on
 * demand. New rows go to the end of the column stores, and m_order, once a sort has filled it,
 * maps a shown position to its place there. Public methods take shown positions and translate them
 * through stored(). A row added or edited as text gets an entry in m_rowTexts that takes
 * precedence over its stored cells for display and sorting. Looking up a number uses a hash of
 * shown positions, marked stale by sorts and number edits and rebuilt on the next lookup.
 * SetColumns must come before rows are added, as it sizes the stores.
 */
#include "ui/list/ProblemListModel.h"

#include "cache/DbErr.h"
#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/GLOBAL.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks a numeric cell without a value; the readers test std::isfinite, so it shows as empty text
// and sorts as an empty cell.
constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

double numberOf(const QVariant& value)
{
    if (value.isNull())
        return NoValue;
    // A value that does not convert counts as no value rather than as 0, so it cannot be mistaken
    // for a real zero.
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : NoValue;
}

qint32 wholeNumberOf(const QVariant& value)
{
    const double d = numberOf(value);
    // The range test comes before the cast because converting an out-of-range double to qint32 is
    // undefined. The fraction is cut off: 12.9 gives 12, while 3000000000 and NaN give 0.
    return std::isfinite(d) && std::abs(d) < 2147483648.0 ? qint32(d) : 0;
}

qint32 wholeNumberOf(const QString& text)
{
    const double d = UTIL::Val(text);
    return std::isfinite(d) && std::abs(d) < 2147483648.0 ? qint32(d) : 0;
}

} // namespace

ProblemListModel::ProblemListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void ProblemListModel::SetColumns(const QList<ListColumn>& fields)
{
    beginResetModel();
    m_fields = fields;
    // One store per field, at the same index as in m_fields; appendValue and the readers rely on
    // this pairing.
    m_stores.assign(size_t(fields.size()), Store{});
    m_numbers.clear();
    m_statusIds.clear();
    m_order.clear();
    m_rowTexts.clear();
    m_rowOfNumber.clear();
    m_numberIndexStale = false;
    m_rowCount = 0;
    // The array has 11 places, for status numbers 0 to 10. The names are read again only when the
    // columns are set again.
    for (qint16 i = 0; i <= 10; ++i)
        m_statusNames[i] = Local::LocalStatusString(i);
    endResetModel();
}

// Adds exactly one entry to the field's store, even for a null value. That keeps entry i of every
// store belonging to stored row i.
void ProblemListModel::appendValue(int field, const QVariant& value)
{
    Store& s = m_stores[size_t(field)];
    switch (m_fields.at(field).Kind) {
    case CellKind::Text:
        if (!value.isNull())
            s.pool += value.toString();
        // The end offset is recorded for a null text too, which makes an empty cell. The texts
        // "ab", null and "cde" give the ends 2, 2 and 5.
        s.textEnds.push_back(quint32(s.pool.size()));
        break;
    case CellKind::Date:
    case CellKind::Integer:
    case CellKind::Single:
        s.numbers.push_back(numberOf(value));
        break;
    case CellKind::Checkbox:
        s.flags.push_back(!value.isNull() && value.toBool() ? 1 : 0);
        break;
    case CellKind::Status:
        s.flags.push_back(value.isNull() ? 0 : qint8(GLOBAL::StatusToNumber(value.toString())));
        break;
    }
}

void ProblemListModel::appendEmpty(int field)
{
    appendValue(field, QVariant());
}

// Reads up to maxRows records into the stores first and announces them afterwards, because
// beginInsertRows needs the final count. The query stays on the last record read, so a further
// call goes on from there.
qint32 ProblemListModel::FetchRows(QSqlQuery& result, qint32 maxRows)
{
    const qint32 first = m_rowCount;
    qint32 added = 0;
    const int fieldCount = int(m_fields.size());
    while (added < maxRows) {
        if (!result.next()) {
            // next() returns false both at the end of the result and on failure; only lastError
            // tells them apart.
            if (result.lastError().isValid())
                DbErr::RaiseSqlError(result.lastError());
            break;
        }
        // The statement must deliver the number and the status id as its first two values; the
        // fields are found through their Record.
        m_numbers.push_back(wholeNumberOf(result.value(0)));
        m_statusIds.push_back(wholeNumberOf(result.value(1)));
        for (int f = 0; f < fieldCount; ++f)
            appendValue(f, result.value(m_fields.at(f).Record));
        ++added;
    }
    if (added > 0) {
        beginInsertRows({}, first, first + added - 1);
        // After a sort the new rows still go to the bottom, and their place in the stores equals
        // their position. An empty m_order already means that, so it stays empty.
        if (!m_order.empty())
            for (qint32 r = first; r < first + added; ++r)
                m_order.push_back(r);
        m_rowCount += added;
        // indexNumber calls stored(), so m_order has to be extended before this loop.
        for (qint32 r = first; r < m_rowCount; ++r)
            indexNumber(r);
        endInsertRows();
    }
    return added;
}

// The numeric value of the first two parts is kept apart for Number and the index, while the cells
// show the given texts unchanged. Missing parts become empty cells and surplus parts are dropped.
qint32 ProblemListModel::AddItem(const QString& tabText)
{
    const qint32 row = m_rowCount;
    const QStringList parts = tabText.split(u'\t');
    m_numbers.push_back(wholeNumberOf(parts.value(0)));
    m_statusIds.push_back(wholeNumberOf(parts.value(1)));
    // Placeholders keep the stores as long as the row count; without them the next fetched row
    // would be read from the wrong entries.
    for (int f = 0; f < int(m_fields.size()); ++f)
        appendEmpty(f);
    RowTexts texts;
    for (int c = 0; c < columnCount(); ++c)
        texts.texts << parts.value(c);
    texts.checked.assign(size_t(columnCount()), false);
    beginInsertRows({}, row, row);
    // The key is the stored row. It equals the shown position here because a new row is last in
    // both orders.
    m_rowTexts[row] = std::move(texts);
    if (!m_order.empty())
        m_order.push_back(row);
    ++m_rowCount;
    indexNumber(row);
    endInsertRows();
    return row;
}

QString ProblemListModel::storedText(qint32 row, int field) const
{
    const Store& s = m_stores[size_t(field)];
    switch (m_fields.at(field).Kind) {
    case CellKind::Text: {
        // A text begins where the one before it ends. With the ends 2, 2 and 5, row 2 starts at 2
        // and takes 3 characters, and row 1 is empty.
        const quint32 begin = row == 0 ? 0 : s.textEnds[size_t(row - 1)];
        return s.pool.mid(qsizetype(begin), qsizetype(s.textEnds[size_t(row)] - begin));
    }
    case CellKind::Date: {
        const double d = s.numbers[size_t(row)];
        if (!std::isfinite(d))
            return {};
        try {
            return DateTime::DateString(d);
        } catch (const VanError&) {
            return {}; // no date the calendar can show
        }
    }
    case CellKind::Integer: {
        const double d = s.numbers[size_t(row)];
        // The cast drops a fraction from the shown text only: 3.9 shows as 3 but still sorts as
        // 3.9.
        return std::isfinite(d) ? QString::number(qint64(d)) : QString();
    }
    case CellKind::Single: {
        const double d = s.numbers[size_t(row)];
        return std::isfinite(d) ? ProblemListRows::NumberCell(d, 7) : QString();
    }
    case CellKind::Checkbox:
        // A checked cell has a single blank as its text, so that it differs from an unchecked one
        // when sorted; the mark itself comes from CellChecked.
        return s.flags[size_t(row)] ? QStringLiteral(" ") : QString();
    case CellKind::Status: {
        const qint8 status = s.flags[size_t(row)];
        // The range test guards the 11-element name array; a status outside it shows as empty.
        return status >= 0 && status <= 10 ? m_statusNames[status] : QString();
    }
    }
    return {};
}

bool ProblemListModel::storedChecked(qint32 row, int field) const
{
    return m_fields.at(field).Kind == CellKind::Checkbox && m_stores[size_t(field)].flags[size_t(row)] != 0;
}

// Looks for the row's own texts first, then for the number or status id, and last formats the
// stored field value. Raises SubscriptOutOfRange for a row or column outside the list.
QString ProblemListModel::TextMatrix(qint32 row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        Raise(VbErr::SubscriptOutOfRange);
    const qint32 s = stored(row);
    if (auto it = m_rowTexts.find(s); it != m_rowTexts.end())
        return it->second.texts.value(column);
    if (column == ProblemListRows::NumberColumn)
        return QString::number(m_numbers[size_t(s)]);
    if (column == ProblemListRows::StatusIdColumn)
        return QString::number(m_statusIds[size_t(s)]);
    return storedText(s, column - ProblemListRows::FirstFieldColumn);
}

// Gives the row its own texts, copying what it shows now on first use, so that changing one cell
// leaves the others as they were. From then on its field stores are no longer read for display or
// sorting. The key is the stored row, so the texts follow the row through later sorts.
ProblemListModel::RowTexts& ProblemListModel::ownTexts(qint32 row)
{
    const qint32 s = stored(row);
    auto it = m_rowTexts.find(s);
    if (it != m_rowTexts.end())
        return it->second;
    RowTexts texts;
    for (int c = 0; c < columnCount(); ++c) {
        texts.texts << TextMatrix(row, c);
        texts.checked.push_back(CellChecked(row, c));
    }
    // Stored only once it is complete: TextMatrix and CellChecked would otherwise find the
    // half-filled entry and read from it.
    return m_rowTexts[s] = std::move(texts);
}

void ProblemListModel::SetTextMatrix(qint32 row, int column, const QString& text)
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        Raise(VbErr::SubscriptOutOfRange);
    ownTexts(row).texts[column] = text;
    if (column == ProblemListRows::NumberColumn) {
        // Number and FindNumber read m_numbers and not the cell text, so both must change
        // together. Text without a usable number counts as 0.
        m_numbers[size_t(stored(row))] = wholeNumberOf(text);
        // The old number may still point to this row, or another row may now be the first with
        // that number, so the whole index is rebuilt when next needed.
        m_numberIndexStale = true;
    } else if (column == ProblemListRows::StatusIdColumn) {
        m_statusIds[size_t(stored(row))] = wholeNumberOf(text);
    }
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

bool ProblemListModel::CellChecked(qint32 row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        Raise(VbErr::SubscriptOutOfRange);
    const qint32 s = stored(row);
    if (auto it = m_rowTexts.find(s); it != m_rowTexts.end())
        return it->second.checked[size_t(column)];
    return column >= ProblemListRows::FirstFieldColumn && storedChecked(s, column - ProblemListRows::FirstFieldColumn);
}

void ProblemListModel::SetCellChecked(qint32 row, int column, bool checked)
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        Raise(VbErr::SubscriptOutOfRange);
    // Only the row's own copy changes; the flag in the column store keeps the value it was read
    // with.
    ownTexts(row).checked[size_t(column)] = checked;
    emit dataChanged(index(row, column), index(row, column), {Qt::CheckStateRole});
}

// What a cell sorts by: empty cells first, then numbers by value, then texts.
struct ProblemListModel::SortKey {
    // The declaration order is the sort order, and readSortText returns these values as plain 0, 1
    // and 2. Changing one means changing the other.
    enum Kind : qint8 { Empty, Number, Text };
    Kind kind = Empty;
    double number = 0;
    QString text;
};

namespace {

// Leaves kind as the caller set it when the text is empty. It takes a plain qint8 because SortKey
// is private to the model and cannot be named here.
void readSortText(const QString& text, bool dates, double& number, QString& out, qint8& kind)
{
    if (text.isEmpty())
        return;
    if (dates) {
        try {
            number = DateTime::ConvertDate(text);
            kind = 1;
            return;
        } catch (const VanError&) {
            // not a date: sorts as text
        }
    } else {
        // Read as the cells are written, with the user's decimal separator.
        if (const std::optional<double> d = ProblemListRows::NumberOfCell(text)) {
            number = *d;
            kind = 1;
            return;
        }
    }
    out = text;
    kind = 2;
}

} // namespace

ProblemListModel::SortKey ProblemListModel::sortKeyOf(qint32 s, int column, bool dates) const
{
    SortKey key;
    auto fromText = [&](const QString& text) {
        qint8 kind = SortKey::Empty;
        readSortText(text, dates, key.number, key.text, kind);
        key.kind = SortKey::Kind(kind);
    };
    auto fromNumber = [&](double d) {
        // NaN must not reach the comparison: it is neither less than nor greater than any number,
        // which would break the ordering std::stable_sort requires. Such a cell stays Empty.
        if (std::isfinite(d)) {
            key.kind = SortKey::Number;
            key.number = d;
        }
    };
    // Rows with their own texts are judged by those texts, since the stores may hold only
    // placeholders for them.
    if (auto it = m_rowTexts.find(s); it != m_rowTexts.end()) {
        fromText(it->second.texts.value(column));
        return key;
    }
    if (column == ProblemListRows::NumberColumn) {
        fromNumber(m_numbers[size_t(s)]);
        return key;
    }
    if (column == ProblemListRows::StatusIdColumn) {
        fromNumber(m_statusIds[size_t(s)]);
        return key;
    }
    const int field = column - ProblemListRows::FirstFieldColumn;
    switch (m_fields.at(field).Kind) {
    // With dates set, the stored value is compared directly; otherwise the date is formatted and
    // sorted by what the cell shows.
    case CellKind::Date:
        if (dates)
            fromNumber(m_stores[size_t(field)].numbers[size_t(s)]);
        else
            fromText(storedText(s, field));
        break;
    case CellKind::Integer:
    case CellKind::Single:
        fromNumber(m_stores[size_t(field)].numbers[size_t(s)]);
        break;
    default:
        // Text, status and checkbox cells sort by their shown text. An unchecked box has an empty
        // text and so comes before a checked one in ascending order.
        fromText(storedText(s, field));
        break;
    }
    return key;
}

void ProblemListModel::SortRows(int column, bool descending, bool dates)
{
    if (column < 0 || column >= columnCount())
        Raise(VbErr::SubscriptOutOfRange);
    // Keys are made once per row, since formatting or parsing inside the comparison would repeat
    // for each pair compared.
    std::vector<SortKey> keys(static_cast<size_t>(m_rowCount));
    std::vector<qint32> order(static_cast<size_t>(m_rowCount));
    for (qint32 r = 0; r < m_rowCount; ++r) {
        keys[size_t(r)] = sortKeyOf(stored(r), column, dates);
        order[size_t(r)] = r;
    }
    auto less = [](const SortKey& a, const SortKey& b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.kind == SortKey::Number)
            return a.number < b.number;
        if (a.kind == SortKey::Text)
            return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
        return false;
    };
    std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        // Descending swaps the operands instead of reversing the result, so rows with equal cells
        // keep their present order in both directions. Empty cells then come last.
        return descending ? less(keys[size_t(b)], keys[size_t(a)]) : less(keys[size_t(a)], keys[size_t(b)]);
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<qint32> shownAt(static_cast<size_t>(m_rowCount)); // old position -> new position
    std::vector<qint32> newOrder(static_cast<size_t>(m_rowCount));
    for (qint32 i = 0; i < m_rowCount; ++i) {
        // stored() still reads the old m_order here, so the new order is built aside and moved in
        // afterwards. If the sort gives order 2, 0, 1, then shownAt[2] is 0, shownAt[0] is 1 and
        // shownAt[1] is 2.
        newOrder[size_t(i)] = stored(order[size_t(i)]);
        shownAt[size_t(order[size_t(i)])] = i;
    }
    m_order = std::move(newOrder);
    // The index holds shown positions, which have just changed.
    m_numberIndexStale = true;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Selections and the current cell are held as persistent indexes; moving each to its row's new
    // position keeps them on the same record.
    for (const QModelIndex& i : before)
        after << index(shownAt[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

qint32 ProblemListModel::Number(qint32 row) const
{
    if (row < 0 || row >= m_rowCount)
        Raise(VbErr::SubscriptOutOfRange);
    return m_numbers[size_t(stored(row))];
}

// Adds one newly appended row to the index. While the index is stale this does nothing, because
// the rebuild will take in the row anyway.
void ProblemListModel::indexNumber(qint32 row)
{
    // The first row that holds a number answers for it.
    if (!m_numberIndexStale && !m_rowOfNumber.contains(m_numbers[size_t(stored(row))]))
        m_rowOfNumber.insert(m_numbers[size_t(stored(row))], row);
}

// Walks the rows from the top and keeps the first position for each number: with the numbers 7, 9,
// 7 the number 7 answers with row 0. It is const because FindNumber is, hence the mutable members.
void ProblemListModel::rebuildNumberIndex() const
{
    m_rowOfNumber.clear();
    for (qint32 r = 0; r < m_rowCount; ++r)
        if (!m_rowOfNumber.contains(m_numbers[size_t(stored(r))]))
            m_rowOfNumber.insert(m_numbers[size_t(stored(r))], r);
    m_numberIndexStale = false;
}

qint32 ProblemListModel::FindNumber(qint32 number) const
{
    if (m_numberIndexStale)
        rebuildNumberIndex();
    return m_rowOfNumber.value(number, -1);
}

int ProblemListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rowCount);
}

int ProblemListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ProblemListRows::FirstFieldColumn + int(m_fields.size());
}

QVariant ProblemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return TextMatrix(index.row(), index.column());
    case Qt::CheckStateRole:
        // An invalid value for an unchecked cell makes the view draw no box at all, rather than an
        // empty one.
        return CellChecked(index.row(), index.column()) ? QVariant(Qt::Checked) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_alignment);
    default:
        return {};
    }
}

QVariant ProblemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const int field = section - ProblemListRows::FirstFieldColumn;
    // Sections before FirstFieldColumn give a negative field, so the number and status id columns
    // have no label.
    return field >= 0 && field < m_fields.size() ? QVariant(m_fields.at(field).Label) : QVariant();
}

Qt::ItemFlags ProblemListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The cell range is ignored, because one alignment serves the whole list.
void ProblemListModel::setCellAlignment(int, int, int, int, Qt::Alignment alignment)
{
    m_alignment = alignment;
    // With no rows there is no valid index to report.
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1), {Qt::TextAlignmentRole});
}
