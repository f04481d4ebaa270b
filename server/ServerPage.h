#pragma once

#include "server/DataFolder.h"
#include "server/LockTable.h"
#include "server/ProjectStore.h"
#include "server/ServerRequest.h"

#include "core/VanError.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

class clsProblemReport;
class clsProjectConfiguration;
struct KeyState;

// A report list as a GetProblemReportsXml reads it, once, as it lies in the
// request: the numbers the project holds, each once in its first place, as
// far as the reply's cap, and the size of their reply. Numbers the project
// lacks and numbers listed again take no memory, however many there are.
struct ListedReports {
    std::shared_ptr<ProjectStore> store;
    QList<qint32> numbers;
    qint64 size = 0;
    bool overCap = false; // the reports pass the reply's cap
    std::optional<VanError> error; // the list or its project could not be read
};

// The server page "vantrel.asp": one handler per request name. Requests are
// served one at a time under the page's lock, so a reply always reflects
// every request answered before it. The large replies (report lists, file
// chunks) hold the lock only to find what they read and are made after it,
// from what was there then, and the versions take no lock: no request waits
// for another's large reply to be made.
class ServerPage {
public:
    // maxReplyBytes caps a list of reports (at least one report is always
    // sent); maxLocks bounds the lock table, maxOwnerLocks the locks of one
    // user (LockTable).
    explicit ServerPage(const QString& dataDir, qint64 maxReplyBytes = DefaultMaxReply,
                        qsizetype maxLocks = LockTable::DefaultMaxLocks,
                        qsizetype maxOwnerLocks = LockTable::DefaultMaxOwnerLocks);

    static constexpr qint64 DefaultMaxReply = 64 * 1024 * 1024;
    // The report numbers a request may name: what the store keeps.
    static constexpr qint64 MaxReportNumber = std::numeric_limits<qint32>::max();
    static constexpr qint64 MaxGroups = 1000000;
    // Report stores kept open at once; each holds three files open, and
    // three more for each snapshot read from it (ProjectStore::Snapshot).
    static constexpr qsizetype MaxOpenStores = 32;
    // Lists of reports whose reply is shorter than this are read beside
    // the long ones, on readers those leave free.
    static constexpr qint64 ShortListBytes = 1024 * 1024;

    // Never throws: failures become "Error NNNN text" replies.
    ServerReply handle(const ServerRequest& request);
    // About the size of the reply the request will get, before it is made,
    // so its memory can be set aside; 0 for a short reply. A report list is
    // read here, and kept in the request for the reply.
    qint64 replySize(ServerRequest& request);
    // The requests whose reply can be large enough to wait for memory.
    static bool MayReplyLarge(const QString& function);
    // The parameters those read once their reply's size is reckoned.
    static constexpr std::initializer_list<const char*> ReplyParams = {
        "filename", "start", "length", "project", "firstqx", "groupsize", "groups", "ProjectSubdir"};

    // A file of the server's own, its log: kept from every file request
    // wherever it lies (DataFolder::keepToItself). Called before the first
    // request is served.
    void keepToItself(dev_t device, ino_t inode) { m_folder.keepToItself(device, inode); }

    // Waits for the request being served, closes the report stores and keeps
    // every later request waiting: the process can then end at once.
    void shutdown();

    // The versions the page reports.
    static constexpr const char* AspVersion = "5.30.0005";
    static constexpr const char* HostVersion = "5.30.0021";
    static constexpr const char* VantroVersion = "5.30.0021";

private:
    using Handler = ServerReply (ServerPage::*)(const ServerRequest&);
    struct Route {
        Handler handler = nullptr;
        bool pageLock = true; // false: the handler takes the lock itself, for as long as it needs it
    };

    // A report number (ReadNumber, 1 to MaxReportNumber); error 5 for any
    // other text, naming where it was read (" in DEMO\CopyList.txt").
    static qint32 ReportNumber(const QString& text, const QString& where = QString());
    // Reads the request's report list ("12;13;20;") where it lies, item by
    // item: error 5 for an item that is no report number (after an error of
    // the project, which is named first). The numbers are looked up in the
    // project a batch at a time under the page's lock, so a long list holds
    // up no other request for long. Never throws.
    std::shared_ptr<const ListedReports> readList(const ServerRequest& request);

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
    // The same when it was read from a whole ".cfg"; none when the file is
    // missing, empty, cut short (at a line end too: it lacks the database
    // line first or a setting written after the fields), not a configuration
    // or unreadable: the defaults know no custom field, and would drop every
    // value by their design.
    std::shared_ptr<clsProjectConfiguration> design(const QString& subdir);
    // Brings the stored checksums in step with the project's configuration
    // (they depend on its field types, assigner and closer) and returns it.
    std::shared_ptr<clsProjectConfiguration> currentChecksums(const QString& subdir, ProjectStore& reports);

    // The report store of a project subdirectory (error 76 when the project
    // has no folder), made when it has none. Stores stay open between
    // requests, the least recently used closed beyond MaxOpenStores.
    ProjectStore& store(const QString& subdir);
    std::shared_ptr<ProjectStore> openStore(const QString& subdir);
    // As store, for requests that only read: a folder without a store is
    // answered as a project without reports (m_emptyStore), and gets no store.
    std::shared_ptr<ProjectStore> storeToRead(const QString& subdir);
    QString storePath(const QString& subdir) const;
    // Ends a save that would overwrite what was saved since its report was
    // loaded: the upload lacks a transaction of the stored report.
    void refuseStaleSave(const clsProblemReport& upload, const QByteArray& stored, qint32 number) const;
    // The subdirectory as its folder is spelt on disk.
    QString folderName(const QString& subdir) const;

    // The chunk that follows the leading "A" of an upload body.
    static QByteArrayView uploadContent(const ServerRequest& request);
    // Removes the report uploads ("*.qxx") of a project folder; run when
    // the server starts.
    void removeUploads(const QString& folder);

    std::mutex m_mutex;
    qint64 m_maxReply;
    QHash<QString, Route> m_handlers; // by lower-case request name
    DataFolder m_folder;
    LockTable m_locks;
    struct OpenStore {
        std::shared_ptr<ProjectStore> store;
        quint64 lastUse = 0; // the request that used it last
    };
    QHash<QString, OpenStore> m_stores; // by database path
    std::function<void()> m_atNewStore; // the running request's (ServerRequest::atNewStore)
    quint64 m_requestSerial = 0;
    std::shared_ptr<ProjectStore> m_emptyStore; // what a folder without a store reads as
    struct ReadConfiguration {
        std::shared_ptr<clsProjectConfiguration> configuration;
        bool whole = false; // read from the whole file
    };
    const ReadConfiguration& readConfiguration(const QString& subdir);
    QHash<QByteArray, ReadConfiguration> m_configs; // by the file's hash
    std::shared_ptr<KeyState> m_keyState;
    QByteArray m_keyHash;
};
