#include "server/ServerPage.h"

#include "model/ProgramErrorNumbers.h"
#include "server/WindowsNames.h"

#include "core/Codec.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

// The files of a report store: the database and its journals.
QStringList storeFiles(const QString& path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")};
}

// A store that can't be made ready (a full disk) takes back the files its
// open made, so the project is as it was and the next open makes them again.
std::shared_ptr<ProjectStore> openProjectStore(const QString& path)
{
    QStringList made;
    for (const QString& file : storeFiles(path))
        if (!QFileInfo::exists(file))
            made.append(file);
    try {
        return std::make_shared<ProjectStore>(path);
    } catch (...) {
        for (const QString& file : std::as_const(made))
            QFile::remove(file);
        throw;
    }
}

} // namespace

ServerPage::ServerPage(const QString& dataDir, qint64 maxReplyBytes, qsizetype maxLocks, qsizetype maxOwnerLocks)
    : m_maxReply(maxReplyBytes), m_folder(dataDir), m_locks(maxLocks, maxOwnerLocks),
      m_emptyStore(std::make_shared<ProjectStore>(QStringLiteral(":memory:")))
{
    constexpr bool OwnLock = false;
    const std::pair<const char*, Route> table[] = {
        {"", {&ServerPage::probe, OwnLock}},
        {"GetAspVersion", {&ServerPage::getAspVersion, OwnLock}},
        {"GetVersion", {&ServerPage::getVersion, OwnLock}},
        {"GetVantroVersion", {&ServerPage::getVantroVersion, OwnLock}},
        {"GetFileSize", {&ServerPage::getFileSize}},
        {"GetFileDate", {&ServerPage::getFileDate}},
        {"GetFileChunk", {&ServerPage::getFileChunk, OwnLock}},
        {"PutFile", {&ServerPage::putFile}},
        {"AppendToFile", {&ServerPage::appendToFile}},
        {"ReplaceFile", {&ServerPage::replaceFile}},
        {"DeleteFile", {&ServerPage::deleteFile}},
        {"LockDbFile", {&ServerPage::lockDbFile}},
        {"UnlockDbFile", {&ServerPage::unlockDbFile}},
        {"GetLastQxNumber", {&ServerPage::getLastQxNumber}},
        {"GetChecksums", {&ServerPage::getChecksums}},
        {"GetProblemReportsXml", {&ServerPage::getProblemReportsXml, OwnLock}},
        {"DeleteProblemReport", {&ServerPage::deleteProblemReport}},
        {"UpdateDatabaseFormat", {&ServerPage::updateDatabaseFormat}},
        {"NewProject", {&ServerPage::newProject}},
        {"SaveProblemReport", {&ServerPage::saveProblemReport}},
        {"CopyProblems", {&ServerPage::copyProblems}},
        {"UpdateUsersTable", {&ServerPage::updateUsersTable}},
        {"GetProjectAccessList", {&ServerPage::getProjectAccessList}},
        {"UpdateDatabaseDesign", {&ServerPage::updateDatabaseDesign}},
    };
    for (const auto& [name, route] : table)
        m_handlers.insert(QString::fromLatin1(name).toLower(), route);

    // Locks outlive a restart: a client that held one before the server
    // went down still holds it, and may still upload and save under it.
    m_locks.keepIn(m_folder.lockStorePath());

    // No upload is under way before the first request: the report uploads
    // in project folders are what killed clients and crashes left behind,
    // committed or not. A client that saves again sends its upload again.
    for (const QFileInfo& dir : QDir(m_folder.root()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        removeUploads(dir.absoluteFilePath());
}

ServerReply ServerPage::handle(const ServerRequest& request)
{
    const auto it = m_handlers.constFind(request.function.toLower());
    if (it == m_handlers.constEnd())
        return ServerReply::error(VbErr::InvalidProcedureCall, QStringLiteral("Unknown function: %1").arg(request.function));
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (it->pageLock) {
        lock.lock();
        ++m_requestSerial;
        // Stores are made under the page's lock only.
        m_atNewStore = request.atNewStore;
    }
    const auto forget = qScopeGuard([&] {
        if (it->pageLock)
            m_atNewStore = nullptr;
    });
    try {
        return (this->*it->handler)(request);
    } catch (const VanError& e) {
        return ServerReply::error(e.Number, e.Description);
    } catch (const std::exception& e) {
        return ServerReply::error(VbErr::InternalError, QString::fromLocal8Bit(e.what()));
    }
}

bool ServerPage::MayReplyLarge(const QString& function)
{
    const QString f = function.toLower();
    return f == QLatin1String("getfilechunk") || f == QLatin1String("getchecksums")
           || f == QLatin1String("getproblemreportsxml");
}

qint32 ServerPage::ReportNumber(const QString& text, const QString& where)
{
    const std::optional<qint64> number = ReadNumber(text);
    if (!number || *number < 1 || *number > MaxReportNumber)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("\"%1\"%2 is no report number.").arg(text.left(40), where));
    return qint32(*number);
}

std::shared_ptr<const ListedReports> ServerPage::readList(const ServerRequest& request)
{
    auto listed = std::make_shared<ListedReports>();
    try {
        {
            std::lock_guard lock(m_mutex);
            ++m_requestSerial;
            listed->store = storeToRead(request.param("ProjectSubdir"));
        }
        const std::optional<ParamBytes> list = request.paramBytes("ProblemList");
        if (!list)
            request.param("ProblemList"); // error 5: it is missing
        const bool noReports = listed->store == m_emptyStore;
        // Numbers already listed, by number: as many as the project holds.
        std::vector<bool> listedAlready;
        constexpr size_t kBatch = 4096;
        std::vector<qint32> batch;
        batch.reserve(kBatch);
        auto lookUp = [&] {
            if (!noReports && !listed->overCap && !batch.empty()) {
                std::lock_guard lock(m_mutex);
                const ProjectStore& reports = *listed->store;
                for (const qint32 number : batch) {
                    const qint64 block = reports.blockSize(number);
                    if (block == 0)
                        continue;
                    if (size_t(number) >= listedAlready.size())
                        listedAlready.resize(std::max<size_t>(size_t(number), size_t(reports.lastNumber())) + 1);
                    if (listedAlready[size_t(number)])
                        continue; // it adds nothing the client does not have
                    listedAlready[size_t(number)] = true;
                    // Past the cap the reply is an error (a first report is sent alone).
                    if (listed->size > 0 && listed->size + block > m_maxReply) {
                        listed->overCap = true;
                        break;
                    }
                    listed->numbers.append(number);
                    listed->size += block;
                }
            }
            batch.clear();
        };
        // An item as far as any number reaches, and one byte more.
        char item[12];
        qsizetype length = 0;
        auto endItem = [&] {
            if (length == 0)
                return;
            qint64 number = 0;
            bool plain = length <= 10 && (length == 1 || item[0] != '0');
            for (qsizetype i = 0; plain && i < length; ++i) {
                plain = item[i] >= '0' && item[i] <= '9';
                number = number * 10 + (item[i] - '0');
            }
            if (!plain || number < 1 || number > MaxReportNumber)
                number = ReportNumber(Codec::fromCp1252(QByteArrayView(item, length))); // error 5
            length = 0;
            batch.push_back(qint32(number));
            if (batch.size() == kBatch)
                lookUp();
        };
        list->forEachByte([&](char c) {
            if (c == ';')
                endItem();
            else if (length < qsizetype(sizeof(item)))
                item[length++] = c;
        });
        endItem();
        lookUp();
    } catch (const VanError& e) {
        listed->error = e;
    } catch (const std::exception& e) {
        listed->error = VanError(VbErr::InternalError, QString::fromLocal8Bit(e.what()));
    }
    return listed;
}

qint64 ServerPage::replySize(ServerRequest& request)
{
    if (!MayReplyLarge(request.function))
        return 0;
    const QString function = request.function.toLower();
    try {
        if (function == QLatin1String("getfilechunk")) {
            const qint64 start = request.numberParam("start", 1);
            const qint64 length = request.numberParam("length", 0, DataFolder::MaxChunk);
            std::lock_guard lock(m_mutex);
            return std::clamp<qint64>(m_folder.fileSize(request.param("filename")) - (start - 1), 0, length);
        }
        if (function == QLatin1String("getchecksums"))
            return request.numberParam("groups", 1, MaxGroups) * 12;
        if (function == QLatin1String("getproblemreportsxml")) {
            request.listed = readList(request);
            // A list in error gets a short error reply.
            return request.listed->error || request.listed->overCap ? 0 : request.listed->size;
        }
    } catch (const VanError&) {
        // The request fails with a short error reply.
    } catch (const std::exception&) {
    }
    return 0;
}

void ServerPage::shutdown()
{
    m_mutex.lock(); // held until the process ends
    m_stores.clear();
}

QByteArrayView ServerPage::uploadContent(const ServerRequest& request)
{
    if (request.body.isEmpty() || request.body.at(0) != 'A')
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("An upload body begins with the letter A."));
    return QByteArrayView(request.body).sliced(1);
}

