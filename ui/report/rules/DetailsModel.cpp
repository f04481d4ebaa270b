/*
 * Holds the details text with CR LF breaks and translates between its positions and those of the
 * view, where a break is one character. m_breaks lists the offset of each CR in ascending order,
 * and SetText and Replace bring it up to date before they emit their signal, so a receiver can
 * convert positions at once. Neither of them moves the attachments and hyperlinks: the Update
 * methods shift their starts after an edit, and the Check methods search again for items whose
 * text is no longer at their start.
 */
#include "ui/report/rules/DetailsModel.h"

#include "core/Codec.h"
#include "core/VanError.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Characters the text document reads as a paragraph or a frame of their own,
// or as an embedded object: shown as the replacement character so that each
// character of the text stays one character of the view.
bool isViewSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC || u == u'\r' || u == u'\n';
}

qint32 shifted(qint32 start, qint32 change)
{
    // Added in 64 bits, so that a sum outside the 32-bit range is noticed and raised instead of
    // wrapping.
    const qint64 moved = qint64(start) + change;
    if (moved > std::numeric_limits<qint32>::max() || moved < std::numeric_limits<qint32>::min())
        Raise(VbErr::Overflow);
    return qint32(moved);
}

} // namespace

DetailsModel::DetailsModel(QObject* parent) : QObject(parent) {}

