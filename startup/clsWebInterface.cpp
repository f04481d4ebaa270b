#include "startup/clsWebInterface.h"

#include "core/Codec.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/InetComm.h"
#include "startup/OwedUnlocks.h"
#include "startup/ProgramEnd.h"

#include <cmath>

using InetComm::OpenURL;
using InetComm::Resend;

namespace {
// Of an upload chunk's answer, as much as any refusal says.
constexpr qint64 UploadAnswerBytes = 64 * 1024;

QString num(qint64 n)
{
    return QString::number(n);
}

// Sends one chunk; the server's answer, or "" when none came.
QString upload(const char* function, const QString& path, const QByteArray& contents)
{
    const QString url = clsWebInterface::RequestUrl(QString::fromLatin1(function), {{QStringLiteral("filename"), path}});
    // The server drops the first byte of the body.
    QByteArray body;
    body.reserve(contents.size() + 1);
    body.append('A');
    body.append(contents);
    const InetTransfer::Headers headers{
        {QByteArrayLiteral("content-length"), QByteArray::number(body.size())},
        {QByteArrayLiteral("content-type"), QByteArrayLiteral("text/plain")},
    };
    InetTransfer& inet = InetComm::Inet();
    inet.RequestTimeout = clsWebInterface::UploadTimeout;
    // A chunk that went out is never sent twice: appending it again would
    // corrupt the file on the server.
    // Sent again only when it surely did not arrive (refused for want of
    // credentials, which the next attempt carries).
    for (int attempt = 0; attempt < 2; ++attempt) {
        inet.Execute(url, "POST", body, headers, true);
        inet.WaitWhileExecuting();
        if (inet.LastError() == 0 || inet.LastRequestSent())
            break;
    }
    // Cut by the program's end, not refused: the upload stops as the end.
    if (inet.LastError() == ProgramErrorNumbers::ProgramEnding)
        inet.RaiseLastError();
    if (inet.LastError() != 0)
        return {};
    // "success", or an "Error" text when the server did not take the chunk.
    return Codec::fromCp1252(inet.GetChunk(UploadAnswerBytes));
}
// After the lock was asked for again with the answer holder: granted, it is
// this user's (or was free) and is given back with the unlock request url;
// held by another, this user's is gone. False when the unlock is refused.
bool unlockIfGranted(const QString& url, const QString& holder)
{
    if (!ServerReplyForms::IsSuccess(holder))
        return true;
    return !ServerReplyForms::IsError(OpenURL(url, clsWebInterface::MaxTries, Resend::Always));
}
} // namespace

bool ServerReplyForms::SuccessStatus(qint32 status)
{
    return status >= 200 && status <= 299;
}

bool ServerReplyForms::IsError(const QString& reply)
{
    return reply.startsWith(QLatin1String("Error"));
}

qint32 ServerReplyForms::ErrorNumber(const QString& reply)
{
    // A number beyond 32 bits is no error number the client knows.
    const double v = UTIL::Val(reply.mid(6));
    return std::isfinite(v) && std::abs(v) < 2147483648.0 ? qint32(v) : 0;
}

QString ServerReplyForms::ErrorText(const QString& reply)
{
    return reply.mid(11);
}

bool ServerReplyForms::HoldsError(const QString& reply)
{
    return reply.contains(QLatin1String("Error"));
}

bool ServerReplyForms::IsFileMissing(const QString& reply)
{
    return reply.contains(QLatin1String("Error 53")) || reply.contains(QLatin1String("Error 76"));
}

bool ServerReplyForms::IsSuccess(const QString& reply)
{
    return reply == u"success";
}

bool ServerReplyForms::IsPage(const QString& reply)
{
    return UTIL::TrimBlanks(reply).startsWith(u'<');
}

QString clsWebInterface::ServerPageUrl()
{
    return Settings().gstrHttp + Settings().gstrServerAddress;
}

QString clsWebInterface::EncodeValue(const QString& value)
{
    return QString::fromLatin1(Codec::toCp1252(value).toPercentEncoding());
}

QString clsWebInterface::RequestUrl(const QString& function, const Params& params)
{
    QString url = ServerPageUrl() + QStringLiteral("?function=") + function;
    for (const auto& p : params)
        url += u'&' + p.first + u'=' + EncodeValue(p.second);
    return url;
}