ServerReply ServerPage::probe(const ServerRequest&)
{
    return ServerReply::text(QStringLiteral("Connected"));
}

ServerReply ServerPage::getAspVersion(const ServerRequest&)
{
    return ServerReply::text(QString::fromLatin1(AspVersion));
}

ServerReply ServerPage::getVersion(const ServerRequest&)
{
    return ServerReply::text(QString::fromLatin1(HostVersion));
}

ServerReply ServerPage::getVantroVersion(const ServerRequest&)
{
    return ServerReply::text(QString::fromLatin1(VantroVersion));
}

ServerReply ServerPage::getFileSize(const ServerRequest& r)
{
    return ServerReply::text(QString::number(m_folder.fileSize(r.param("filename"))));
}

ServerReply ServerPage::getFileDate(const ServerRequest& r)
{
    const QString name = r.param("filename");
    QDateTime date;
    try {
        date = m_folder.fileDate(name);
    } catch (const VanError& e) {
        // The client reads 9024 as "the server can't reach this file" and
        // looks for the file's name in the text.
        if (e.Number == VbErr::FileNotFound || e.Number == VbErr::PathNotFound)
            return ServerReply::error(ProgramErrorNumbers::CantAccessFile,
                                      QStringLiteral("Can't access Vantrel Database File %1 (%2)").arg(name, e.Description));
        throw;
    }
    return ServerReply::text(u'#' + QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'#');
}