// A lone CR or LF becomes a full CR LF, and an existing pair stays one break: "a", LF, "b", CR, LF
// comes back as "a", CR, LF, "b", CR, LF.
QString DetailsModel::NormalizeLineBreaks(const QString& text)
{
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    // Most texts have CR LF breaks only and come back as they are.
    bool clean = true;
    for (qsizetype i = 0; i < n && clean; ++i) {
        // The comma expression steps over the LF of a pair; otherwise the next round would take it
        // for a lone one.
        if (in[i] == u'\r')
            clean = i + 1 < n && in[i + 1] == u'\n' && (++i, true);
        else if (in[i] == u'\n')
            clean = false;
    }
    if (clean)
        return text;
    // Twice the length is the worst case, a text of lone breaks only.
    QString out(n * 2, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (c == u'\r' || c == u'\n') {
            *o++ = u'\r';
            *o++ = u'\n';
            if (c == u'\r' && i + 1 < n && in[i + 1] == u'\n')
                ++i;
        } else {
            *o++ = c;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

QString DetailsModel::toViewText(const QString& text)
{
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    QString out(n, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        // The common characters pass on one test; a tab, being below 0x20, reaches the last branch
        // and is kept as well.
        if (c.unicode() >= 0x20 && c.unicode() < 0x2029) {
            *o++ = c;
        } else if (c == u'\r' && i + 1 < n && in[i + 1] == u'\n') {
            *o++ = u'\n';
            ++i;
        } else if (isViewSeparator(c)) {
            *o++ = QChar(QChar::ReplacementCharacter);
        } else {
            *o++ = c;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

void DetailsModel::rebuildBreaks()
{
    m_breaks.clear();
    const qsizetype n = m_text.size();
    const QChar* data = m_text.constData();
    // The increment in the push skips the LF, so the CR's offset is what gets stored.
    for (qsizetype i = 0; i + 1 < n; ++i)
        if (data[i] == u'\r' && data[i + 1] == u'\n')
            m_breaks.push_back(qint32(i++));
}

void DetailsModel::SetText(const QString& text)
{
    m_text = Codec::Storable(NormalizeLineBreaks(text));
    rebuildBreaks();
    emit textReset();
}

// A position between CR and LF moves in front of the CR: in "ab", CR, LF, "cd", 3 becomes 2.
qint32 DetailsModel::Snap(qint32 position) const
{
    position = std::clamp(position, 0, Length());
    if (position > 0 && position < Length() && m_text.at(position - 1) == u'\r' && m_text.at(position) == u'\n')
        return position - 1;
    return position;
}

QString DetailsModel::Mid(qint32 start, qint32 length) const
{
    if (start < 0 || length <= 0 || start >= Length())
        return {};
    return m_text.mid(start, length);
}

// Returns the length actually inserted, which can differ from that of the given text once breaks
// are normalized; use it to shift the items. A length of 0 or less inserts without removing.
qint32 DetailsModel::Replace(qint32 start, qint32 length, const QString& text)
{
    const qint32 from = Snap(start);
    qint32 to = from;
    if (length > 0) {
        // The end is counted from the unsnapped start, in 64 bits against overflow. If it falls
        // inside a break it moves behind the LF, so a break touched by half is removed whole.
        to = std::clamp(qint32(std::min<qint64>(qint64(std::max(start, 0)) + length, Length())), from, Length());
        if (to > 0 && to < Length() && m_text.at(to - 1) == u'\r' && m_text.at(to) == u'\n')
            ++to;
    }
    const QString inserted = Codec::Storable(NormalizeLineBreaks(text));
    // Both view values must be taken now, as ToView reads the text and the breaks that change
    // below.
    const qint32 viewFrom = ToView(from);
    const qint32 viewRemoved = ToView(to) - viewFrom;

    m_text.replace(from, to - from, inserted);

    // The breaks inside the range go, those behind it move, the inserted
    // text's own come in between.
    const auto first = std::lower_bound(m_breaks.begin(), m_breaks.end(), from);
    // With breaks at 1 and 4, replacing 2 characters at 1 by "xyz" drops the first and moves the
    // second to 5.
    const auto last = std::lower_bound(first, m_breaks.end(), to);
    const qint32 change = qint32(inserted.size()) - (to - from);
    for (auto it = last; it != m_breaks.end(); ++it)
        *it += change;
    std::vector<qint32> added;
    for (qsizetype i = 0; i + 1 < inserted.size(); ++i)
        if (inserted.at(i) == u'\r' && inserted.at(i + 1) == u'\n')
            added.push_back(from + qint32(i++));
    // Inserting where the old breaks were erased keeps the list ascending, as the binary searches
    // require.
    const auto at = m_breaks.erase(first, last);
    m_breaks.insert(at, added.begin(), added.end());

    emit textReplaced(viewFrom, viewRemoved, toViewText(inserted));
    return qint32(inserted.size());
}

// In "ab", CR, LF, "cd", position 4 has one break ending at or before it and becomes 3.
qint32 DetailsModel::ToView(qint32 position) const
{
    position = Snap(position);
    // Each break that ends at or before the position counts one character less.
    const auto before = std::upper_bound(m_breaks.begin(), m_breaks.end(), position - 2);
    return position - qint32(before - m_breaks.begin());
}

// The way back: in that same text view position 3 becomes 4, while 2 stays 2, in front of the CR.
// The result is never between CR and LF.
qint32 DetailsModel::FromView(qint32 viewPosition) const
{
    viewPosition = std::clamp(viewPosition, 0, ViewLength());
    // Break i stands at view position m_breaks[i] - i, ascending; the breaks
    // before the view position each add one character.
    qint32 lo = 0;
    qint32 hi = qint32(m_breaks.size());
    while (lo < hi) {
        const qint32 mid = lo + (hi - lo) / 2;
        if (m_breaks[size_t(mid)] - mid < viewPosition)
            lo = mid + 1;
        else
            hi = mid;
    }
    return viewPosition + lo;
}

// A missing list is created here, so callers can loop over the result without a null test; its
// entries may still be null.
AttachmentList& DetailsModel::Attachments()
{
    if (!mcolAttachments)
        mcolAttachments = std::make_shared<AttachmentList>();
    return *mcolAttachments;
}

HyperlinkList& DetailsModel::Hyperlinks()
{
    if (!mcolHyperlinks)
        mcolHyperlinks = std::make_shared<HyperlinkList>();
    return *mcolHyperlinks;
}

void DetailsModel::UpdateLinkPositions(qint32 lngStart, qint32 lngChange)
{
    UpdateAttachmentPositions(lngStart, lngChange);
    UpdateHyperlinkPositions(lngStart, lngChange);
}

// An item starting exactly at vlngStart moves too: after 5 characters at 10, an item at 10 goes to
// 15 and one at 9 stays, even if it reaches past 10.
void DetailsModel::UpdateAttachmentPositions(qint32 vlngStart, qint32 vlngChange)
{
    for (const auto& item : Attachments())
        if (item && item->Start() >= vlngStart)
            item->setStart(shifted(item->Start(), vlngChange));
}

void DetailsModel::UpdateHyperlinkPositions(qint32 vlngStart, qint32 vlngChange)
{
    for (const auto& item : Hyperlinks())
        if (item && item->Start() >= vlngStart)
            item->setStart(shifted(item->Start(), vlngChange));
}

// Mid returns fewer characters near the end of the text, so an item that no longer fits there
// counts as out of place.
bool DetailsModel::InPlace(const clsAttachment& item) const
{
    return Mid(item.Start(), item.Length()) == item.DisplayName();
}

bool DetailsModel::InPlace(const clsHyperlink& item) const
{
    return Mid(item.Start(), item.Length()) == item.LinkText();
}

// Only hits closer than limit count, and of two equally near the earlier wins. For "ab" in "ab ab
// ab" around 4, the hits 0, 3 and 6 lie 4, 1 and 2 away, so the result is 3. Without a hit it is
// -1.
qint32 DetailsModel::NearestOccurrence(const QString& text, const QString& what, qint32 around, qint32 limit)
{
    if (what.isEmpty())
        return -1;
    qint32 best = limit;
    qint32 candidate = -1;
    // Every occurrence counts, overlapping ones included.
    for (qsizetype hit = text.indexOf(what); hit >= 0; hit = text.indexOf(what, hit + 1)) {
        const qint64 distance = std::llabs(qint64(hit) - around);
        if (distance < best) {
            best = qint32(distance);
            candidate = qint32(hit);
        } else if (hit > around) {
            break; // later hits only lie further away
        }
    }
    return candidate;
}

void DetailsModel::AdjustThisAttachment(clsAttachment& rudtAttachment) const
{
    // With the text's length as limit, a start inside the text can reach every hit. One far behind
    // the end may reach none: at length 10, start 25 and a hit at 8, the distance 17 is too great
    // and the start stays.
    const qint32 found = NearestOccurrence(m_text, rudtAttachment.DisplayName(), rudtAttachment.Start(), Length());
    if (found >= 0)
        rudtAttachment.setStart(found);
}

void DetailsModel::AdjustThisHyperlink(clsHyperlink& rudtHyperlink) const
{
    const qint32 found = NearestOccurrence(m_text, rudtHyperlink.LinkText(), rudtHyperlink.Start(), Length());
    if (found >= 0)
        rudtHyperlink.setStart(found);
}

// True means some item was out of place, even if its text was not found again, so the caller knows
// to redraw.
bool DetailsModel::CheckAttachmentMarkers()
{
    bool mismatch = false;
    for (const auto& item : Attachments()) {
        if (item && !InPlace(*item)) {
            AdjustThisAttachment(*item);
            mismatch = true;
        }
    }
    return mismatch;
}

bool DetailsModel::CheckHyperlinkMarkers()
{
    bool mismatch = false;
    for (const auto& item : Hyperlinks()) {
        if (item && !InPlace(*item)) {
            AdjustThisHyperlink(*item);
            mismatch = true;
        }
    }
    return mismatch;
}