QByteArray clsWebInterface::GetFileChunk(const QString& vntRelPathname, qint64 vntStart, qint32 vntLength)
{
    return withErrorTag("clsWebInterface:GetFileChunk ", [&] {
        const QString url = RequestUrl(QStringLiteral("GetFileChunk"), {{QStringLiteral("filename"), vntRelPathname},
                                                                         {QStringLiteral("start"), num(vntStart)},
                                                                         {QStringLiteral("length"), num(vntLength)}});
        RunState().gstrInetRequest = InetRequestKinds::GetFile;
        RunState().gblnInetResponseComplete = false;
        InetTransfer& inet = InetComm::Inet();
        inet.Execute(url, "GET");
        // The wait ends with the response, or when the transfer fails or times out.
        inet.WaitWhileExecuting();
        if (!RunState().gblnInetResponseComplete)
            inet.RaiseLastError();

        // A web server's error page, or a body longer than asked (an error
        // text in place of a short file), is no piece of the file: cut to
        // length it would be kept as one.
        if (!ServerReplyForms::SuccessStatus(inet.LastStatus()))
            Raise(ProgramErrorNumbers::DownloadSize,
                  Local::ResolveLocString(7219) + QStringLiteral(" (HTTP %1)").arg(inet.LastStatus()));
        QByteArray buffer = inet.GetChunk(vntLength);
        // The body is complete once the response is, so reading ends when a
        // read yields nothing more.
        while (buffer.size() < vntLength) {
            const QByteArray more = inet.GetChunk(vntLength - buffer.size());
            if (more.isEmpty())
                break;
            buffer.append(more);
        }
        if (buffer.size() != vntLength)
            Raise(ProgramErrorNumbers::DownloadSize, Local::ResolveLocString(7210));
        if (!inet.GetChunk(1).isEmpty())
            Raise(ProgramErrorNumbers::DownloadSize, Local::ResolveLocString(7219));
        return buffer;
    });
}

QString clsWebInterface::GetFileSize(const QString& vntRelPathname)
{
    return withErrorTag("clsWebInterface:GetFileSize ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), vntRelPathname}}), MaxTries);
    });
}

QString clsWebInterface::GetFileDate(const QString& vntRelPathname)
{
    return withErrorTag("clsWebInterface:GetFileDate ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("GetFileDate"), {{QStringLiteral("filename"), vntRelPathname}}), MaxTries);
    });
}

QString clsWebInterface::GetLastQxNumber(const QString& strSubdir)
{
    return withErrorTag("clsWebInterface:GetLastQxNumber ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), strSubdir}}), MaxTries);
    });
}

QString clsWebInterface::GetChecksums(const QString& vntSubdir, qint32 vntFirstQx, qint32 vntGroupSize, qint32 vntGroups,
                                      bool errorAnswered)
{
    return withErrorTag("clsWebInterface:GetChecksums ", [&] {
        const QString reply = OpenURL(RequestUrl(QStringLiteral("GetChecksums"),
                                                 {{QStringLiteral("project"), vntSubdir},
                                                  {QStringLiteral("firstqx"), num(vntFirstQx)},
                                                  {QStringLiteral("groupsize"), num(vntGroupSize)},
                                                  {QStringLiteral("groups"), num(vntGroups)}}),
                                      MaxTries);
        if (ServerReplyForms::IsError(reply) && errorAnswered)
            return reply;
        if (ServerReplyForms::IsError(reply)) {
            UserPrompt::current().msgBox(reply, Vb::vbCritical, QStringLiteral("GetChecksums"));
            // Whatever runs now stops quietly with the error below; the
            // windows close when it has (see ProgramEnd::DeferEnd).
            ProgramEnd::EndProgram();
            // Nothing may go on with this reply while the program ends.
            const qint32 number = ServerReplyForms::ErrorNumber(reply);
            // A reply too short for a text of its own is its own description.
            const QString text = ServerReplyForms::ErrorText(reply);
            Raise(number > 0 ? number : ProgramErrorNumbers::NoReply, text.trimmed().isEmpty() ? reply : text);
        }
        if (reply.isEmpty())
            Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
        if (reply.size() != qint64(vntGroups) * 4)
            Raise(ProgramErrorNumbers::ChecksumLength, Local::ResolveLocString(7232));
        return reply;
    });
}

QString clsWebInterface::PutFile(const QString& strDbFile, const QByteArray& bytFileContents)
{
    return withErrorTag("clsWebInterface:PutFile ", [&] { return upload("PutFile", strDbFile, bytFileContents); });
}

QString clsWebInterface::AppendToFile(const QString& strDbFile, const QByteArray& bytFileContents)
{
    return withErrorTag("clsWebInterface:AppendToFile ",
                        [&] { return upload("AppendToFile", strDbFile, bytFileContents); });
}

