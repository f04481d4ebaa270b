// The server's replies, each read by the code that reads it in the program:
// file dates and sizes, the last report number, the project access list,
// report lists, the "Error" replies, HTML pages, checksums, lock replies,
// the replace and download of a shared file, the five-field save reply and
// the connection handshake. The replies come over HTTP from a loopback
// server, so the transport's reading of them is part of the run.
//
// The first byte chooses the reader (from 0xF0 on, the reports asked for,
// both as a single fetch and a save's check read them and with the reports
// that cannot be read set apart, as the synchronisation reads them, the last
// bit choosing which reading comes first); the rest are
// the replies to its requests in order, separated by NUL bytes (later
// requests get the last).
// A reader may not ask without end, and files may be written only in the
// cache folder and the settings file.
#include "FuzzSupport.h"

#include "ReplyServer.h"

#include "core/Codec.h"
#include "core/Globals.h"
#include "model/report/QXFILE.h"
#include "model/report/clsTransaction.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Status.h"
#include "startup/ConnectWindow.h"
#include "startup/InetComm.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "startup/ServerLocks.h"
#include "startup/SharedFileEdits.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// Requests one reader may send for one input before it counts as endless.
constexpr int kMaxRequests = 100;

// The connection window of the handshake, with the user choosing Connect.
class ConnectChoice : public ConnectWindow {
public:
    ConnectForm form;
    ConnectForm& Form() override { return form; }
    void ShowForm() override {}
    void WaitForTag() override { form.Tag = QStringLiteral("Connect"); }
    void Unload() override {}
    void Hide() override {}
};

void saveReply()
{
    // As the report window reads the reply of a save.
    const QString reply = InetComm::OpenURL(
        clsWebInterface::RequestUrl(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), QStringLiteral("proj\\12.qxx")},
                                                                         {QStringLiteral("user"), Settings().gstrUserName},
                                                                         {QStringLiteral("transaction"), QStringLiteral("4")}}),
        clsWebInterface::MaxTries, InetComm::Resend::IfNotSent);
    if (ServerReplyForms::IsError(reply)) {
        ServerReplyForms::ErrorNumber(reply);
        ServerReplyForms::ErrorText(reply);
        ServerReplyForms::IsFileMissing(reply);
        return;
    }
    clsTransaction t;
    t.setText(reply + u';');
    t.Text();
}

// The reports asked for: each one asked, once, and each writes and reads
// back as itself; one set apart as unread is one asked, and not taken too.
// Read both ways (the mode given first, the other after it, the same reply
// serving both), they take the same reports: a reply that leaves nothing to
// set apart costs the plain reading nothing either. A number set apart has
// a block of its own, or the reply holds a block whose number cannot be read
// (one whose number reads is another report's).
void askedReports(bool setApartFirst, const QByteArray* oneReply)
{
    const QList<qint32> asked{12, 13, 20};
    Collection<qint32> numbers;
    for (qint32 n : asked)
        numbers.Add(n);
    const auto read = [&](bool setApart, std::vector<QXFILE::UnreadReport>& unread, VanError* raised) {
        clsWebInterface object;
        QList<qint32> taken;
        const bool done = fuzz::Expected(
            [&] {
                for (const auto& report : ManageCache::GetAskedReports(object, QStringLiteral("proj"), numbers,
                                                                       setApart ? &unread : nullptr)) {
                    if (!report || !asked.contains(report->Number) || taken.contains(report->Number))
                        fuzz::Fail("a report list gives a report not asked for, or one twice",
                                   report ? QString::number(report->Number) : QString());
                    taken << report->Number;
                    QStringList lines;
                    VanError error(0, {});
                    if (!fuzz::Expected([&] { lines = QXFILE::XmlLines(*report); }, &error))
                        fuzz::Fail("a report taken from a list can't be written", error.Description);
                    std::vector<std::shared_ptr<clsProblemReport>> back;
                    if (!fuzz::Expected([&] { back = QXFILE::ImportReportList(lines.join(u'\r')); }, &error)
                        || back.size() != 1 || QXFILE::XmlLines(*back.front()) != lines)
                        fuzz::Fail("a report taken from a list does not read back as itself", lines.join(u'\n'));
                }
            },
            raised);
        for (const auto& u : unread)
            if (!asked.contains(u.Number) || taken.contains(u.Number))
                fuzz::Fail("a report list sets apart a report not asked for, or one it gives", QString::number(u.Number));
        return done ? std::optional<QList<qint32>>(taken) : std::nullopt;
    };
    std::vector<QXFILE::UnreadReport> unread;
    std::vector<QXFILE::UnreadReport> none;
    VanError plainError(0, {});
    std::optional<QList<qint32>> apart;
    std::optional<QList<qint32>> plain;
    if (setApartFirst) {
        apart = read(true, unread, nullptr);
        plain = read(false, none, &plainError);
    } else {
        plain = read(false, none, &plainError);
        apart = read(true, unread, nullptr);
    }
    if (!apart || !oneReply)
        return; // the reply could not be read at all, or the two readings got different replies
    if (plain && *plain != *apart)
        fuzz::Fail("a report list gives other reports read plainly than with the unread set apart");
    if (!plain && unread.empty())
        fuzz::Fail("a report list with nothing to set apart fails when read plainly", plainError.Description);
    std::vector<QXFILE::UnreadReport> blocksUnread;
    QSet<qint32> blocks;
    for (const auto& report : QXFILE::ImportReportList(Codec::fromCp1252(*oneReply), &blocksUnread))
        blocks.insert(report->Number);
    bool numberless = false;
    for (const auto& u : blocksUnread) {
        blocks.insert(u.Number);
        numberless = numberless || u.Number == 0;
    }
    for (const auto& u : unread)
        if (!blocks.contains(u.Number) && !numberless)
            fuzz::Fail("a report list sets apart a report asked that has no block, for a block of another number",
                       QString::number(u.Number));
}

