// The attachments and hyperlinks of the details text: keeping their
// positions true and drawing them. The rules live in the details model; here
// they meet the box.
#include "ui/report/frmProblemReport.h"

#include "core/Globals.h"
#include "core/VanError.h"
#include "ui/report/DetailsBox.h"

void frmProblemReport::MarkAttachment(const clsAttachment& udtAttachment)
{
    withErrorTag("frmProblemReport:MarkAttachment ", [&] {
        txtInfo->Format(udtAttachment.Start(), udtAttachment.Length(), true,
                        DetailsBox::FromBgr(G().glngAttachmentColor));
        // Text typed next to the item is plain; the caret stands after it.
        txtInfo->setSelStart(udtAttachment.Start() + udtAttachment.Length());
    });
}

void frmProblemReport::MarkHyperlink(const clsHyperlink& udtHyperlink)
{
    withErrorTag("frmProblemReport:MarkHyperlink ", [&] {
        txtInfo->Format(udtHyperlink.Start(), udtHyperlink.Length(), true,
                        DetailsBox::FromBgr(G().glngHyperlinkColor));
        txtInfo->setSelStart(udtHyperlink.Start() + udtHyperlink.Length());
    });
}

void frmProblemReport::MarkAttachmentsAndHyperlinks()
{
    qint32 start = 0;
    qint32 length = 0;
    withErrorTag("frmProblemReport:MarkAttachmentsAndHyperlinks ", [&] {
        start = txtInfo->SelStart();
        length = txtInfo->SelLength();
        txtInfo->FormatPlain();
    });
    // An item that cannot be drawn is skipped; the others still are.
    const QColor attachment = DetailsBox::FromBgr(G().glngAttachmentColor);
    const QColor hyperlink = DetailsBox::FromBgr(G().glngHyperlinkColor);
    for (const auto& item : mcolAttachments()) {
        try {
            if (item)
                txtInfo->Format(item->Start(), item->Length(), true, attachment);
        } catch (const VanError&) {
        }
    }
    for (const auto& item : mcolHyperlinks()) {
        try {
            if (item)
                txtInfo->Format(item->Start(), item->Length(), true, hyperlink);
        } catch (const VanError&) {
        }
    }
    try {
        txtInfo->setSelStart(start);
        txtInfo->setSelLength(length);
    } catch (const VanError&) {
    }
}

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

void frmProblemReport::CheckAttachmentMarkers()
{
    withErrorTag("frmProblemReport:CheckAttachmentMarkers ", [&] {
        if (m_details->CheckAttachmentMarkers())
            MarkAttachmentsAndHyperlinks();
    });
}

void frmProblemReport::CheckHyperlinkMarkers()
{
    withErrorTag("frmProblemReport:CheckHyperlinkMarkers ", [&] {
        if (m_details->CheckHyperlinkMarkers())
            MarkAttachmentsAndHyperlinks();
    });
}

void frmProblemReport::CheckMarkers()
{
    withErrorTag("frmProblemReport:CheckMarkers ", [&] {
        CheckAttachmentMarkers();
        CheckHyperlinkMarkers();
    });
}

void frmProblemReport::AdjustThisAttachment(clsAttachment& rudtAttachment)
{
    m_details->AdjustThisAttachment(rudtAttachment);
}

void frmProblemReport::AdjustThisHyperlink(clsHyperlink& rudtHyperlink)
{
    m_details->AdjustThisHyperlink(rudtHyperlink);
}