QString clsWebInterface::LockDbFile(const QString& strDbFilename, const QString&)
{
    return withErrorTag("clsWebInterface:LockDbFile ", [&] {
        // The lock is always taken for the current user. Sent again after a
        // lost answer: the server grants a lock to its holder again, so the
        // client learns of a lock granted before the answer was lost, and
        // gives it back as usual. A request that went out without an answer
        // may still be carried out after that, or after the program's end:
        // the lock is owed till it no longer can be.
        const QString url = RequestUrl(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), strDbFilename},
                                                                      {QStringLiteral("user"), Settings().gstrUserName}});
        QString reply;
        bool anySent = false;
        for (qint16 attempt = 0;; ++attempt) {
            try {
                reply = OpenURL(url, 0);
                break;
            } catch (const VanError& e) {
                InetTransfer& inet = InetComm::Inet();
                const bool busy = e.Number == InetTransfer::ErrStillExecuting;
                if (!busy && inet.LastRequestSent()) {
                    anySent = true;
                    OwedUnlocks::Unanswered(strDbFilename);
                }
                if (attempt >= MaxTries || busy || inet.LastRequestStopped()) {
                    // A try that went out may have been carried out, though the
                    // last found no server.
                    if (anySent && !inet.LastRequestSent()) {
                        InetTransfer::Outcome outcome = inet.LastOutcome();
                        outcome.Sent = true;
                        inet.RestoreOutcome(outcome);
                    }
                    throw;
                }
            }
        }
        if (reply.isEmpty())
            Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
        // A web server's error page names no holder: a failure, never a lock
        // the user would be offered to break.
        if (ServerReplyForms::IsPage(reply))
            Raise(ProgramErrorNumbers::ServerError,
                  QStringLiteral("Error returned from server.\r\n\r\n") + InetComm::HtmlToText(reply));
        return reply;
    });
}

bool clsWebInterface::UnlockDbFile(const QString& vntDbFilename)
{
    return withErrorTag("clsWebInterface:UnlockDbFile ", [&] {
        const InetTransfer::GivingBack givingBack(InetComm::Inet());
        const QString url = RequestUrl(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), vntDbFilename}});
        try {
            return !ServerReplyForms::IsError(OpenURL(url, MaxTries, Resend::IfNotSent));
        } catch (const VanError& e) {
            // The unlock names no user: sent again blindly after a lost
            // answer, it could free a lock another user took meanwhile. Ask
            // for the lock instead.
            if (e.Number == InetTransfer::ErrStillExecuting || !InetComm::Inet().LastRequestSent())
                throw;
            const VanError lost = e;
            QString holder;
            try {
                holder = LockDbFile(vntDbFilename, Settings().gstrUserName);
            } catch (const VanError&) {
                throw lost;
            }
            if (ServerReplyForms::IsError(holder))
                throw lost;
            return unlockIfGranted(url, holder);
        }
    });
}

bool clsWebInterface::GiveBackOwnLock(const QString& name, bool* heldByAnother)
{
    return withErrorTag("clsWebInterface:GiveBackOwnLock ", [&] {
        const InetTransfer::GivingBack givingBack(InetComm::Inet());
        const QString holder = LockDbFile(name, Settings().gstrUserName);
        if (ServerReplyForms::IsError(holder))
            return false;
        if (heldByAnother)
            *heldByAnother = !ServerReplyForms::IsSuccess(holder);
        return unlockIfGranted(RequestUrl(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), name}}), holder);
    });
}

QString clsWebInterface::SaveProblemReport(const QString& vntDbFilename, const QString& vntUsername, qint32 vntTransaction)
{
    return withErrorTag("clsWebInterface:SaveProblemReport ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), vntDbFilename},
                                                                         {QStringLiteral("user"), vntUsername},
                                                                         {QStringLiteral("transaction"), num(vntTransaction)}}),
                       MaxTries, Resend::IfNotSent);
    });
}

QString clsWebInterface::ReplaceFile(const QString& vntSourceDbFile, const QString& vntDestinationDbFile, bool tellRefusal)
{
    return withErrorTag("clsWebInterface:ReplaceFile ", [&] {
        const QString reply = OpenURL(RequestUrl(QStringLiteral("ReplaceFile"),
                                                 {{QStringLiteral("source"), vntSourceDbFile},
                                                  {QStringLiteral("destination"), vntDestinationDbFile}}),
                                      MaxTries, Resend::IfNotSent);
        // An empty answer or a web server's page says nothing of the swap,
        // which the server may have made: the answer is lost, and the next
        // look at the server's copy decides.
        QString blank = reply;
        UTIL::TrimCRLFs(blank);
        if (UTIL::TrimBlanks(blank).isEmpty())
            Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
        if (ServerReplyForms::IsPage(reply))
            Raise(ProgramErrorNumbers::ServerError,
                  QStringLiteral("Error returned from server.\r\n\r\n") + InetComm::HtmlToText(reply));
        // One message: the file that was not replaced and the server's reply.
        if (tellRefusal && !ServerReplyForms::IsSuccess(reply)) {
            QString why = reply;
            UTIL::TrimCRLFs(why);
            UserPrompt::current().msgBox(
                Local::ResolveLocString(7223, {QStringLiteral("$FileName"), vntDestinationDbFile}) + QStringLiteral("\r\n\r\n") + why,
                Vb::vbExclamation, Local::ResolveLocString(7217));
        }
        return reply;
    });
}