ServerReply ServerPage::getFileChunk(const ServerRequest& r)
{
    const QString name = r.param("filename");
    const qint64 start = r.numberParam("start");
    const qint64 length = r.numberParam("length");
    DataFolder::Chunk chunk;
    {
        std::lock_guard lock(m_mutex);
        chunk = m_folder.openChunk(name, start, length);
    }
    return ServerReply::bytes(chunk.read());
}

ServerReply ServerPage::putFile(const ServerRequest& r)
{
    m_folder.putFile(r.param("filename"), uploadContent(r));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::appendToFile(const ServerRequest& r)
{
    m_folder.appendToFile(r.param("filename"), uploadContent(r));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::replaceFile(const ServerRequest& r)
{
    m_folder.replaceFile(r.param("source"), r.param("destination"));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::deleteFile(const ServerRequest& r)
{
    m_folder.deleteFile(r.param("filename"));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::lockDbFile(const ServerRequest& r)
{
    return ServerReply::text(m_locks.lock(r.param("filename"), r.param("user"), r.account));
}

ServerReply ServerPage::unlockDbFile(const ServerRequest& r)
{
    m_locks.unlock(r.param("filename"));
    return ServerReply::text(QStringLiteral("success"));
}

QString ServerPage::folderName(const QString& subdir) const
{
    return QFileInfo(m_folder.projectFolder(subdir)).fileName();
}

QString ServerPage::storePath(const QString& subdir) const
{
    const QString folder = m_folder.projectFolder(subdir);
    return Paths::Resolve(folder, QFileInfo(folder).fileName() + QStringLiteral(".mdb"));
}

ProjectStore& ServerPage::store(const QString& subdir)
{
    return *openStore(subdir);
}

std::shared_ptr<ProjectStore> ServerPage::openStore(const QString& subdir)
{
    const QString path = storePath(subdir);
    auto it = m_stores.find(path);
    if (it == m_stores.end()) {
        // Each open store holds its files open: without a bound, a client
        // naming folder after folder uses up the process's file handles.
        // A store the running request uses stays open.
        while (m_stores.size() >= MaxOpenStores) {
            auto oldest = m_stores.end();
            for (auto s = m_stores.begin(); s != m_stores.end(); ++s)
                if (s->lastUse != m_requestSerial && (oldest == m_stores.end() || s->lastUse < oldest->lastUse))
                    oldest = s;
            if (oldest == m_stores.end())
                break;
            m_stores.erase(oldest);
        }
        if (m_atNewStore && !QFileInfo::exists(path))
            m_atNewStore();
        it = m_stores.insert(path, OpenStore{openProjectStore(path), 0});
    }
    it->lastUse = m_requestSerial;
    return it->store;
}

std::shared_ptr<ProjectStore> ServerPage::storeToRead(const QString& subdir)
{
    const QString path = storePath(subdir);
    if (!m_stores.contains(path) && !QFileInfo::exists(path))
        return m_emptyStore;
    return openStore(subdir);
}

ServerReply ServerPage::getLastQxNumber(const ServerRequest& r)
{
    return ServerReply::text(QString::number(storeToRead(r.param("project"))->lastNumber()));
}

ServerReply ServerPage::getChecksums(const ServerRequest& r)
{
    const QString project = r.param("project");
    const qint64 first = r.numberParam("firstqx", 1, MaxReportNumber);
    const qint64 size = r.numberParam("groupsize", 1);
    const qint64 groups = r.numberParam("groups", 1, MaxGroups);
    ProjectStore& reports = *storeToRead(project);
    currentChecksums(project, reports);
    return ServerReply::text(reports.groupChecksums(first, size, groups));
}

ServerReply ServerPage::getProblemReportsXml(const ServerRequest& r)
{
    const std::shared_ptr<const ListedReports> listed = r.listed ? r.listed : readList(r);
    if (listed->error)
        throw *listed->error;
    ServerReply reply;
    if (listed->store == m_emptyStore)
        return reply;
    auto overCap = [this] {
        Raise(VbErr::OutOfMemory,
              QStringLiteral("The reports asked for make a reply of more than %1 bytes; ask for fewer at a time.").arg(m_maxReply));
    };
    if (listed->overCap)
        overCap();
    // Read after the page's lock, in one read of the store: a list of a
    // thousand reports holds up no other request, and it holds the reports
    // as they were when it began, whatever is saved meanwhile. A short
    // list has a reader the long ones leave free.
    using Size = ProjectStore::Snapshot::Size;
    ProjectStore::Snapshot snapshot(*listed->store, listed->size < ShortListBytes ? Size::Small : Size::Large);
    QByteArray& out = reply.body;
    // Made in the memory set aside for it: grown block by block, it would
    // hold up to twice its size.
    out.reserve(listed->size);
    for (qint32 number : listed->numbers) {
        if (auto block = snapshot.block(number)) {
            if (!out.isEmpty() && out.size() + block->size() > m_maxReply)
                overCap();
            out += *block;
        }
    }
    return reply;
}

ServerReply ServerPage::deleteProblemReport(const ServerRequest& r)
{
    const QString subdir = r.param("ProjectSubdir");
    const qint32 number = qint32(r.numberParam("QxNumber", 1, MaxReportNumber));
    ProjectStore& reports = store(subdir);
    reports.transaction([&] { reports.deleteReport(number); });
    m_locks.unlockAfterChange(folderName(subdir) + u'\\' + QString::number(number));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::updateDatabaseFormat(const ServerRequest& r)
{
    store(r.param("ProjectSubdir"));
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::newProject(const ServerRequest& r)
{
    const QString source = r.param("SourceProject");
    // Named as its folder will be: "NEW." is the project "NEW".
    const QString target = WindowsNames::WithoutTrailingDotsAndBlanks(r.param("NewProject").trimmed());
    const QString sourceFolder = m_folder.projectFolder(source);
    const QString sourceName = QFileInfo(sourceFolder).fileName();
    if (target.isEmpty() || target.contains(u'\\') || target.contains(u'/') || WindowsNames::HoldsControl(target)
        || !Paths::IsSafeName(target))
        Raise(VbErr::BadFileNameOrNumber, QStringLiteral("\"%1\" can't be a project subdirectory.").arg(target));
    const QString targetFolder = m_folder.resolve(target);
    const QString cfg = Paths::Resolve(targetFolder, target + QStringLiteral(".cfg"));
    if (QFileInfo::exists(cfg))
        Raise(VbErr::FileAlreadyExists, QStringLiteral("The project %1 exists already.").arg(target));

    QFile in(Paths::Resolve(sourceFolder, sourceName + QStringLiteral(".cfg")));
    if (!in.open(QIODevice::ReadOnly))
        Raise(VbErr::FileNotFound, QStringLiteral("The project %1 has no configuration file.").arg(source));
    const QByteArray cfgBytes = in.readAll();
    // A project exists by its ".cfg", so that is made last, after the
    // folders and the store: a project cut short by a kill has none, and the
    // next request makes it. Made whole or not at all otherwise: what this
    // request made is taken back when a step fails (a full disk; a store
    // that fails takes back its own files); what was there before stays.
    QStringList madeFolders;
    QString madeStore;
    try {
        m_folder.makeFolders(targetFolder + QStringLiteral("/Attachments"), &madeFolders);
        const QString storeFile = storePath(target);
        const bool storeThere = m_stores.contains(storeFile) || QFileInfo::exists(storeFile);
        store(target);
        if (!storeThere)
            madeStore = storeFile;
        // The store's name is on disk before the configuration's.
        DataFolder::syncFolder(targetFolder);
        m_folder.putFile(Paths::ProjectFileName(target, QStringLiteral(".cfg")), cfgBytes);
    } catch (...) {
        QFile::remove(cfg);
        if (!madeStore.isEmpty()) {
            m_stores.remove(madeStore); // closed before its files go
            for (const QString& file : storeFiles(madeStore))
                QFile::remove(file);
        }
        DataFolder::removeFolders(madeFolders);
        throw;
    }
    return ServerReply::text(QStringLiteral("success"));
}
