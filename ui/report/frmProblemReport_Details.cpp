// The attachments and hyperlinks of the details text: keeping their
// positions true and drawing them. The rules live in the details model; here
// they meet the box.
#include "ui/report/frmProblemReport.h"

#include "core/Globals.h"
#include "core/VanError.h"
#include "ui/report/DetailsBox.h"

#include <algorithm>
#include <cstdint>

// Restyles a single item and leaves the caret behind it: with start 10 and length 8 the caret
// lands at 18. The previous selection is not restored, unlike in MarkAttachmentsAndHyperlinks.
void frmProblemReport::MarkAttachment(const clsAttachment& udtAttachment)
{
    withErrorTag("frmProblemReport:MarkAttachment ", [&] {
        txtInfo->Format(udtAttachment.Start(), udtAttachment.Length(), true,
                        DetailsBox::FromBgr(Settings().glngAttachmentColor));
        // Text typed next to the item is plain; the caret stands after it.
        txtInfo->setSelStart(udtAttachment.Start() + udtAttachment.Length());
    });
}

void frmProblemReport::MarkHyperlink(const clsHyperlink& udtHyperlink)
{
    withErrorTag("frmProblemReport:MarkHyperlink ", [&] {
        txtInfo->Format(udtHyperlink.Start(), udtHyperlink.Length(), true,
                        DetailsBox::FromBgr(Settings().glngHyperlinkColor));
        // The caret goes behind the link for the same reason as in MarkAttachment.
        txtInfo->setSelStart(udtHyperlink.Start() + udtHyperlink.Length());
    });
}

// Redraws all items in one pass and then puts the user's selection back.
void frmProblemReport::MarkAttachmentsAndHyperlinks()
{
    // Declared outside the lambda because the restore at the end needs them.
    qint32 start = 0;
    qint32 length = 0;
    withErrorTag("frmProblemReport:MarkAttachmentsAndHyperlinks ", [&] {
        start = txtInfo->SelStart();
        length = txtInfo->SelLength();
    });
    // Everything plain, then the attachments and the hyperlinks in list
    // order; only what looks different is restyled. An item that cannot be
    // drawn is skipped.
    DetailsLooks::Look attachment{true, DetailsBox::FromBgr(Settings().glngAttachmentColor)};
    DetailsLooks::Look hyperlink{true, DetailsBox::FromBgr(Settings().glngHyperlinkColor)};
    std::vector<DetailsLooks::Piece> pieces;
    // Null entries are counted too, so this is an upper bound and the vector need not grow.
    pieces.reserve(size_t(mcolAttachments().Count() + mcolHyperlinks().Count()));
    // A piece holds start and end, not length. The sum is made in 64 bits and capped: start
    // 2147483640 with length 20 would overflow 32 bits and ends at 2147483647 instead.
    for (const auto& item : mcolAttachments())
        if (item)
            pieces.push_back({item->Start(), qint32(std::min<qint64>(qint64(item->Start()) + item->Length(), INT32_MAX)), attachment});
    for (const auto& item : mcolHyperlinks())
        if (item)
            pieces.push_back({item->Start(), qint32(std::min<qint64>(qint64(item->Start()) + item->Length(), INT32_MAX)), hyperlink});
    withErrorTag("frmProblemReport:MarkAttachmentsAndHyperlinks ", [&] { txtInfo->DrawItems(pieces); });
    // Failing to restore the selection is no reason to fail the redraw, so a VanError here is
    // dropped.
    try {
        txtInfo->setSelStart(start);
        txtInfo->setSelLength(length);
    } catch (const VanError&) {
    }
}

// The position updates go to the details model, which holds the rules; the window only adds the
// error tag.
void frmProblemReport::UpdateLinkPositions(qint32 lngStart, qint32 lngChange)
{
    withErrorTag("frmProblemReport:UpdateLinkPositions ", [&] { m_details->UpdateLinkPositions(lngStart, lngChange); });
}

void frmProblemReport::UpdateAttachmentPositions(qint32 vlngStart, qint32 vlngChange)
{
    withErrorTag("frmProblemReport:UpdateAttachmentPositions ",
                 [&] { m_details->UpdateAttachmentPositions(vlngStart, vlngChange); });
}

void frmProblemReport::UpdateHyperlinkPositions(qint32 vlngStart, qint32 vlngChange)
{
    withErrorTag("frmProblemReport:UpdateHyperlinkPositions ",
                 [&] { m_details->UpdateHyperlinkPositions(vlngStart, vlngChange); });
}

// The marker checks go to the editing object instead of the model, and no error tag is added here.
void frmProblemReport::CheckAttachmentMarkers()
{
    m_editing->CheckAttachmentMarkers();
}

void frmProblemReport::CheckHyperlinkMarkers()
{
    m_editing->CheckHyperlinkMarkers();
}

void frmProblemReport::CheckMarkers()
{
    m_editing->CheckMarkers();
}

// The item is passed by reference, so the model works on the caller's own object.
void frmProblemReport::AdjustThisAttachment(clsAttachment& rudtAttachment)
{
    m_details->AdjustThisAttachment(rudtAttachment);
}

void frmProblemReport::AdjustThisHyperlink(clsHyperlink& rudtHyperlink)
{
    m_details->AdjustThisHyperlink(rudtHyperlink);
}
