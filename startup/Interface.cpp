#include "startup/Interface.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/system/KEY.h"
#include "model/system/Privileges.h"
#include "startup/ClientSubs_Status.h"
#include "startup/INIT.h"
#include "startup/InetComm.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "startup/ServerLocks.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString trimmed(QString reply)
{
    return UTIL::TrimCRLFs(reply);
}

[[noreturn]] void serverMoved(const QString& reply)
{
    const QStringList lines = reply.split(QStringLiteral("\r\n"));
    if (lines.size() < 2 || !lines.at(1).contains(u'='))
        Raise(ProgramErrorNumbers::ServerMoved, trimmed(reply));
    const QString address = lines.at(1).split(u'=').value(1);
    UserPrompt::current().messageBox(QStringLiteral("The Vantrel server has changed to \"") + address
                                         + QStringLiteral("\". Please restart Vantrel and connect with the new server name."),
                                     QStringLiteral("OK"), Vb::vbExclamation, QStringLiteral("Vantrel Server Change"));
    INIT::WriteSettings();
    // Whatever runs now stops with the error below; the windows close when
    // it has (see ProgramEnd::DeferEnd).
    ProgramEnd::EndProgram();
    // Nothing may go on with this reply while the program ends.
    Raise(ProgramErrorNumbers::ServerMoved, trimmed(reply));
}

} // namespace