void run(uint8_t reader, const QByteArray* oneReply)
{
    WebInterfacePtr web;
    if (reader >= 0xF0) {
        askedReports(reader & 1, oneReply);
        return;
    }
    switch (reader % 13) {
    case 0:
        Interface::GetFileDateTime(QStringLiteral("vantrel.key"), web);
        break;
    case 1:
        Interface::DatabaseFileExists(QStringLiteral("proj\\UserPrivileges.key"));
        break;
    case 2:
        Interface::GetLastQxNumber(QStringLiteral("proj"), web);
        break;
    case 3:
        Interface::GetProjectAccessList();
        break;
    case 4: {
        Collection<qint32> numbers;
        for (qint32 n : {12, 13, 20})
            numbers.Add(n);
        clsWebInterface object;
        ManageCache::GetProblemReports(object, QStringLiteral("proj"), numbers);
        break;
    }
    case 5:
        Interface::ICreateProjectDb(QStringLiteral("proj"), QStringLiteral("copy"), web);
        break;
    case 6:
        Interface::UpdateDatabaseFormat(QStringLiteral("proj"));
        break;
    case 7:
        clsWebInterface().GetChecksums(QStringLiteral("proj"), 1, 100, 3);
        break;
    case 8:
        ClientSubs::LockDbFile(QStringLiteral("proj\\12"), web);
        break;
    case 9:
        fuzz::WriteFile(fuzz::CacheDir() + QStringLiteral("/reports.cfg"), "report=a;b;\r\n");
        Interface::ReplaceDbFile(QStringLiteral("reports.cfg"), web,
                                 [&] { return SharedFileEdits::ServerCopyChanged(QStringLiteral("reports.cfg"), web); });
        break;
    case 10:
        ManageCache::UpdateDbFile(QStringLiteral("proj\\proj.cfg"), web);
        break;
    case 11:
        saveReply();
        break;
    case 12: {
        ConnectChoice window;
        ConnectWindow::install(&window);
        try {
            InetComm::ConnectToInternet();
        } catch (...) {
            ConnectWindow::install(nullptr);
            throw;
        }
        ConnectWindow::install(nullptr);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t reader = fuzz::TakeByte(data, size);
    const QList<QByteArray> pieces = fuzz::ReplyPieces(data, size);
    for (const QByteArray& piece : pieces)
        InetComm::HtmlToText(Codec::fromCp1252(piece));

    fuzz::Reset();
    fuzz::ServeReplies(pieces, kMaxRequests);
    ProgramEnd::SetRunning(true);
    ProgramEnd::CallOffEnd();
    KEY::ResetState();
    KEY::State().gcolProjects = std::make_shared<ProjectList>();
    for (const char* subdir : {"proj", "other"}) {
        auto p = std::make_shared<clsProjectItem>();
        p->Name = p->Subdir = QString::fromLatin1(subdir);
        KEY::State().gcolProjects->Add(p, p->Subdir);
    }
    QDir().mkpath(fuzz::CacheDir() + QStringLiteral("/proj"));

    // The reply every request gets, when the input's replies are all alike.
    const bool oneReply =
        std::all_of(pieces.cbegin(), pieces.cend(), [&](const QByteArray& reply) { return reply == pieces.first(); });
    fuzz::Expected([&] { run(reader, oneReply ? &pieces.first() : nullptr); });
    if (InetComm::Inet().StillExecuting())
        fuzz::Fail("a request is still running after its reader returned");
    // A failed replace leaves its ".new" copy behind, a lock that may have
    // been granted stays recorded until it is given back, and a report list's
    // blocks not asked for are named in the error log.
    fuzz::ExpectOnlyFiles({QStringLiteral("program/VANTERM.INI"), QStringLiteral("program/VANTRELDB/reports.cfg"),
                           QStringLiteral("program/VANTRELDB/VantrelErrors.Log"),
                           QStringLiteral("program/VANTRELDB/reports.cfg.new"),
                           QStringLiteral("program/VANTRELDB/OwedWork.db*"),
                           QStringLiteral("program/VANTRELDB/proj/proj.cfg")});
    return 0;
}
