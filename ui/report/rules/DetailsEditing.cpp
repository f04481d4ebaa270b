/*
 * Carries out the edits of a details text in which attachment names and links lie as items with a
 * Start and a length, and keeps text and items matched. The model holds the text and both item
 * lists; caret, selection, colours and clipboard are reached through the surface, and the editing
 * commands work on the selection they read there. Cut, Backspace, paste over a selection and
 * typing over a selected link all go through HandleDelete, which holds the rules for removing
 * text. A change of the text needs a matching UpdateLinkPositions, or the items behind it point at
 * the wrong characters.
 */
#include "ui/report/rules/DetailsEditing.h"

#include "core/Codec.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"

#include <algorithm>
#include <vector>

namespace {

// Ends in 64 bits: a Start read from a stored report may lie anywhere.
qint64 endOf(qint32 start, qint32 length)
{
    return qint64(start) + length;
}

// The overlap of an item (start, length) with a selection [s, e): the
// selection begins or ends strictly inside the item, or covers it.
bool overlaps(qint32 start, qint32 length, qint64 s, qint64 e)
{
    // For an item at 10 with length 5, a caret at 12 overlaps, but a caret at 10 or 15 does not,
    // as it only touches the item. A selection from 5 to 10 does not overlap either, while 5 to 11
    // does.
    const qint64 end = endOf(start, length);
    return (start < s && s < end) || (start < e && e < end) || (s <= start && end <= e);
}

bool yes(qint32 text, qint32 title)
{
    // Only Yes removes anything: a question closed some other way keeps the text.
    return UserPrompt::current().msgBox(Local::ResolveLocString(text), Vb::vbYesNo | Vb::vbQuestion,
                                        Local::ResolveLocString(title))
           == Vb::vbYes;
}

// One change of the box: laid out once when it ends, also when it ends by an error.
class Change {
public:
    explicit Change(DetailsSurface& s) : m_s(s) { m_s.BeginChange(); }
    ~Change() { m_s.EndChange(); }
    // A copy would call EndChange a second time for a single BeginChange.
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

private:
    DetailsSurface& m_s;
};

template <class List, class Item>
void removeItem(List& list, const Item* item)
{
    // Compares pointers, not contents, so a twin with the same Start and name stays. The list
    // counts from 1, and the walk stops at the first match, because the removal shifts the indexes
    // behind it.
    for (qint32 i = list.Count(); i >= 1; --i) {
        if (list.Item(i).get() == item) {
            list.Remove(i);
            return;
        }
    }
}

} // namespace

DetailsEditing::DetailsEditing(DetailsModel& model, DetailsSurface& surface) : m_model(model), m_s(surface) {}

// ---------------------------------------------------------------- the protected history

bool DetailsEditing::InProtectedArea() const
{
    if (m_s.Mode() == 9)
        return false;
    // Testing the start is enough: a selection reaches forward from it, so one that starts at or
    // behind the boundary touches no history. A caret exactly at ProtectedLength may edit.
    return m_s.SelStart() < m_s.ProtectedLength();
}

void DetailsEditing::refuseInHistory()
{
    m_s.StatusBarMessage(Local::ResolveLocString(5595));
    m_s.Beep();
}

