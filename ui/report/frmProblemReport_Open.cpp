// A double-click in the details opens the hyperlink or the attached file
// under the caret. A missing attachment file is fetched from the server into
// the cache first. Files and addresses go to the desktop to open; the client
// never runs them, and what the desktop might run is asked about first.
#include "ui/report/frmProblemReport.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/clsWebInterface.h"
#include "ui/report/rules/AttachmentFiles.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/ItemOpening.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>

#include <optional>

namespace {

QString text(qint32 number, const QStringList& pairs = {})
{
    return Local::ResolveLocString(number, pairs);
}

// The details box's double-click selects a word first; the item test wants
// the point that was clicked.
class DoubleClickPoint : public QObject {
public:
    DoubleClickPoint(DetailsBox* box, DetailsModel& model, qint32& caret)
        : QObject(box), m_box(box), m_model(model), m_caret(caret)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto* e = static_cast<QMouseEvent*>(event);
            m_caret = m_model.FromView(m_box->cursorForPosition(e->position().toPoint()).position());
        }
        return false;
    }

private:
    DetailsBox* m_box;
    DetailsModel& m_model;
    qint32& m_caret;
};

// The size the server gives for a file, or that it has none.
AttachmentFiles::ServerSize serverSize(clsWebInterface& server, const QString& name)
{
    return AttachmentFiles::ReadSizeReply(server.GetFileSize(name));
}

} // namespace

void frmProblemReport::connectItemOpening()
{
    txtInfo->viewport()->installEventFilter(new DoubleClickPoint(txtInfo, *m_details, m_dblClickCaret));
    connect(txtInfo, &DetailsBox::DblClick, this, &frmProblemReport::txtInfo_DblClick);
}

void frmProblemReport::txtInfo_DblClick()
{
    const qint32 caret = m_dblClickCaret >= 0 ? std::exchange(m_dblClickCaret, -1) : txtInfo->SelStart();
    OpenItemAt(caret);
}

void frmProblemReport::OpenItemAt(qint32 caret)
{
    // A missing file is fetched while events run.
    const CommandRun run(*this);
    try {
        withErrorTag("frmProblemReport:txtInfo_DblClick ", [&] {
            for (const auto& link : mcolHyperlinks()) {
                if (link && link->Start() <= caret && caret < link->Start() + link->Length()) {
                    OpenHyperlink(link->Url());
                    return;
                }
            }
            for (const auto& item : mcolAttachments()) {
                if (item && item->Start() < caret && caret < item->Start() + item->Length() - 1) {
                    // A copy: the fetch pumps events, and the details may change meanwhile.
                    const clsAttachment attachment = *item;
                    OpenAttachment(attachment);
                    return;
                }
            }
        });
    } catch (const VanError& e) {
        if (e.Number == VbErr::FileNotFound)
            UserPrompt::current().msgBox(
                QStringLiteral("The attached file was not found on the server, it may have been deleted."),
                Vb::vbOKOnly | Vb::vbExclamation, text(5524));
        else
            ErrorLog::DisplayError(e.Number, e.Source, e.Description);
    } catch (const std::exception& e) {
        ErrorLog::DisplayError(VbErr::InternalError, QStringLiteral("frmProblemReport:txtInfo_DblClick "),
                               QString::fromLocal8Bit(e.what()));
    }
}

void frmProblemReport::OpenHyperlink(const QString& url)
{
    const QString address = ItemOpening::AddressToOpen(url);
    if (address.isEmpty())
        return;
    // Any other kind of address may start a program or reach a local file;
    // an e-mail address may have the mail program attach one.
    if (!ItemOpening::OpensWithoutAsking(address)) {
        const int answer =
            ItemOpening::MailAsksForMore(address)
                ? UserPrompt::current().msgBox(text(10381, {QStringLiteral("$Address"), url}),
                                               Vb::vbYesNo | Vb::vbQuestion | Vb::vbDefaultButton2, text(5620))
                : UserPrompt::current().msgBox(text(5621, {QStringLiteral("$Address"), url}),
                                               Vb::vbYesNo | Vb::vbQuestion, text(5620));
        if (answer != Vb::vbYes)
            return;
    }
    // The desktop's answer is not looked at.
    Link().OpenUrl(address);
}

