// Items put into the details at the caret: an attached file (chosen or
// dropped) and a hyperlink, and changing a hyperlink's address.
#include "ui/report/frmProblemReport.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/report/QXFILE.h"
#include "startup/ClientSubs_Status.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmInsertHyperlink.h"
#include "ui/report/rules/AttachmentFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

namespace {

constexpr const char* HyperlinkTitle = "Insert Hyperlink";

// A text the stored item lines can carry: ";" ends a field there, and a
// control character would not come back as it went.
bool storable(const QString& text)
{
    for (const QChar c : text)
        if (c == u';' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

qint32 nameRefusal(AttachmentFiles::NameFault fault)
{
    switch (fault) {
    case AttachmentFiles::NameFault::None:
        return 0;
    case AttachmentFiles::NameFault::ItemLine:
        return 5605;
    case AttachmentFiles::NameFault::NotPlain:
        return 9970;
    case AttachmentFiles::NameFault::CodePage:
        return 9971;
    case AttachmentFiles::NameFault::ReadBack:
        return 9972;
    }
    return 9970;
}

// A link the report's line would bring back changed is refused as it is entered.
bool readsBack(const QString& linkText, const QString& url)
{
    clsHyperlink link;
    link.setLinkText(linkText);
    link.setUrl(url);
    return QXFILE::HyperlinkReadsBack(link);
}

QString titleOf(qint32 text)
{
    return Local::ResolveLocString(text).remove(u'&');
}

} // namespace

bool frmProblemReport::IsDuplicateAttachment(const QString& strFilename)
{
    return withErrorTag("frmProblemReport:IsDuplicateAttachment ", [&] {
        // The server's folder does not tell "A.txt" from "a.txt": the second
        // would overwrite the first one's file.
        for (const auto& a : mcolAttachments())
            if (a && a->Filename().compare(strFilename, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    });
}

bool frmProblemReport::IsOkToUploadAttachment(const QString& strPathName)
{
    return withErrorTag("frmProblemReport:IsOkToUploadAttachment ", [&] {
        const qint64 kilobytes = QFileInfo(strPathName).size() / 1024;
        if (kilobytes < Settings().glngAttachmentAlertSize)
            return true;
        return UserPrompt::current().msgBox(
                   Local::ResolveLocString(9913, {QStringLiteral("$FileSize"), QString::number(kilobytes)}),
                   Vb::vbYesNo | Vb::vbQuestion, Local::ResolveLocString(9912))
               == Vb::vbYes;
    });
}

void frmProblemReport::InsertAttachment(const std::shared_ptr<clsAttachment>& udtAttachment)
{
    m_editing->InsertAttachment(udtAttachment);
}

void frmProblemReport::InsertHyperLink(const std::shared_ptr<clsHyperlink>& udtHyperlink)
{
    m_editing->InsertHyperLink(udtHyperlink);
}

void frmProblemReport::AttachFile(const QString& path)
{
    const QString name = UTIL::FilenameFromPath(path);
    if (name.isEmpty())
        return;
    // Only a regular file is attached; anything else is told before it is opened.
    if (QFileInfo::exists(path) && !AttachmentFiles::IsRegularFile(path)) {
        UserPrompt::current().msgBox(Local::ResolveLocString(10120, {QStringLiteral("$AttachFilename"), name}),
                                     Vb::vbOKOnly | Vb::vbExclamation, titleOf(5581));
        return;
    }
    if (!UTIL::FileExistsSimple(path))
        return;
    // A name is put in as it is: never inside another item's text.
    DetailsEditing& editing = *m_editing;
    if (editing.CursorIsInsideAttachment() || editing.SelectedTextOverlapsAttachments() != 0
        || editing.SelectedTextOverlapsHyperlinks() || editing.InsertionSplitsHyperlink()) {
        QApplication::beep();
        return;
    }
    // Refused here what the save could not send or store, before anything is saved.
    if (const qint32 refusal = nameRefusal(AttachmentFiles::AttachmentNameFault(name))) {
        UserPrompt::current().msgBox(Local::ResolveLocString(refusal, {QStringLiteral("$AttachFilename"), name}),
                                     Vb::vbOKOnly | Vb::vbExclamation, titleOf(5581));
        return;
    }
    if (IsDuplicateAttachment(name)) {
        UserPrompt::current().msgBox(Local::ResolveLocString(5521, {QStringLiteral("$AttachFilename"), name}),
                                     Vb::vbOKOnly | Vb::vbExclamation, titleOf(5522));
        return;
    }
    // The file as it is now: the save sends this one or none.
    const std::optional<Paths::FileIdentity> identity = Paths::IdentityOf(path);
    if (!identity)
        return;
    auto item = std::make_shared<clsAttachment>();
    item->setDisplayName(name);
    item->setFilename(name);
    item->setFilePathname(path);
    item->setFileIdentity(identity);
    item->setStart(txtInfo->SelStart());
    if (IsOkToUploadAttachment(path))
        InsertAttachment(item);
}

void frmProblemReport::mnuEditAttach_Click()
{
    // Any error, a cancelled file dialog among them, ends the command quietly.
    try {
        if (InProtectedArea()) {
            UserPrompt::current().msgBox(Local::ResolveLocString(5602), Vb::vbOKOnly | Vb::vbExclamation, titleOf(5581));
            return;
        }
        const QString path = UserPrompt::current().openFileName(titleOf(5581), QString(), QString());
        if (path.isEmpty())
            return;
        AttachFile(path);
    } catch (const VanError&) {
    }
}

void frmProblemReport::txtInfo_OLEDragDrop(const QStringList& files)
{
    ErrorLog::EndOfChain("frmProblemReport:txtInfo_OLEDragDrop ", [&] {
        if (InProtectedArea() || mblnViewMode) {
            QApplication::beep();
            return;
        }
        if (m_editing->CursorIsOnAttachment() || m_editing->SelectedTextOverlapsAttachments() != 0) {
            QApplication::beep();
            return;
        }
        if (files.isEmpty())
            Raise(VbErr::InvalidProcedureCall);
        // Further files are left out.
        AttachFile(files.first());
    });
}

void frmProblemReport::mnuEditInsertHyperlink_Click()
{
    if (InProtectedArea()) {
        UserPrompt::current().msgBox(QStringLiteral("You can't insert a hyperlink in a protected area."),
                                     Vb::vbOKOnly | Vb::vbExclamation, QString::fromLatin1(HyperlinkTitle));
        return;
    }
    if (mblnViewMode || !m_editing->ItemButtonsAllowed() || m_editing->CursorIsInsideAttachment()
        || m_editing->InsertionSplitsHyperlink()) {
        QApplication::beep();
        return;
    }
    frmInsertHyperlink dialog(this);
    QString linkText;
    // A refused link text brings the dialog back with what was typed, so
    // that the address is not lost.
    for (;;) {
        dialog.Tag.clear();
        dialog.exec();
        if (dialog.Tag != QLatin1String("OK"))
            return;
        // Blanks at its ends would stand at the ends of the details, which
        // the save trims: the link would move onto other text.
        linkText = UTIL::TrimBlanks(dialog.txtLinkText->text());
        // A link of no characters could be neither seen nor deleted.
        qint32 refusal = linkText.isEmpty() ? 5603 : !storable(linkText) ? 5604 : 0;
        if (refusal == 0 && !readsBack(linkText, dialog.txtURL->text()))
            refusal = 9973;
        if (refusal == 0)
            break;
        UserPrompt::current().msgBox(Local::ResolveLocString(refusal), Vb::vbOKOnly | Vb::vbExclamation,
                                     QString::fromLatin1(HyperlinkTitle));
        if (refusal == 9973)
            dialog.txtURL->setFocus();
        else
            dialog.txtLinkText->setFocus();
    }
    auto link = std::make_shared<clsHyperlink>();
    link->setUrl(dialog.txtURL->text());
    link->setLinkText(linkText);
    link->setStart(txtInfo->SelStart());
    InsertHyperLink(link);
}

void frmProblemReport::mnuEditEditHyperlink_Click()
{
    const auto link = m_editing->HyperlinkAtCaret();
    ClientSubs::StatusBarMessage(CurrentUrl());
    if (!link)
        return;
    frmInsertHyperlink dialog(this);
    dialog.txtLinkText->setText(link->LinkText());
    dialog.txtLinkText->setEnabled(false);
    dialog.txtURL->setText(link->Url());
    dialog.setWindowTitle(QStringLiteral("Edit Hyperlink"));
    // A refused address brings the dialog back with what was typed.
    for (;;) {
        dialog.Tag.clear();
        dialog.exec();
        if (dialog.Tag != QLatin1String("OK"))
            return;
        if (readsBack(link->LinkText(), dialog.txtURL->text()))
            break;
        UserPrompt::current().msgBox(Local::ResolveLocString(9973), Vb::vbOKOnly | Vb::vbExclamation,
                                     QStringLiteral("Edit Hyperlink"));
        dialog.txtURL->setFocus();
    }
    link->setUrl(dialog.txtURL->text());
}