bool DetailsEditing::AllowBoxEdit(qint32 start)
{
    // The rule of InProtectedArea applied to a position the caller passes, which need not be the
    // current selection. A view-only box just beeps; the history also explains itself in the
    // status bar.
    if (m_s.ViewOnly()) {
        m_s.Beep();
        return false;
    }
    if (m_s.Mode() != 9 && start < m_s.ProtectedLength()) {
        refuseInHistory();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- item tests

bool DetailsEditing::SelectedTextOverlapsThisAttachment(const clsAttachment& vudtAttachment) const
{
    return overlaps(vudtAttachment.Start(), vudtAttachment.Length(), m_s.SelStart(), selEnd());
}

bool DetailsEditing::SelectedTextOverlapsThisHyperlink(const clsHyperlink& vudtHyperlink) const
{
    return withErrorTag("frmProblemReport:SelectedTextOverlapsThisHyperlink ", [&] {
        return overlaps(vudtHyperlink.Start(), vudtHyperlink.Length(), m_s.SelStart(), selEnd());
    });
}

qint16 DetailsEditing::SelectedTextOverlapsAttachments() const
{
    const qint64 s = m_s.SelStart();
    const qint64 e = selEnd();
    qint16 count = 0;
    for (const auto& a : m_model.Attachments())
        if (a && overlaps(a->Start(), a->Length(), s, e))
            ++count;
    return count;
}

bool DetailsEditing::SelectedTextOverlapsHyperlinks() const
{
    const qint64 s = m_s.SelStart();
    const qint64 e = selEnd();
    for (const auto& h : m_model.Hyperlinks())
        if (h && overlaps(h->Start(), h->Length(), s, e))
            return true;
    return false;
}

bool DetailsEditing::CursorIsRightInFrontOfAttachment() const
{
    return withErrorTag("frmProblemReport:CursorIsRightInFrontOfAttachment ", [&] {
        // Covers the caret position that the overlap test leaves out: at an item's Start the caret
        // touches the name without being in it, yet Delete would eat its first character.
        const qint32 caret = m_s.SelStart();
        for (const auto& a : m_model.Attachments())
            if (a && a->Start() == caret)
                return true;
        return false;
    });
}

bool DetailsEditing::CursorIsRightInFrontOfHyperlink() const
{
    return withErrorTag("frmProblemReport:CursorIsRightInFrontOfHyperlink ", [&] {
        return GetAdjacentHyperlink() != nullptr;
    });
}

bool DetailsEditing::CursorAtEndOfLine() const
{
    // Lines end in CR LF, so the caret is at a line's end when a CR follows. At the end of the
    // whole text no CR follows, and the answer is false.
    const qint32 caret = m_s.SelStart();
    return caret < m_model.Length() && m_model.Text().at(caret) == u'\r';
}

bool DetailsEditing::CursorIsOnThisAttachment(const clsAttachment& vudtAttachment) const
{
    const qint64 caret = m_s.SelStart();
    // One position narrower than CursorIsInsideAttachment: for a name at 10 with length 5, carets
    // 11 to 13 count here, while 14 counts only there.
    return vudtAttachment.Start() < caret && caret < endOf(vudtAttachment.Start(), vudtAttachment.Length()) - 1;
}

bool DetailsEditing::CursorIsOnAttachment() const
{
    for (const auto& a : m_model.Attachments())
        if (a && CursorIsOnThisAttachment(*a))
            return true;
    return false;
}

bool DetailsEditing::CursorIsInsideAttachment() const
{
    const qint64 caret = m_s.SelStart();
    for (const auto& a : m_model.Attachments())
        if (a && a->Start() < caret && caret < endOf(a->Start(), a->Length()))
            return true;
    return false;
}

bool DetailsEditing::InsertionSplitsHyperlink() const
{
    // True only if link text remains on both sides of the selection. In a link at 10 with length
    // 7, replacing 12 to 14 would split it; replacing 10 to 12 or 12 to 17 would not.
    const qint64 s = m_s.SelStart();
    const qint64 e = selEnd();
    for (const auto& h : m_model.Hyperlinks())
        if (h && h->Start() < s && e < endOf(h->Start(), h->Length()))
            return true;
    return false;
}

std::shared_ptr<clsHyperlink> DetailsEditing::GetAdjacentHyperlink() const
{
    return withErrorTag("frmProblemReport:GetAdjacentHyperlink ", [&]() -> std::shared_ptr<clsHyperlink> {
        const qint32 caret = m_s.SelStart();
        for (const auto& h : m_model.Hyperlinks())
            if (h && h->Start() == caret)
                return h;
        return nullptr;
    });
}

bool DetailsEditing::HasItems()
{
    return m_model.Attachments().Count() > 0 || m_model.Hyperlinks().Count() > 0;
}

// ---------------------------------------------------------------- widening the selection

void DetailsEditing::SelectAdjacentAttachment()
{
    // Selects and colours the name, so that the user sees what the following question is about.
    // The caret does not move, and without an attachment at it the selection stays as it was.
    const qint32 caret = m_s.SelStart();
    for (const auto& a : m_model.Attachments()) {
        if (a && a->Start() == caret) {
            m_s.setSelLength(a->Length());
            m_s.setSelColor(DeletionColor);
            return;
        }
    }
}

void DetailsEditing::SelectOverlapedAttachments()
{
    // Widening by one name may reach into a neighbour that overlaps it; the
    // walk is repeated until the selection holds whole names only.
    for (bool widened = true; widened;) {
        widened = false;
        for (const auto& a : m_model.Attachments()) {
            if (!a || !SelectedTextOverlapsThisAttachment(*a))
                continue;
            // Both ends are widened from values saved before the change. With 12 to 14 selected
            // and a name at 10 to 15, the start goes to 10 with length 4, then the length grows to
            // 5. The end is cut to the text's length, as a stored item may reach beyond it.
            const qint32 start = m_s.SelStart();
            const qint32 length = m_s.SelLength();
            if (a->Start() < start) {
                m_s.setSelStart(a->Start());
                m_s.setSelLength(length + (start - m_s.SelStart()));
            }
            const qint64 end = endOf(a->Start(), a->Length());
            if (end > selEnd())
                m_s.setSelLength(qint32(std::min<qint64>(end, m_model.Length()) - m_s.SelStart()));
            // Compares what the box really took, not what was asked of it. An item that lies
            // partly outside the text can then not widen the selection again and again, and the
            // loop ends.
            widened = widened || m_s.SelStart() != start || m_s.SelLength() != length;
        }
    }
    m_s.setSelColor(DeletionColor);
}

// ---------------------------------------------------------------- removing items

void DetailsEditing::DeleteAttachment(qint32 vlngStart)
{
    AttachmentList& list = m_model.Attachments();
    // Removes only the first attachment with this Start, and only from the list: the text and the
    // positions of the other items are left to the caller.
    for (qint32 i = 1; i <= list.Count(); ++i) {
        if (list.Item(i) && list.Item(i)->Start() == vlngStart) {
            list.Remove(i);
            return;
        }
    }
}

void DetailsEditing::DeleteHyperlink(qint32 vlngStart)
{
    withErrorTag("frmProblemReport:DeleteHyperlink ", [&] {
        HyperlinkList& list = m_model.Hyperlinks();
        for (qint32 i = 1; i <= list.Count(); ++i) {
            if (list.Item(i) && list.Item(i)->Start() == vlngStart) {
                list.Remove(i);
                return;
            }
        }
    });
}

void DetailsEditing::DeleteSelectedAttachments()
{
    // Taken out by identity: two attachments may share a Start.
    std::vector<const clsAttachment*> overlapped;
    for (const auto& a : m_model.Attachments())
        if (a && SelectedTextOverlapsThisAttachment(*a))
            overlapped.push_back(a.get());
    // Removed after the walk, because taking items out during it would disturb the iteration over
    // the same list.
    for (const clsAttachment* a : overlapped)
        removeItem(m_model.Attachments(), a);
}

void DetailsEditing::DeleteOrUpdateHyperlinks(qint32 lngStart, qint32 lngLength)
{
    withErrorTag("frmProblemReport:DeleteOrUpdateHyperlinks ", [&] {
        HyperlinkList& list = m_model.Hyperlinks();
        // Both ends are the last character covered, not the one behind it: a deletion at 12 of 3
        // characters has b = 14, and a link at 10 with 7 characters has l = 16.
        const qint64 b = qint64(lngStart) + lngLength - 1;
        // Walked from the back, so that a removal does not make the loop skip the next link.
        for (qint32 i = list.Count(); i >= 1; --i) {
            const auto h = list.Item(i);
            if (!h)
                continue;
            const qint64 s = h->Start();
            const qint64 l = qint64(h->Start()) + h->Length() - 1;
            if (s >= lngStart && l <= b) {
                list.Remove(i);
            } else if (l >= lngStart && s <= b) {
                const QString text = h->LinkText();
                // The deletion lies inside the link, and the two remaining ends join: "example" at
                // 10 with 12 to 14 deleted keeps 2 characters on the left and 2 on the right,
                // "exle".
                if (s < lngStart && l > b) {
                    h->setLinkText(text.left(lngStart - s) + text.right(l - b));
                } else if (s < lngStart) {
                    h->setLinkText(text.left(lngStart - s));
                } else {
                    // The link loses its head. With 8 to 11 deleted, "example" at 10 becomes
                    // "ample" and starts at 8, where it stands once the text is gone. It has its
                    // final Start now, so the caller's shift must begin behind the deleted range,
                    // or the link would move twice.
                    h->setLinkText(text.right(l - b));
                    h->setStart(lngStart);
                }
            }
        }
    });
}

void DetailsEditing::InsertCharInHyperlink(qint32 lngPosition, const QString& strChar)
{
    withErrorTag("frmProblemReport:InsertCharInHyperlink ", [&] {
        for (const auto& h : m_model.Hyperlinks()) {
            // A position at the link's Start lies in front of the link and leaves it alone. At 12,
            // "X" makes "exXample" of a link "example" at 10. Only the link's text changes here;
            // the box and the positions behind are the caller's part.
            if (!h || !(h->Start() < lngPosition && lngPosition <= h->Last()))
                continue;
            const QString text = h->LinkText();
            const qint32 head = lngPosition - h->Start();
            h->setLinkText(text.left(head) + strChar + text.mid(head));
        }
    });
}

// ---------------------------------------------------------------- Delete and Backspace

void DetailsEditing::selectNextCharacter()
{
    // A CR LF pair and a surrogate pair count as one character, since half of either would leave a
    // broken text. At the end of the text a length of 1 is still asked for, so callers read back
    // the length the box took.
    const qint32 caret = m_s.SelStart();
    const QString& text = m_model.Text();
    qint32 n = 1;
    if (caret + 1 < text.size()
        && ((text.at(caret) == u'\r' && text.at(caret + 1) == u'\n')
            || (text.at(caret).isHighSurrogate() && text.at(caret + 1).isLowSurrogate())))
        n = 2;
    m_s.setSelLength(n);
}

// Deletes the selection and moves the items from shiftFrom on back by its length.
void DetailsEditing::deleteSelection(qint32 shiftFrom, qint32 length)
{
    // Items inside the selection must have been removed or cut before, as this step only moves
    // positions. Callers that have just cut a link pass the end of the selection as shiftFrom.
    m_s.setSelText(QString());
    m_model.UpdateLinkPositions(shiftFrom, -length);
}

bool DetailsEditing::deleteOverlappedAttachments()
{
    SelectOverlapedAttachments();
    // Draws the items again to take the deletion colour away and puts the caret at the start of
    // the widened selection. PasteString relies on that place when a deletion is declined.
    const auto restore = [&] {
        const qint32 caret = m_s.SelStart();
        m_s.MarkAttachmentsAndHyperlinks();
        m_s.setSelStart(caret);
    };
    // A name that reaches back into the history is not taken apart either.
    if (InProtectedArea()) {
        restore();
        refuseInHistory();
        return false;
    }
    if (!yes(5528, 5529)) {
        restore();
        CheckMarkers();
        return false;
    }
    // Begun after the question, so that the box is not held in an open change while the dialog
    // waits. For a name at 10 with length 5, start + d is 15: an item at 20 moves to 15, and a
    // link just cut to begin at 10 stays.
    Change change(m_s);
    const qint32 start = m_s.SelStart();
    const qint32 d = m_s.SelLength();
    DeleteSelectedAttachments();
    DeleteOrUpdateHyperlinks(start, d);
    deleteSelection(start + d, d);
    CheckMarkers();
    return true;
}

bool DetailsEditing::deleteAdjacentAttachment()
{
    SelectAdjacentAttachment();
    if (!yes(5530, 5531)) {
        m_s.setSelColor(Settings().glngAttachmentColor);
        m_s.setSelStart(m_s.SelStart());
        CheckMarkers();
        return false;
    }
    Change change(m_s);
    // The selection still holds exactly the name chosen above, so its length is also the distance
    // by which the items behind it move back.
    const qint32 start = m_s.SelStart();
    const qint32 e = m_s.SelLength();
    DeleteSelectedAttachments();
    deleteSelection(start + e, e);
    CheckMarkers();
    return true;
}

bool DetailsEditing::HandleDelete()
{
    // True means that the deletion was carried out, also at the end of the text, where there is
    // nothing to delete. False means refused or declined, with the text unchanged. The order of
    // the cases matters: each later one relies on the earlier ones having found nothing.
    return withErrorTag("frmProblemReport:HandleDelete ", [&]() -> bool {
        if (m_s.ViewOnly()) {
            m_s.Beep();
            return false;
        }
        if (InProtectedArea()) {
            refuseInHistory();
            return false;
        }
        // Asked before the links, because a selection may hold both kinds: this way takes the
        // user's consent for the names and cuts the links as well.
        if (SelectedTextOverlapsAttachments() != 0)
            return deleteOverlappedAttachments();
        if (SelectedTextOverlapsHyperlinks()) {
            Change change(m_s);
            // An empty selection here is a caret inside a link, where Delete takes one character.
            // In "example" at 10 with the caret at 12 the "a" goes, the link becomes "exmple", and
            // items from 13 on move back by 1.
            if (m_s.SelLength() == 0)
                selectNextCharacter();
            const qint32 start = m_s.SelStart();
            const qint32 d = m_s.SelLength();
            DeleteOrUpdateHyperlinks(start, d);
            deleteSelection(start + d, d);
            CheckMarkers();
            return true;
        }
        // Only a caret gets this far: a selection that starts at a name and holds at least one
        // character would have overlapped it above.
        if (CursorIsRightInFrontOfAttachment())
            return deleteAdjacentAttachment();
        // No question from here on: the change is laid out once.
        Change change(m_s);
        if (CursorIsRightInFrontOfHyperlink()) {
            const auto h = GetAdjacentHyperlink();
            selectNextCharacter();
            const qint32 start = m_s.SelStart();
            const qint32 n = m_s.SelLength();
            if (n > 0) {
                m_s.setSelText(QString());
                // A link used up by the deletion is taken out before the shift. Otherwise it keeps
                // its Start and loses its first characters: "example" at 10 becomes "xample" at
                // 10, and the shift begins at 11 so that the link itself stays.
                if (h->Length() <= n) {
                    removeItem(m_model.Hyperlinks(), h.get());
                    m_model.UpdateLinkPositions(start, -n);
                } else {
                    h->setLinkText(h->LinkText().mid(n));
                    m_model.UpdateLinkPositions(start + n, -n);
                }
            }
            CheckMarkers();
            return true;
        }
        if (m_s.SelLength() == 0) {
            selectNextCharacter();
            const qint32 start = m_s.SelStart();
            const qint32 n = m_s.SelLength();
            if (n > 0) // nothing follows the end of the text
                deleteSelection(start, n);
            CheckMarkers();
            return true;
        }
        const qint32 start = m_s.SelStart();
        const qint32 length = m_s.SelLength();
        // No item overlaps this selection, so whatever begins from its start on lies behind it and
        // moves back by the full length.
        m_model.UpdateLinkPositions(start, -length);
        m_s.setSelText(QString());
        CheckMarkers();
        return true;
    });
}

bool DetailsEditing::HandleBackspace()
{
    return withErrorTag("frmProblemReport:HandleBackspace ", [&]() -> bool {
        // Backspace selects the character before the caret and then follows the rules of Delete.
        // With the caret at 15, right behind a name at 10 with length 5, the selection 14 to 15
        // overlaps the name, and the question covers the whole of it.
        if (m_s.SelLength() == 0) {
            const qint32 caret = m_s.SelStart();
            // Nothing stands before the start of the text.
            if (caret == 0)
                return false;
            // A line break goes whole, as does a character of two code units.
            const QString& text = m_model.Text();
            qint32 back = 1;
            if (caret >= 2
                && ((text.at(caret - 2) == u'\r' && text.at(caret - 1) == u'\n')
                    || (text.at(caret - 2).isHighSurrogate() && text.at(caret - 1).isLowSurrogate())))
                back = 2;
            m_s.setSelStart(caret - back);
            m_s.setSelLength(back);
        }
        return HandleDelete();
    });
}

// ---------------------------------------------------------------- marker checks

void DetailsEditing::CheckAttachmentMarkers()
{
    withErrorTag("frmProblemReport:CheckAttachmentMarkers ", [&] {
        if (m_model.CheckAttachmentMarkers())
            m_s.MarkAttachmentsAndHyperlinks();
    });
}

void DetailsEditing::CheckHyperlinkMarkers()
{
    withErrorTag("frmProblemReport:CheckHyperlinkMarkers ", [&] {
        if (m_model.CheckHyperlinkMarkers())
            m_s.MarkAttachmentsAndHyperlinks();
    });
}

void DetailsEditing::CheckMarkers()
{
    withErrorTag("frmProblemReport:CheckMarkers ", [&] {
        CheckAttachmentMarkers();
        CheckHyperlinkMarkers();
    });
}

// ---------------------------------------------------------------- the clipboard

std::shared_ptr<AttachmentList> DetailsEditing::GetAttachmentsInSelectedText() const
{
    return withErrorTag("frmProblemReport:GetAttachmentsInSelectedText ", [&] {
        auto copies = std::make_shared<AttachmentList>();
        // Starts are stored relative to the selection, so that a paste only adds its own position:
        // an attachment at 112 in a selection from 100 is kept as 12 and lands at 52 when pasted
        // at 40.
        const qint32 s = m_s.SelStart();
        const qint64 e = selEnd();
        for (const auto& a : m_model.Attachments()) {
            if (!a || a->Start() < s || a->Start() >= e)
                continue;
            // A new object, not the one in the report: later edits move the original's Start, and
            // the copied position must not follow.
            auto copy = std::make_shared<clsAttachment>();
            copy->setStart(a->Start() - s);
            copy->setDisplayName(a->DisplayName());
            copy->setFilename(a->Filename());
            copy->setFilePathname(a->FilePathname());
            copy->setFileIdentity(a->FileIdentity());
            copies->Add(copy);
        }
        return copies;
    });
}

std::shared_ptr<HyperlinkList> DetailsEditing::GetHyperlinksInSelectedText() const
{
    return withErrorTag("frmProblemReport:GetHyperlinksInSelectedText ", [&] {
        auto copies = std::make_shared<HyperlinkList>();
        const qint32 s = m_s.SelStart();
        const qint64 e = selEnd();
        for (const auto& h : m_model.Hyperlinks()) {
            if (!h || h->Start() < s || h->Start() >= e)
                continue;
            // Only links that begin in the selection come this far. The tail of a link that starts
            // before it is copied as plain text.
            auto copy = std::make_shared<clsHyperlink>();
            copy->setStart(h->Start() - s);
            // A link that runs on behind the copy keeps only the part copied,
            // so that its text stands where the paste puts it.
            copy->setLinkText(h->LinkText().left(qsizetype(e - h->Start())));
            copy->setUrl(h->Url());
            copies->Add(copy);
        }
        return copies;
    });
}

void DetailsEditing::HandleCopy()
{
    withErrorTag("frmProblemReport:HandleCopy ", [&] {
        Change change(m_s);
        // Emptied even if nothing is selected. In that case no text is set afterwards, and the
        // clipboard stays empty.
        m_s.ClearClipboard();
        const bool attachments = SelectedTextOverlapsAttachments() != 0;
        const bool hyperlinks = !attachments && SelectedTextOverlapsHyperlinks();
        // Widened before the text is read, so that the clipboard holds whole names. A link is not
        // widened: of a link selected in part, only that part is copied.
        if (attachments)
            SelectOverlapedAttachments();
        const QString text = m_model.Mid(m_s.SelStart(), m_s.SelLength());
        if (!text.isEmpty())
            m_s.SetClipboardText(text);
        // The clipboard carries text alone. This copy of it is how a later paste recognises its
        // own text and knows that the two item lists belong to it.
        mstrCopiedText = text;
        m_copiedFrom = m_s.QxNumber();
        mcolCopiedAttachments = attachments ? GetAttachmentsInSelectedText() : std::make_shared<AttachmentList>();
        mcolCopiedHyperlinks =
            attachments || hyperlinks ? GetHyperlinksInSelectedText() : std::make_shared<HyperlinkList>();
        if (attachments || hyperlinks) {
            // The red of the widening goes; the copied text stays selected.
            const qint32 start = m_s.SelStart();
            m_s.MarkAttachmentsAndHyperlinks();
            m_s.setSelStart(start);
            m_s.setSelLength(qint32(mstrCopiedText.size()));
        }
    });
}

void DetailsEditing::HandleCut()
{
    withErrorTag("frmProblemReport:HandleCut ", [&] {
        // The copy may widen the selection to whole names, and the deletion then works on the
        // widened one. If the user declines it, the text stays and the copy remains on the
        // clipboard.
        HandleCopy();
        // Nothing copied, nothing cut: the character after the caret stays.
        if (m_s.SelLength() == 0)
            return;
        HandleDelete();
    });
}

bool DetailsEditing::HandlePaste()
{
    return withErrorTag("frmProblemReport:HandlePaste ", [&] { return PasteString(m_s.ClipboardText()); });
}

bool DetailsEditing::PasteString(const QString& text)
{
    if (m_s.ViewOnly()) {
        m_s.Beep();
        return false;
    }
    if (InProtectedArea()) {
        refuseInHistory();
        return false;
    }
    // Text pasted into a link's text would leave the link on text it no
    // longer has: refused, as inside an attachment's name.
    if (InsertionSplitsHyperlink()) {
        m_s.Beep();
        return false;
    }
    // A deletion declined leaves the caret at the start of the former
    // selection, and the text goes in there; one refused in the history
    // leaves the caret there, and nothing goes in.
    if (m_s.SelLength() > 0 && !HandleDelete() && (m_s.SelLength() > 0 || InProtectedArea()))
        return false;
    // The deletion may have moved the caret or been declined, so the place is judged again before
    // anything goes in. For an empty selection this is also the first test against the inside of
    // an attachment's name.
    CheckAttachmentMarkers();
    if (CursorIsInsideAttachment() || InsertionSplitsHyperlink()) {
        m_s.Beep();
        return false;
    }
    QStringList refused;
    {
        Change change(m_s);
        const qint32 p = m_s.SelStart();
        m_s.setSelText(text);
        // Measured by how far the caret moved, not by the length of the text, since the box may
        // store line breaks in another length.
        const qint32 n = m_s.SelStart() - p;
        // Shifted before the pasted items are added: their Starts are already final, and a shift
        // from p on would move them a second time.
        m_model.UpdateLinkPositions(p, n);
        if (!text.isEmpty() && DetailsModel::NormalizeLineBreaks(text) == mstrCopiedText) {
            const bool sameReport = m_s.QxNumber() == m_copiedFrom;
            for (const auto& a : *mcolCopiedAttachments) {
                // Without a local path the file belongs to the report it was copied from. In
                // another report there is no such file to refer to, so the name is pasted as plain
                // text.
                if (a->FilePathname().isEmpty() && !sameReport)
                    continue;
                auto item = std::make_shared<clsAttachment>();
                item->setStart(p + a->Start());
                item->setDisplayName(a->DisplayName());
                item->setFilename(a->Filename());
                item->setFilePathname(a->FilePathname());
                item->setFileIdentity(a->FileIdentity());
                // Refused as Attach refuses it: its name stays plain text.
                if (NameHeldByAnotherFile(*item)) {
                    refused << item->Filename();
                    continue;
                }
                // Added one at a time, so that the name check of the next copied attachment also
                // sees this one.
                m_model.Attachments().Add(item);
            }
            for (const auto& h : *mcolCopiedHyperlinks) {
                auto item = std::make_shared<clsHyperlink>();
                item->setStart(p + h->Start());
                item->setLinkText(h->LinkText());
                item->setUrl(h->Url());
                m_model.Hyperlinks().Add(item);
            }
        }
        m_s.MarkAttachmentsAndHyperlinks();
    }
    // Told once the paste stands whole.
    for (const QString& name : refused)
        UserPrompt::current().msgBox(Local::ResolveLocString(5521, {QStringLiteral("$AttachFilename"), name}),
                                     Vb::vbOKOnly | Vb::vbExclamation,
                                     Local::ResolveLocString(5522).remove(u'&'));
    return true;
}

bool DetailsEditing::NameHeldByAnotherFile(const clsAttachment& item) const
{
    // Names are compared without regard to case, so "Log.txt" and "log.txt" collide. The same file
    // may stand in the text more than once: it must agree in both path and identity.
    for (const auto& a : m_model.Attachments()) {
        if (!a || a->Filename().compare(item.Filename(), Qt::CaseInsensitive) != 0)
            continue;
        // One file: the report's own (no local path), or the same file
        // attached from the same place.
        const bool sameFile = a->FilePathname() == item.FilePathname() && a->FileIdentity() == item.FileIdentity();
        if (!sameFile)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- inserting items

void DetailsEditing::InsertHyperLink(const std::shared_ptr<clsHyperlink>& udtHyperlink)
{
    withErrorTag("frmProblemReport:InsertHyperlink ", [&] {
        if (!udtHyperlink)
            Raise(VbErr::ObjectNotSet);
        Change change(m_s);
        // The link's Start is used as it comes, so the caller must have set it to the start of the
        // selection. A text of 7 characters over a selection of 3 moves the items behind by 4.
        // This runs before the Add, or the new link would be moved too, and before setSelText,
        // while the old selection can still be measured.
        m_model.UpdateLinkPositions(udtHyperlink->Start(), udtHyperlink->Length() - m_s.SelLength());
        m_model.Hyperlinks().Add(udtHyperlink);
        m_s.setSelText(udtHyperlink->LinkText());
        m_s.MarkHyperlink(*udtHyperlink);
        CheckAttachmentMarkers();
        CheckHyperlinkMarkers();
    });
}

void DetailsEditing::InsertAttachment(const std::shared_ptr<clsAttachment>& udtAttachment)
{
    withErrorTag("frmProblemReport:InsertAttachment ", [&] {
        if (!udtAttachment)
            Raise(VbErr::ObjectNotSet);
        Change change(m_s);
        // Same order as for a link. The text put in is the display name, so Length has to be the
        // length of that name.
        m_model.UpdateLinkPositions(udtAttachment->Start(), udtAttachment->Length() - m_s.SelLength());
        m_model.Attachments().Add(udtAttachment);
        m_s.setSelText(udtAttachment->DisplayName());
        m_s.MarkAttachment(*udtAttachment);
        CheckMarkers();
    });
}

std::shared_ptr<clsHyperlink> DetailsEditing::HyperlinkAtCaret() const
{
    // A caret at the link's Start is not on the link; GetAdjacentHyperlink answers for that place.
    const qint32 caret = m_s.SelStart();
    for (const auto& h : m_model.Hyperlinks())
        if (h && h->Start() < caret && caret <= h->Last())
            return h;
    return nullptr;
}

QString DetailsEditing::CurrentUrl() const
{
    const auto h = HyperlinkAtCaret();
    return h ? h->Url() : QString();
}

// ---------------------------------------------------------------- keys

void DetailsEditing::KeyDown(int& keyCode, int shift)
{
    // Setting keyCode to 0 below keeps the key from the box; a key left as it is stays the box's
    // to handle.
    m_s.StatusBarMessage(QString());
    mblnFocusEntered = false;
    // Without items the box handles every key itself.
    if (!HasItems())
        return;
    const bool shiftKey = shift & 1;
    const bool ctrl = shift & 2;
    const bool alt = shift & 4;
    switch (keyCode) {
    case 74: // J
    case 77: // M
    case 90: // Z: no undo that could bring back a deleted item's text without it
        if (ctrl)
            keyCode = 0;
        return;
    case 46: // Delete
        // The three forms of Delete are cut, delete and delete to the end of the word. With Alt
        // none applies, and the key is left to the box.
        if (shiftKey && !ctrl && !alt) {
            keyCode = 0;
            HandleCut();
        } else if (!shiftKey && !ctrl && !alt) {
            keyCode = 0;
            HandleDelete();
        } else if (ctrl && !alt) {
            // The box's word delete would leave the items behind the word
            // where they were: it goes through the deletion rules instead.
            keyCode = 0;
            if (m_s.SelLength() == 0)
                m_s.setSelLength(m_s.NextWordEnd() - m_s.SelStart());
            HandleDelete();
        }
        return;
    case 45: // Insert
        // Taken from the box in any combination: Insert with neither Ctrl nor Shift does nothing
        // here.
        keyCode = 0;
        if (ctrl)
            HandleCopy();
        else if (shiftKey)
            HandlePaste();
        return;
    case 67: // C
        if (ctrl) {
            keyCode = 0;
            HandleCopy();
        }
        return;
    case 88: // X
        if (ctrl) {
            keyCode = 0;
            HandleCut();
        }
        return;
    case 86: // V
        if (ctrl) {
            keyCode = 0;
            HandlePaste();
        }
        return;
    case 8: // Backspace
        // No modifier is looked at: as long as the text has items, Backspace together with Ctrl
        // also deletes one character by the rules above.
        keyCode = 0;
        HandleBackspace();
        return;
    default:
        return;
    }
}

void DetailsEditing::KeyPress(int& keyAscii)
{
    mintLastKeyAscii = qint16(keyAscii);
    if (m_s.ViewOnly()) {
        keyAscii = 0;
        m_s.Beep();
        m_s.StatusBarMessage(QString::fromLatin1(ViewModeRefusal));
        return;
    }
    // Backspace and Ctrl+C arrive here as characters too, but insert nothing, so the items must
    // not be moved for them.
    if (keyAscii == 8 || keyAscii == 3)
        return;
    // Typing never asks about removing a name. It is refused in or over an attachment, which has
    // to be deleted first.
    if (SelectedTextOverlapsAttachments() != 0) {
        keyAscii = 0;
        m_s.Beep();
        return;
    }
    if (InProtectedArea()) {
        keyAscii = 0;
        refuseInHistory();
        return;
    }
    if (SelectedTextOverlapsHyperlinks()) {
        if (m_s.SelLength() > 0 && !HandleDelete()) {
            keyAscii = 0;
            return;
        }
        // Read after the deletion, which may have moved the start.
        const qint32 position = m_s.SelStart();
        // The character goes in here, and the links are drawn again, so that
        // the window shows the links as they are saved: typed text, which the
        // box makes plain, belongs to the link.
        Change change(m_s);
        if (keyAscii == 13) {
            // A line break ends the link there; what followed it in the link
            // stays as plain text behind the break.
            for (const auto& h : m_model.Hyperlinks())
                if (h && h->Start() < position && position <= h->Last())
                    h->setLinkText(h->LinkText().left(position - h->Start()));
            // With a link "example" at 10 and Enter at 12, the link keeps "ex", the break stands
            // at 12, and items from 12 on move by 2.
            m_s.setSelText(QStringLiteral("\r\n"));
            m_model.UpdateLinkPositions(position, 2);
        } else {
            // As the details store it, so the link keeps the text it covers.
            const QString typed = Codec::Storable(QString(QChar(char16_t(keyAscii))));
            // Does nothing if the deletion has left the caret outside a link; the character then
            // goes in as plain text.
            InsertCharInHyperlink(position, typed);
            m_s.setSelText(typed);
            m_model.UpdateLinkPositions(position, 1);
        }
        // The character is in the text already; passed on, it would appear twice.
        keyAscii = 0;
        m_s.MarkAttachmentsAndHyperlinks();
        return;
    }
    m_s.StatusBarMessage(QString());
    // Here the box inserts the character itself after this method, and only the items are moved
    // ahead of it. Enter counts as 2 for CR LF. Typed over 5 selected characters, a letter moves
    // the items behind by -4 and Enter by -3.
    const qint32 n = keyAscii == 13 ? 2 : 1;
    m_model.UpdateLinkPositions(m_s.SelStart(), n - m_s.SelLength());
}

void DetailsEditing::KeyUp(int keyCode, int shift)
{
    // KeyDown clears the flag, so a key both pressed and released in the box leaves the caret
    // alone. With the flag still set, the caret goes to the end of the text.
    if (mblnFocusEntered) {
        mblnFocusEntered = false;
        m_s.setSelStart(m_model.Length());
    }
    if (keyCode == 8 && InProtectedArea()) {
        const qint32 protectedLength = m_s.ProtectedLength();
        // Without items the box carries out Backspace itself and may already have removed the
        // break. With a protected length of 100, the caret then stands at 98 with no CR LF behind
        // it. If HandleBackspace took the key, the deletion was refused, the break is still there,
        // and only the refusal below follows.
        if (m_s.SelStart() == protectedLength - 2 && m_model.Mid(protectedLength - 2, 2) != QLatin1String("\r\n")) {
            // The history's closing line break comes back.
            const qint32 caret = m_s.SelStart();
            m_s.setSelText(QStringLiteral("\r\n"));
            m_model.UpdateLinkPositions(caret, m_s.SelStart() - caret);
            m_s.setSelStart(protectedLength);
        }
        refuseInHistory();
    }
    if (shift == 2 && m_s.ViewOnly() && keyCode == 77) {
        if (m_s.DetailsMaximized())
            m_s.Minimize_txtInfo();
        else
            m_s.Maximize_txtInfo();
    }
    if (keyCode < 113 || keyCode > 120)
        CheckAttachmentMarkers();
}

// ---------------------------------------------------------------- command states

DetailsEditing::MenuStates DetailsEditing::EditMenuStates(bool attachButton, bool hyperlinkButton) const
{
    MenuStates states;
    // In view mode and in the history the states go back as they were constructed, before any
    // command is allowed.
    if (m_s.ViewOnly() || InProtectedArea())
        return states;
    states.Cut = true;
    states.Delete = true;
    if (SelectedTextOverlapsAttachments() != 0) {
        // none of the three
    } else if (SelectedTextOverlapsHyperlinks()) {
        states.EditHyperlink = true;
    } else {
        // Inserting an item needs a selection free of items and the caller's consent through the
        // state of the matching button.
        states.Attach = attachButton;
        states.InsertHyperlink = hyperlinkButton;
    }
    // Depends on the clipboard alone. PasteString can still refuse, for example inside a link.
    states.Paste = !m_s.ClipboardText().isEmpty();
    return states;
}

bool DetailsEditing::ItemButtonsAllowed() const
{
    // The same condition under which EditMenuStates offers to attach or to insert a link, but
    // without its tests for view mode and history.
    return SelectedTextOverlapsAttachments() == 0 && !SelectedTextOverlapsHyperlinks();
}