void frmProblemReport::OpenAttachment(const clsAttachment& attachment)
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet);
    const clsProjectConfiguration& project = *m_projectConfiguration;
    const qint32 number = mvntQxNumber.value_or(0);
    using AttachmentFiles::Layout;
    std::optional<WaitPointer> wait(std::in_place);

    // Paths of the cache and the server, refused for a name that is not a
    // bare file name (the server gives these names).
    const QString cached = AttachmentFiles::LocalPath(project.DirPath(), number, attachment.Filename(), Layout::Current);
    const bool stored = attachment.FilePathname().isEmpty();
    const QString local = stored ? cached : attachment.FilePathname();
    // A cached copy counts only as the user's own: what another user put
    // into the cache while it was shared is fetched again, and a folder of
    // theirs is refused before anything in it is read.
    const auto present = [&](const QString& path) {
        return stored ? AttachmentFiles::IsOwnCachedCopy(path) : UTIL::FileExistsSimple(path);
    };

    // A file already here in the older layout's folder needs no fetch.
    const auto moveFromOlderLayout = [&] {
        // A file attached since the window opened is only ever read where it was.
        if (!stored || present(local))
            return;
        const QString older = AttachmentFiles::LocalPath(project.DirPath(), number, attachment.Filename(), Layout::Older);
        if (older == cached || !present(older))
            return;
        UTIL::MakeDirectoryPath(AttachmentFiles::LocalFolder(project.DirPath(), number));
        // What is in its place is no copy of the user's.
        QFile::remove(cached);
        if (!QFile::rename(older, cached))
            Raise(VbErr::PathFileAccessError, QStringLiteral("Can't move %1 to %2").arg(older, cached));
    };
    moveFromOlderLayout();

    if (!present(local)) {
        InetComm::Reservation reservation(InetComm::Reservation::Ask::WithTryAgainMessage, text(9931));
        if (!reservation.held())
            return;
        std::shared_ptr<clsWebInterface> server = Interface::MakeVantrelObjectInterface();
        QString name = AttachmentFiles::ServerName(project.Subdir(), number, attachment.Filename(), Layout::Current);
        AttachmentFiles::ServerSize size = serverSize(*server, name);
        bool missing = size.Missing;
        if (size.Bytes == 0) {
            const QString older = AttachmentFiles::ServerName(project.Subdir(), number, attachment.Filename(), Layout::Older);
            const AttachmentFiles::ServerSize olderSize = older == name ? size : serverSize(*server, older);
            missing = missing && olderSize.Missing;
            if (olderSize.Exists || !size.Exists) {
                name = older;
                size = olderSize;
            }
        }
        // Neither layout has it, in the server's own words. Any other reply
        // that is no size counts as 0: the download is tried, and its error
        // tells what went wrong (a failing server is not a deleted file).
        if (missing)
            Raise(VbErr::FileNotFound, QStringLiteral("File not found: %1").arg(name));
        if (AttachmentFiles::FetchAsks(size.Bytes, Settings().glngAttachmentAlertSize)) {
            wait.reset();
            const int answer = UserPrompt::current().msgBox(
                text(9930, {QStringLiteral("$Filename"), attachment.Filename(), QStringLiteral("$Filesize"),
                            QString::number(AttachmentFiles::SizeInKB(size.Bytes))}),
                Vb::vbYesNo | Vb::vbQuestion, text(9929));
            if (answer != Vb::vbYes)
                return;
            wait.emplace();
        }
        ManageCache::DownloadDbFile(name, server);
    }

    // A file fetched into, or kept in, the older layout's folder moves into the current one.
    moveFromOlderLayout();

    if (!present(local)) {
        wait.reset();
        UserPrompt::current().msgBox(text(5523, {QStringLiteral("$Filename"), local}), Vb::vbOKOnly | Vb::vbExclamation,
                                     text(5524));
        return;
    }
    const QString& path = local;
    // A program or launcher is started by the desktop rather than shown:
    // only when the user says so.
    if (ItemOpening::IsProgram(path)) {
        wait.reset();
        if (UserPrompt::current().msgBox(text(5622, {QStringLiteral("$Filename"), attachment.Filename()}),
                                         Vb::vbYesNo | Vb::vbQuestion | Vb::vbDefaultButton2, text(5524))
            != Vb::vbYes)
            return;
    }
    if (!Link().OpenUrl(ItemOpening::FileAddress(path))) {
        wait.reset();
        UserPrompt::current().msgBox(text(5525, {QStringLiteral("$FileExtension"), ItemOpening::Extension(path)}),
                                     Vb::vbOKOnly | Vb::vbExclamation, text(5524));
    }
}
