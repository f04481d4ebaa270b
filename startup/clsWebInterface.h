#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The reply forms that several requests share.
namespace ServerReplyForms {
// An HTTP status of the server page's own answer (2xx); any other came with
// a web server's page.
bool SuccessStatus(qint32 status);
// The server reports a failure: the reply begins with "Error".
bool IsError(const QString& reply);
// The number of an "Error" reply, from its character 7 (0 when none).
qint32 ErrorNumber(const QString& reply);
// The text of an "Error" reply, from its character 12.
QString ErrorText(const QString& reply);
// "Error" anywhere: a refusal, or a page that names one.
bool HoldsError(const QString& reply);
// "Error 53" or "Error 76" anywhere: the file or its folder is not on the server.
bool IsFileMissing(const QString& reply);
// Exactly "success": the lock, replacement, deletion or copy was done.
bool IsSuccess(const QString& reply);
// A web server's page in place of the server page's answer: it begins with "<".
bool IsPage(const QString& reply);
} // namespace ServerReplyForms

// The server object: one method per request of the server page. Each builds
// the request from the page's address, the request name and its parameters
// (every value percent-encoded), sends it over the one transport and hands the
// reply back, as a rule without interpreting it. It keeps no state.
class clsWebInterface {
public:
    using Params = QList<QPair<QString, QString>>;

    // Retries of a request sent through OpenURL.
    static constexpr qint16 MaxTries = 5;
    // The request time-out of an upload chunk, in seconds.
    static constexpr qint16 UploadTimeout = 20;
    // The server's design update may take as long as the client waits for it.
    static constexpr qint16 DesignUpdateTimeout = 300;

    // Exactly vntLength bytes of the file; 9030 when fewer or more came, or a
    // web server's page in their place.
    QByteArray GetFileChunk(const QString& vntRelPathname, qint64 vntStart, qint32 vntLength);
    QString GetFileSize(const QString& vntRelPathname);
    QString GetFileDate(const QString& vntRelPathname);
    QString GetLastQxNumber(const QString& strSubdir);
    // An "Error" answer is shown and ends the program, as the
    // synchronisation's rule is; a look-up of its own outside it
    // (errorAnswered) gets such an answer back as it came, to tell it.
    QString GetChecksums(const QString& vntSubdir, qint32 vntFirstQx, qint32 vntGroupSize, qint32 vntGroups,
                         bool errorAnswered = false);
    // One chunk of an upload; the server's answer ("" when none came).
    QString PutFile(const QString& strDbFile, const QByteArray& bytFileContents);
    QString AppendToFile(const QString& strDbFile, const QByteArray& bytFileContents);
    QString LockDbFile(const QString& strDbFilename, const QString& vntUsername);
    // False when the server answered that it could not give the lock back
    // (an "Error" answer); other answers are not looked at.
    bool UnlockDbFile(const QString& vntDbFilename);
    // Gives back a lock this user may hold, never another user's: the unlock
    // names no user, so the lock is asked for first, and only when it is
    // granted (it was this user's, or free) is it given back. True when this
    // user no longer holds it; false when the server answered either request
    // with an "Error"; no answer raises. heldByAnother, when given, says
    // whether the lock was found held by another user (and left alone).
    bool GiveBackOwnLock(const QString& name, bool* heldByAnother = nullptr);
    QString SaveProblemReport(const QString& vntDbFilename, const QString& vntUsername, qint32 vntTransaction);
    // A reply other than "success" is shown once, as the server's refusal to
    // replace the destination, with the reply. An empty reply (9018) or a web
    // server's page (9038) is raised: it says nothing of whether the swap was made.
    // tellRefusal false: the refusal is not shown here, the caller tells it
    // (its change may be saved already).
    QString ReplaceFile(const QString& vntSourceDbFile, const QString& vntDestinationDbFile, bool tellRefusal = true);
    QString VanthostVersion();
    QString VantroVersion();
    QString CreateNewProject(const QString& vntSourceProject, const QString& vntNewProject);
    QString CopyProblems(const QString& vntSourceProject, const QString& vntDestinationProject,
                         const QString& vntCopyMessage, const QString& vntUsername);
    QString DeleteProblemReport(const QString& vntProjectSubdir, qint32 vntQxNumber);
    QString DeleteFile(const QString& vntDbFilename);
    void UpdateDatabaseDesign(const QString& vntProjectSubdir);
    QString UpdateUsersTable(const QString& vntSubdir, const QString& vntChecksum);
    QString GetProblemReportsXml(const QString& vntProjectSubdir, const QString& vntProblemList);
    QString UpdateDatabaseFormat(const QString& vntSubdir);

    // The server page's address with its scheme (gstrHttp and gstrServerAddress).
    static QString ServerPageUrl();
    // The request text: the page's address, "?function=" and the name, then
    // "&name=value" per parameter with the value percent-encoded.
    static QString RequestUrl(const QString& function, const Params& params = {});
    // A value as the server decodes it back: Windows-1252 bytes, every byte
    // other than a letter, a digit, "-", ".", "_" or "~" as "%" and two hex digits.
    static QString EncodeValue(const QString& value);
};