QString clsWebInterface::VanthostVersion()
{
    return withErrorTag("clsWebInterface:VanthostVersion ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("GetVersion")), MaxTries);
    });
}

QString clsWebInterface::VantroVersion()
{
    return withErrorTag("clsWebInterface:VantroVersion ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("GetVantroVersion")), MaxTries);
    });
}

QString clsWebInterface::CreateNewProject(const QString& vntSourceProject, const QString& vntNewProject)
{
    return withErrorTag("clsWebInterface:CreateNewProject ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("NewProject"), {{QStringLiteral("SourceProject"), vntSourceProject},
                                                                  {QStringLiteral("NewProject"), vntNewProject}}),
                       MaxTries, Resend::IfNotSent);
    });
}

QString clsWebInterface::CopyProblems(const QString& vntSourceProject, const QString& vntDestinationProject,
                                      const QString& vntCopyMessage, const QString& vntUsername)
{
    return withErrorTag("clsWebInterface:CopyProblems ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), vntSourceProject},
                                                                    {QStringLiteral("destination"), vntDestinationProject},
                                                                    {QStringLiteral("CopyMessage"), vntCopyMessage},
                                                                    {QStringLiteral("User"), vntUsername}}),
                       MaxTries, Resend::IfNotSent);
    });
}

QString clsWebInterface::DeleteProblemReport(const QString& vntProjectSubdir, qint32 vntQxNumber)
{
    return withErrorTag("clsWebInterface:DeleteProblemReport ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("DeleteProblemReport"), {{QStringLiteral("ProjectSubdir"), vntProjectSubdir},
                                                                           {QStringLiteral("QxNumber"), num(vntQxNumber)}}),
                       MaxTries, Resend::IfNotSent);
    });
}

QString clsWebInterface::DeleteFile(const QString& vntDbFilename)
{
    return withErrorTag("clsWebInterface:DeleteFile ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), vntDbFilename}}), MaxTries,
                       Resend::IfNotSent);
    });
}

void clsWebInterface::UpdateDatabaseDesign(const QString& vntProjectSubdir)
{
    withErrorTag("clsWebInterface:UpdateDatabaseDesign ", [&] {
        const QString url = RequestUrl(QStringLiteral("UpdateDatabaseDesign"), {{QStringLiteral("ProjectSubdir"), vntProjectSubdir}});
        RunState().gblnInetResponseComplete = false;
        RunState().gstrInetRequest = InetRequestKinds::UpdateDatabaseDesign;
        InetComm::Inet().RequestTimeout = DesignUpdateTimeout;
        InetComm::Inet().Execute(url, "GET", {}, {}, true);
    });
}

QString clsWebInterface::UpdateUsersTable(const QString& vntSubdir, const QString& vntChecksum)
{
    return withErrorTag("clsWebInterface:UpdateUsersTable ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("UpdateUsersTable"), {{QStringLiteral("ProjectSubdir"), vntSubdir},
                                                                        {QStringLiteral("Checksum"), vntChecksum}}),
                       MaxTries);
    });
}

QString clsWebInterface::GetProblemReportsXml(const QString& vntProjectSubdir, const QString& vntProblemList)
{
    return withErrorTag("clsWebInterface:GetProblemReportsXml ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("GetProblemReportsXml"), {{QStringLiteral("ProjectSubdir"), vntProjectSubdir},
                                                                            {QStringLiteral("ProblemList"), vntProblemList}}),
                       MaxTries);
    });
}

QString clsWebInterface::UpdateDatabaseFormat(const QString& vntSubdir)
{
    return withErrorTag("clsWebInterface:UpdateDatabaseFormat ", [&] {
        return OpenURL(RequestUrl(QStringLiteral("UpdateDatabaseFormat"), {{QStringLiteral("ProjectSubdir"), vntSubdir}}),
                       MaxTries, Resend::IfNotSent);
    });
}
