/*
 * Keeps an ordered list of shared text objects and converts it to and from text in which ";" ends
 * each value. Copy goes through that text form, so the rules of setDelimitedList hold for copies
 * too. Reading the text form and merging both use a value as its own key, which is how repeats are
 * noticed.
 */
#include "core/clsStringList.h"

#include "core/VanError.h"

#include <QStringList>

namespace {
constexpr qint32 kMaxItems = 10000;
constexpr qsizetype kMaxPosition = 32767;
} // namespace

void clsStringList::Add(const QString& value, const QString& sKey)
{
    auto item = std::make_shared<clsString>(value);
    if (sKey.isEmpty())
        m_items.Add(item);
    else
        m_items.Add(item, sKey);
}

QString clsStringList::DelimitedList() const
{
    return withErrorTag("clsStringList:DelimitedList ", [&] {
        QString out;
        for (const auto& item : m_items)
            out += item->Value + u';';
        return out;
    });
}

void clsStringList::setDelimitedList(const QString& strDelimitedString)
{
    // The old items go first, even when reading the new text fails part way.
    m_items = Collection<std::shared_ptr<clsString>>{};
    withErrorTag("clsString:Set DelimitedList ", [&] {
        QStringView rest(strDelimitedString);
        qint32 taken = 0;
        // The loop ends once nothing is left, so "a;b;" and "a;b" both give two items and the
        // closing ";" adds no empty one.
        while (!rest.isEmpty()) {
            QStringView piece;
            const qsizetype at = rest.indexOf(u';');
            if (at < 0) {
                piece = rest;
                rest = {};
            } else {
                // The position counts from 1 within the remaining text, not the whole: a piece of
                // 32766 characters before its ";" passes, one of 32767 raises error 6. A last
                // piece without ";" is not measured.
                if (at + 1 > kMaxPosition)
                    Raise(VbErr::Overflow);
                piece = rest.left(at);
                rest = rest.mid(at + 1);
            }
            // Each value is keyed by itself, so "a;b;a;" fails with error 457 at the third piece
            // and leaves a and b in the list.
            m_items.Add(std::make_shared<clsString>(piece.toString()), piece.toString());
            // Reading stops without an error after the 10000th item; the remaining text is
            // ignored.
            if (++taken == kMaxItems)
                break;
        }
    });
}

std::shared_ptr<clsStringList> clsStringList::Copy() const
{
    return withErrorTag("clsStringList:Copy ", [&] {
        auto copy = std::make_shared<clsStringList>();
        // The copy's items are keyed by their values, whatever keys this list was given.
        copy->setDelimitedList(DelimitedList());
        return copy;
    });
}

bool clsStringList::IsInList(const QString& strText) const
{
    return withErrorTag("clsStringList:IsInList ", [&] {
        // Compares the values, not the keys, and letter case counts.
        for (const auto& item : m_items)
            if (item->Value == strText)
                return true;
        return false;
    });
}

void clsStringList::Merge(const clsStringList* udtStringList)
{
    if (!udtStringList)
        return;
    // The count is read once: a list merged into itself grows while it is read.
    const qint32 count = udtStringList->Count();
    for (qint32 i = 1; i <= count; ++i) {
        // The try stands inside the loop so that one refused value does not end the merge.
        try {
            const QString value = udtStringList->Item(i)->Value;
            Add(value, value);
        } catch (const VanError&) {
            // A value this list holds already is left out.
        }
    }
}

QStringList clsStringList::values() const
{
    QStringList out;
    for (const auto& item : m_items)
        out.append(item->Value);
    return out;
}