namespace {

const QString kCrLf = QStringLiteral("\r\n");

WebInterfacePtr& ensure(WebInterfacePtr& server)
{
    if (!server)
        server = Interface::MakeVantrelObjectInterface();
    return server;
}

[[noreturn]] void raiseServerError(const QString& reply)
{
    Raise(ProgramErrorNumbers::ServerError,
          QStringLiteral("Error returned from server.") + kCrLf + kCrLf + InetComm::HtmlToText(reply));
}

// Reads the bytes from begin to end of the server's copy of an upload back
// and compares them with the file sent; a read that fails is repeated as a
// download's is. 9001 naming the file when the copy differs or cannot be read.
template <class ReadLocal>
void confirmUpload(clsWebInterface& web, const QString& sentName, const QString& dbFilename, qint64 begin, qint64 end,
                   ReadLocal& readLocal)
{
    const QString kind = RunState().gstrInetRequest;
    const auto kindBack = qScopeGuard([&] { RunState().gstrInetRequest = kind; });
    const auto differs = [&](const QString& why) {
        QString description = Local::ResolveLocString(7211, {QStringLiteral("$FileName"), dbFilename});
        if (!why.isEmpty())
            description += kCrLf + kCrLf + why;
        Raise(ProgramErrorNumbers::UploadSize, description);
    };
    int repeats = 0;
    for (qint64 offset = begin; offset < end;) {
        const qint64 length = std::min(Interface::UploadChunkSize, end - offset);
        QByteArray there;
        try {
            there = web.GetFileChunk(sentName, offset + 1, qint32(length));
        } catch (const VanError& e) {
            if (repeats++ < Interface::ConfirmRepeats)
                continue;
            differs(e.Description);
        }
        if (there != readLocal(offset, length))
            differs(QString());
        offset += length;
    }
}

// A name beside the file that no attachment or report file can have (both
// refuse ";") and that no other upload takes: the same user's other computer
// may send a file of the same name at the same time.
QString temporaryName(const QString& dbFilename)
{
    const qsizetype slash = dbFilename.lastIndexOf(u'\\');
    QString leaf = dbFilename.mid(slash + 1);
    const QString mark = QStringLiteral(";%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    // A file name holds at most 255 bytes on the server's disk.
    while (leaf.size() > 1 && (leaf + mark).toUtf8().size() > 255)
        leaf.chop(1);
    return dbFilename.left(slash + 1) + leaf + mark;
}

// A temporary upload the server answered for but that is not swapped in is
// of no use to anyone; whether its deletion is answered changes nothing.
void deleteTemporary(clsWebInterface& web, const QString& name)
{
    // After a transfer that failed the server is not there to ask.
    if (InetComm::Inet().LastError() != 0)
        return;
    try {
        web.DeleteFile(name);
    } catch (const VanError&) {
    }
}

} // namespace

std::shared_ptr<clsWebInterface> Interface::MakeVantrelObjectInterface()
{
    return withErrorTag("Interface:MakeVantrelObjectInterface() ", [] { return std::make_shared<clsWebInterface>(); });
}

double Interface::GetFileDateTime(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server)
{
    return withErrorTag("Interface:GetFileDateTime ", [&] {
        if (!server)
            server = MakeVantrelObjectInterface();
        const QString reply = server->GetFileDate(strDbFilename);
        if (reply.isEmpty())
            Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
        if (ServerReplyForms::IsError(reply)) {
            switch (ServerReplyForms::ErrorNumber(reply)) {
            case ProgramErrorNumbers::DatabaseBeingUpdated:
                Raise(ProgramErrorNumbers::DatabaseBeingUpdated);
            case ProgramErrorNumbers::CantAccessFile:
                Raise(ProgramErrorNumbers::CantAccessFile, trimmed(reply));
            case ProgramErrorNumbers::ServerMoved:
                serverMoved(reply);
            default:
                Raise(ProgramErrorNumbers::FileDateError, trimmed(reply));
            }
        }
        if (reply.contains(QLatin1String("error"), Qt::CaseInsensitive))
            Raise(ProgramErrorNumbers::FileDateError, InetComm::HtmlToText(reply));
        QCoreApplication::processEvents();
        return DateTime::ConvertUniversalDate(reply);
    });
}

bool Interface::DatabaseFileExists(const QString& strDbFilename)
{
    return withErrorTag("Interface:DatabaseFileExists ", [&] {
        const auto server = MakeVantrelObjectInterface();
        // An empty answer is no answer, not a yes: asked again, then no reply.
        QString reply;
        for (int attempt = 0; reply.isEmpty() && attempt <= clsWebInterface::MaxTries; ++attempt)
            reply = server->GetFileSize(strDbFilename);
        if (reply.isEmpty())
            Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
        if (ServerReplyForms::IsFileMissing(reply))
            return false;
        // A page that names an error anywhere is no size either.
        if (!ServerReplyForms::HoldsError(reply))
            return true;
        raiseServerError(reply);
    });
}

qint32 Interface::GetLastQxNumber(const QString& strSubdir, std::shared_ptr<clsWebInterface>& server)
{
    return withErrorTag("Interface:GetLastQxNumber ", [&] {
        if (!server)
            server = MakeVantrelObjectInterface();
        const QString reply = server->GetLastQxNumber(strSubdir);
        if (!UTIL::IsNumber(reply))
            raiseServerError(reply);
        const double v = std::nearbyint(UTIL::Val(reply));
        if (v < -2147483648.0 || v > 2147483647.0)
            Raise(VbErr::Overflow);
        return qint32(v);
    });
}

bool Interface::UploadDbFile(const QString& dbFilename, WebInterfacePtr& server, UploadTarget target,
                             const ChangedMeanwhile& changedMeanwhile, QString* refusal, QString* sentAs)
{
    return withErrorTag("Interface:UploadDbFile ", [&] {
        QFile file;
        // The name the chunks go to on the server.
        QString sentName = dbFilename;
        try {
            const QString local = Paths::Resolve(Settings().gstrDatabaseHome, dbFilename);
            // Not waiting on a named pipe in the file's place, nor sending one.
            if (qint32 error = 0; !Paths::OpenRegularFile(file, local, QIODevice::ReadOnly, error))
                Raise(error == VbErr::PathNotFound ? VbErr::FileNotFound : error, QStringLiteral("Can't read ") + local);
            const qint64 size = file.size();
            if (size == 0) {
                file.close();
                UserPrompt::current().msgBox(Local::ResolveLocString(7214) + QStringLiteral("\r\r") + local,
                                             Vb::vbExclamation, Local::ResolveLocString(7215));
                return false;
            }
            clsWebInterface& web = *ensure(server);
            sentName = temporaryName(dbFilename);
            const auto notTaken = [&](const QString& why) {
                Raise(ProgramErrorNumbers::UploadSize,
                      Local::ResolveLocString(7209, {QStringLiteral("$FileName"), dbFilename}) + kCrLf + kCrLf + why);
            };
            // A chunk the server did not take ends the upload, the last one
            // too: the rest could only make a file it refuses, and a server
            // that kept an earlier file of that name would have it taken for
            // this one. An "Error" answer ends it with the server's own error.
            const auto check = [&](const QString& answer) {
                const InetTransfer& inet = InetComm::Inet();
                // A server that stopped answering would make each further
                // chunk wait for its time-out.
                if (inet.LastError() != 0)
                    notTaken(inet.LastErrorDescription());
                if (ServerReplyForms::IsError(answer)) {
                    QString description = answer;
                    UTIL::TrimCRLFs(description);
                    // The temporary file is this upload's alone: missing, it
                    // is an earlier chunk answered as taken that was not.
                    if (sentName != dbFilename && ServerReplyForms::IsFileMissing(answer))
                        notTaken(description);
                    if (refusal)
                        *refusal = answer;
                    const qint32 number = ServerReplyForms::ErrorNumber(answer);
                    Raise(number > 0 ? number : ProgramErrorNumbers::ServerError, description);
                }
                // A web server's page came in place of the server page's
                // answer. (No answer at all is left to the checks below.)
                if (!ServerReplyForms::SuccessStatus(inet.LastStatus()) || ServerReplyForms::IsPage(answer)) {
                    QString page = InetComm::HtmlToText(answer);
                    UTIL::TrimCRLFs(page);
                    notTaken(QStringLiteral("HTTP %1").arg(inet.LastStatus())
                             + (UTIL::TrimBlanks(page).isEmpty() ? QString() : kCrLf + UTIL::TrimBlanks(page)));
                }
            };
            auto readAt = [&](qint64 offset, qint64 length) {
                file.seek(offset);
                const QByteArray bytes = file.read(length);
                if (bytes.size() != length)
                    Raise(VbErr::InputPastEndOfFile);
                return bytes;
            };
            qint64 last = size % UploadChunkSize;
            if (last == 0)
                last = UploadChunkSize;
            const qint64 chunks = (size - last) / UploadChunkSize + 1;
            qint64 sent = 0;
            for (qint64 chunk = 1; chunk < chunks; ++chunk) {
                const QByteArray bytes = readAt((chunk - 1) * UploadChunkSize, UploadChunkSize);
                check(chunk == 1 ? web.PutFile(sentName, bytes) : web.AppendToFile(sentName, bytes));
                sent += UploadChunkSize;
                ClientSubs::StatusBarMessage(Local::ResolveLocString(
                    7213, {QStringLiteral("$DBFileName"), dbFilename.toLower(), QStringLiteral("$KBytesSent"),
                           QString::number(sent / 1024), QStringLiteral("$FileSize"), QString::number(size / 1024)}));
            }
            const QByteArray lastBytes = readAt((chunks - 1) * UploadChunkSize, last);
            check(chunks == 1 ? web.PutFile(sentName, lastBytes) : web.AppendToFile(sentName, lastBytes));

            // The server's copy under name is this file: its size, and read
            // back, all of it up to ConfirmedUploadBytes, else the first
            // chunk (which replaced any earlier file, and a chunk answered
            // with nothing may not have) and the last. A file the server kept
            // from an earlier attempt can have the same size.
            const auto confirm = [&](const QString& name) {
                const QString reply = web.GetFileSize(name);
                // Compared as numbers: a reply far beyond any file size fits no integer.
                if (UTIL::Val(reply) != double(size))
                    Raise(ProgramErrorNumbers::UploadSize, Local::ResolveLocString(7216) + kCrLf + kCrLf + dbFilename);
                if (size <= ConfirmedUploadBytes) {
                    confirmUpload(web, name, dbFilename, 0, size, readAt);
                } else {
                    confirmUpload(web, name, dbFilename, 0, UploadChunkSize, readAt);
                    confirmUpload(web, name, dbFilename, (chunks - 1) * UploadChunkSize, size, readAt);
                }
            };
            confirm(sentName);
            const bool swapped = target == UploadTarget::Whole || target == UploadTarget::WholeOfASavedChange;
            if (swapped && changedMeanwhile()) {
                file.close();
                ClientSubs::StatusBarMessage(QString());
                deleteTemporary(web, sentName);
                return false;
            }
            if (swapped) {
                // Whole on the server: now it takes the file's name in one step.
                QString reply;
                try {
                    reply = web.ReplaceFile(sentName, dbFilename, target == UploadTarget::Whole);
                } catch (const VanError&) {
                    // The answer was lost: what the name holds now says
                    // whether the swap was made.
                    try {
                        confirm(dbFilename);
                        reply = QStringLiteral("success");
                    } catch (const VanError&) {
                    }
                    if (reply.isEmpty())
                        throw;
                }
                if (!ServerReplyForms::IsSuccess(reply)) {
                    // Refused, and told by the server object; a cut or
                    // garbled answer may still have come after the swap.
                    if (!ServerReplyForms::IsError(reply)) {
                        confirm(dbFilename);
                    } else {
                        if (refusal)
                            *refusal = reply;
                        const qint32 number = ServerReplyForms::ErrorNumber(reply);
                        QString description = reply;
                        UTIL::TrimCRLFs(description);
                        Raise(number > 0 ? number : ProgramErrorNumbers::ServerError, description);
                    }
                }
                sentName = dbFilename;
            }
            file.close();
            ClientSubs::StatusBarMessage(QString());
            if (sentAs)
                *sentAs = sentName;
            return true;
        } catch (...) {
            file.close();
            ClientSubs::StatusBarMessage(QString());
            if (sentName != dbFilename && server)
                deleteTemporary(*server, sentName);
            throw;
        }
    });
}

bool Interface::ReplaceDbFile(const QString& dbFilename, WebInterfacePtr& server,
                              const ChangedMeanwhile& changedMeanwhile)
{
    return withErrorTag("Interface:ReplaceDbFile ", [&] {
        try {
            if (RunState().gstrConnectionState == u"Offline")
                return true;
            const QString newName = dbFilename + QStringLiteral(".new");
            const QString localPath = Paths::Resolve(Settings().gstrDatabaseHome, dbFilename);
            const QString newPath = Paths::Resolve(Settings().gstrDatabaseHome, newName);
            if (QFile::exists(newPath) && !QFile::remove(newPath))
                Raise(VbErr::PermissionDenied, QStringLiteral("Can't replace ") + newPath);
            {
                // Not waiting on a named pipe in the cached file's place.
                QFile source;
                if (qint32 error = 0; !Paths::OpenRegularFile(source, localPath, QIODevice::ReadOnly, error))
                    Raise(error == VbErr::PathNotFound ? VbErr::FileNotFound : error,
                          QStringLiteral("Can't copy ") + localPath + QStringLiteral(" to ") + newPath);
                const QByteArray bytes = source.readAll();
                if (source.error() != QFileDevice::NoError)
                    Raise(VbErr::PathFileAccessError, QStringLiteral("Can't read ") + localPath);
                const auto copy = SaveFile::Open(newPath);
                SaveFile::Write(*copy, bytes);
                SaveFile::Commit(*copy);
            }
            // The ".new" name is every computer's: it stays locked from the
            // upload until the swap has read it.
            ServerFileLock newLock = ServerFileLock::File(newName, server);
            if (!newLock.Held()) {
                QFile::remove(newPath);
                return false;
            }
            // The lock keeps other users out, but the same user's other
            // computer holds it too: the chunks go to a name of this upload's
            // own, so its swap never takes what another upload left cut. An
            // empty file was not sent, and nothing is swapped.
            QString sentName;
            if (!UploadDbFile(newName, server, UploadTarget::Unswapped, changedMeanwhile, nullptr, &sentName)) {
                QFile::remove(newPath);
                return false;
            }
            if (changedMeanwhile()) {
                QFile::remove(newPath);
                deleteTemporary(*server, sentName);
                return false;
            }
            // A reply other than "success" has been shown by the server object.
            QString reply;
            try {
                reply = server->ReplaceFile(sentName, dbFilename);
            } catch (const VanError&) {
                // Made or not, the swap leaves nothing of use under the
                // upload's own name.
                deleteTemporary(*server, sentName);
                throw;
            }
            QFile::remove(newPath);
            if (ServerReplyForms::IsSuccess(reply))
                return true;
            deleteTemporary(*server, sentName);
            return false;
        } catch (...) {
            RunState().gstrInetRequest.clear();
            ClientSubs::StatusBarMessage(QString());
            throw;
        }
    });
}

void Interface::WaitForDatabaseDesignUpdateToComplete(double limitSeconds, double pollSeconds)
{
    withErrorTag("Interface:WaitForDatabaseDesignUpdateToComplete ", [&] {
        InetTransfer& inet = InetComm::Inet();
        const double start = UTIL::Timer();
        for (;;) {
            if (RunState().gblnInetResponseComplete) {
                const QString reply = Codec::fromCp1252(inet.GetChunk(std::numeric_limits<qint32>::max()));
                // An empty answer or a web server's page says nothing of the
                // update, which the server may have made: no reply.
                if (reply.trimmed().isEmpty())
                    Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
                if (ServerReplyForms::IsPage(reply))
                    Raise(ProgramErrorNumbers::NoReply,
                          Local::ResolveLocString(7208) + kCrLf + kCrLf + InetComm::HtmlToText(reply));
                // An error reply: the server did not update the design.
                if (ServerReplyForms::IsError(reply))
                    raiseServerError(reply);
                return;
            }
            // The request ended without a reply: refused, dropped or timed out.
            if (!inet.StillExecuting() && inet.LastError() != 0)
                inet.RaiseLastError();
            if (UTIL::ElapsedSeconds(start) >= limitSeconds) {
                // Frees the transport for the user's next try.
                inet.Abort();
                Raise(ProgramErrorNumbers::DesignUpdateTimedOut, Local::ResolveLocString(7222));
            }
            // A pause that ends early once the request has ended, so a quick
            // update is not waited on for the whole interval.
            const double pause = UTIL::Timer();
            do
                UTIL::Pause(std::min(pollSeconds, 0.1));
            while (inet.StillExecuting() && UTIL::ElapsedSeconds(pause) < pollSeconds);
        }
    });
}

namespace {

// One report from the server; nothing when it sent none.
std::shared_ptr<clsProblemReport> reportOnServer(qint32 qxNumber, const clsProjectConfiguration& project)
{
    Collection<qint32> numbers;
    numbers.Add(qxNumber);
    QList<qint32> others;
    // A report that cannot be read is told by its own error; so is one
    // that came without a block while a block whose number cannot be
    // read may be it.
    std::vector<QXFILE::UnreadReport> unread;
    const ProblemReportList reports = ManageCache::GetAskedReports(*Interface::MakeVantrelObjectInterface(),
                                                                   project.Subdir(), numbers, &unread, &others);
    if (reports.Count() == 0 && !unread.empty())
        throw unread.front().Error;
    // Another report's block is no answer: shown and saved, it would be
    // taken for the report asked.
    if (reports.Count() == 0 && !others.isEmpty())
        Raise(ProgramErrorNumbers::ProblemReports,
              QStringLiteral("Error retrieving problem reports from server.\r\n\r\nThe server answered the request "
                             "for problem report %1 with problem report %2.")
                  .arg(qxNumber)
                  .arg(ManageCache::NumberRuns(others, 20)));
    return reports.Count() == 0 ? nullptr : reports.Item(1);
}

} // namespace

std::shared_ptr<clsProblemReport> Interface::GetProblemReportFromServer(qint32 qxNumber, const clsProjectConfiguration& project)
{
    return withErrorTag("Interface:GetProblemReportFromServer ", [&] {
        auto report = reportOnServer(qxNumber, project);
        if (!report)
            Raise(VbErr::SubscriptOutOfRange);
        return report;
    });
}

std::shared_ptr<clsProblemReport> Interface::FindProblemReportOnServer(qint32 qxNumber, const clsProjectConfiguration& project)
{
    return withErrorTag("Interface:FindProblemReportOnServer ", [&] { return reportOnServer(qxNumber, project); });
}

bool Interface::ICreateProjectDb(const QString& sourceSubdir, const QString& newSubdir, WebInterfacePtr& server)
{
    try {
        withErrorTag("Interface:ICreateProjectDb ", [&] {
            ClientSubs::StatusBarMessage(Local::ResolveLocString(7236) + QStringLiteral(" ..."));
            server = MakeVantrelObjectInterface();
            const QString reply = server->CreateNewProject(sourceSubdir, newSubdir);
            ClientSubs::StatusBarMessage(QString());
            if (reply.isEmpty())
                Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
            if (ServerReplyForms::IsError(reply))
                Raise(ProgramErrorNumbers::NewProjectRefused, Local::ResolveLocString(7221) + u'\r' + reply);
            if (ServerReplyForms::IsPage(reply)) {
                QString page = InetComm::HtmlToText(reply);
                Raise(ProgramErrorNumbers::NewProjectRefused, Local::ResolveLocString(7221) + u'\r' + UTIL::TrimCRLFs(page));
            }
        });
    } catch (const VanError& e) {
        // No answer, also one lost on its way back: the request is not sent
        // twice, and the link counts as lost.
        if (e.Number != ProgramErrorNumbers::NoReply && e.Number != InetTransfer::ErrTransferFailed
            && e.Number != InetTransfer::ErrRequestTimedOut)
            throw;
        ClientSubs::NotifyServerDisconnected();
        return false;
    }
    return true;
}

QString Interface::GetProjectAccessList()
{
    return withErrorTag("Interface:GetProjectAccessList ", [&] {
        ClientSubs::StatusBarMessage(Local::ResolveLocString(6203));
        QString reply;
        if (RunState().gstrConnectionState == u"Connected")
            reply = InetComm::OpenURL(clsWebInterface::RequestUrl(QStringLiteral("GetProjectAccessList"),
                                                                  {{QStringLiteral("User"), Settings().gstrUserName}}),
                                      clsWebInterface::MaxTries);
        QString list;
        if (reply.isEmpty()) {
            withErrorTag("Interface:ListProjects ", [&] {
                const auto projects = KEY::State().gcolProjects;
                if (!projects)
                    return;
                for (const ProjectItemPtr& project : *projects) {
                    try {
                        if (Privileges::UserHasProjectAccess(Settings().gstrUserName, project->Subdir))
                            list += project->Subdir + u';';
                    } catch (const VanError& e) {
                        // Offline, a project never cached cannot be opened.
                        if (e.Number != VbErr::PathNotFound)
                            throw;
                    }
                }
            });
        } else if (reply == u";") {
            list.clear();
        } else if (ServerReplyForms::IsPage(reply)) {
            Raise(ProgramErrorNumbers::ProjectAccessList,
                  Local::ResolveLocString(7229) + kCrLf + kCrLf + InetComm::HtmlToText(reply));
        } else {
            list = reply;
        }
        ClientSubs::StatusBarMessage(QString());
        return list;
    });
}

void Interface::UpdateDatabaseFormat(const QString& subdir)
{
    try {
        withErrorTag("Interface:UpdateDatabaseFormat ", [&] {
            ClientSubs::StatusBarMessage(QStringLiteral("Updating database format ..."));
            const QString reply = MakeVantrelObjectInterface()->UpdateDatabaseFormat(subdir);
            if (reply.isEmpty())
                Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
            if (ServerReplyForms::IsError(reply) && !reply.contains(QLatin1String("Table 'Hyperlinks' already exists")))
                raiseServerError(reply);
        });
    } catch (const VanError& e) {
        if (e.Number != ProgramErrorNumbers::NoReply)
            throw;
        ClientSubs::NotifyServerDisconnected();
    }
}
