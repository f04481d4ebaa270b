#pragma once

#include "server/DataFolder.h"
#include "server/LockTable.h"
#include "server/ProjectStore.h"
#include "server/ServerRequest.h"

#include <QByteArray>
#include <QHash>

#include <memory>
#include <mutex>

class clsProjectConfiguration;
struct KeyState;

// The server page "vantrel.asp": one handler per request name. Requests are
// served one at a time, so a reply always reflects every request answered
// before it.
class ServerPage {
public:
    // maxReplyBytes caps a list of reports (at least one report is always
    // sent); maxLocks bounds the lock table.
    explicit ServerPage(const QString& dataDir, qint64 maxReplyBytes = DefaultMaxReply,
                        qsizetype maxLocks = LockTable::DefaultMaxLocks);

    static constexpr qint64 DefaultMaxReply = 64 * 1024 * 1024;

    // Never throws: failures become "Error NNNN text" replies.
    ServerReply handle(const ServerRequest& request);

    // Waits for the request being served, closes the report stores and keeps
    // every later request waiting: the process can then end at once.
    void shutdown();

    // The versions the page reports.
    static constexpr const char* AspVersion = "5.30.0005";
    static constexpr const char* HostVersion = "5.30.0021";
    static constexpr const char* VantroVersion = "5.30.0021";

private:
    using Handler = ServerReply (ServerPage::*)(const ServerRequest&);

    ServerReply probe(const ServerRequest&);
    ServerReply getAspVersion(const ServerRequest&);
    ServerReply getVersion(const ServerRequest&);
    ServerReply getVantroVersion(const ServerRequest&);
    ServerReply getFileSize(const ServerRequest&);
    ServerReply getFileDate(const ServerRequest&);
    ServerReply getFileChunk(const ServerRequest&);
    ServerReply putFile(const ServerRequest&);
    ServerReply appendToFile(const ServerRequest&);
    ServerReply replaceFile(const ServerRequest&);
    ServerReply deleteFile(const ServerRequest&);
    ServerReply lockDbFile(const ServerRequest&);
    ServerReply unlockDbFile(const ServerRequest&);
    ServerReply getLastQxNumber(const ServerRequest&);
    ServerReply getChecksums(const ServerRequest&);
    ServerReply getProblemReportsXml(const ServerRequest&);
    ServerReply deleteProblemReport(const ServerRequest&);
    ServerReply updateDatabaseFormat(const ServerRequest&);
    ServerReply newProject(const ServerRequest&);
    ServerReply saveProblemReport(const ServerRequest&);
    ServerReply copyProblems(const ServerRequest&);
    ServerReply updateUsersTable(const ServerRequest&);
    ServerReply getProjectAccessList(const ServerRequest&);
    ServerReply updateDatabaseDesign(const ServerRequest&);

    // The system configuration as "vantrel.key" holds it now (empty
    // collections' pointers when it can't be read).
    std::shared_ptr<KeyState> systemConfiguration();
    bool isSystemUser(const QString& name);
    // A project's configuration as its ".cfg" holds it now; the defaults when
    // it has none or can't be read.
    std::shared_ptr<clsProjectConfiguration> configuration(const QString& subdir);
    // Brings the stored checksums in step with the project's configuration
    // (they depend on its field types, assigner and closer) and returns it.
    std::shared_ptr<clsProjectConfiguration> currentChecksums(const QString& subdir, ProjectStore& reports);

    // The report store of a project subdirectory (error 76 when the project
    // has no folder); opened once and kept.
    ProjectStore& store(const QString& subdir);
    // The subdirectory as its folder is spelt on disk.
    QString folderName(const QString& subdir) const;

    // The chunk that follows the leading "A" of an upload body.
    static QByteArrayView uploadContent(const ServerRequest& request);
    // Removes the report uploads of a project folder that a save has
    // committed already (left by a crash between the commit and the removal);
    // run when the server starts.
    void removeCommittedUploads(const QString& folder, ProjectStore& reports);

    std::mutex m_mutex;
    qint64 m_maxReply;
    QHash<QString, Handler> m_handlers; // by lower-case request name
    DataFolder m_folder;
    LockTable m_locks;
    QHash<QString, std::shared_ptr<ProjectStore>> m_stores; // by database path
    QHash<QByteArray, std::shared_ptr<clsProjectConfiguration>> m_configs; // by the file's hash
    std::shared_ptr<KeyState> m_keyState;
    QByteArray m_keyHash;
};
