// The server page's requests on problem reports: saving, copying, the users
// table, project access and the design update.

#include "server/ServerPage.h"

#include "model/ProgramErrorNumbers.h"
#include "server/ReportBlocks.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/TextFile.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype kMaxUserName = 25; // the client's users table holds no longer name
constexpr qint32 kMaxCopyNumber = 99999; // copies never pass it

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A private copy of a shared file for a reader that takes a path. One that
// can't be written whole (a full disk) raises 57: read cut short, it would
// be taken for a file with no users or the default configuration.
void writePrivateCopy(const QTemporaryDir& tmp, const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!tmp.isValid() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        Raise(VbErr::DeviceIOError, QStringLiteral("Can't make a private copy to read: %1")
                                        .arg(tmp.isValid() ? f.errorString() : tmp.errorString()));
}

double nowInWholeSeconds()
{
    return std::round(DateTime::Now() * 86400.0) / 86400.0;
}

// An upload's name is a report number, or the user's name for a new report;
// one of digits, signs and blanks only is meant as a number.
bool looksLikeANumber(const QString& name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u' ';
    });
}

// Drops the report's values of fields the design no longer has, or whose
// data type it has changed (names compared without regard to letter case,
// as the clients' columns are); a deactivated field keeps its values. True
// when a value was dropped.
bool dropValuesOutsideDesign(clsProblemReport& report, const clsProjectConfiguration& design)
{
    QStringList dropped;
    for (const auto& value : report.Fields) {
        const auto* field = design.CustomFields.find(value->Name);
        if (!field || (!value->DataType.isEmpty() && value->DataType != (*field)->DataType))
            dropped << value->Name;
    }
    for (const QString& name : dropped)
        report.Fields.Remove(name);
    return !dropped.isEmpty();
}

// Whether the lines hold what every configuration the clients write holds:
// the database line first and, after the last field, the settings written
// after the fields every time (the e-mail message is left out when empty).
// A file cut at a line end, or a web server's page put in its place, reads
// without error as a configuration that knows fewer fields or none.
bool holdsWhatEveryWriterWrites(const QStringList& lines)
{
    QString key, value;
    if (lines.isEmpty())
        return false;
    UTIL::SplitKeyValue(lines.first(), key, value);
    if (key != u"database")
        return false;
    QStringList missing{QStringLiteral("custom_fields_version"), QStringLiteral("email_notification_enabled"),
                        QStringLiteral("assigner"), QStringLiteral("closer"), QStringLiteral("email_subject")};
    for (qsizetype i = lines.lastIndexOf(QStringLiteral("endfield")) + 1; i < lines.size(); ++i) {
        UTIL::SplitKeyValue(lines.at(i), key, value);
        missing.removeAll(key);
    }
    return missing.isEmpty();
}

} // namespace

std::shared_ptr<KeyState> ServerPage::systemConfiguration()
{
    // Read from a private copy: the reader works on one file at a time and a
    // client may be replacing the shared one.
    const QString path = Paths::Resolve(m_folder.root(), KEY::SystemConfigurationFileName());
    const QByteArray bytes = readAll(path);
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    if (m_keyState && hash == m_keyHash)
        return m_keyState;
    auto state = std::make_shared<KeyState>();
    QTemporaryDir tmp;
    const QString copy = tmp.filePath(QStringLiteral("vantrel.key"));
    writePrivateCopy(tmp, copy, bytes);
    try {
        KEY::ReadSystemConfiguration(copy, *state);
    } catch (const VanError&) {
        state = std::make_shared<KeyState>(); // an unreadable file knows no users
    }
    m_keyState = state;
    m_keyHash = hash;
    return state;
}

bool ServerPage::isSystemUser(const QString& name)
{
    const auto state = systemConfiguration();
    return state->gcolUsers && state->gcolUsers->Exists(name);
}

const ServerPage::ReadConfiguration& ServerPage::readConfiguration(const QString& subdir)
{
    const QString folder = m_folder.projectFolder(subdir);
    const QString name = QFileInfo(folder).fileName();
    const QByteArray bytes = readAll(Paths::Resolve(folder, name + QStringLiteral(".cfg")));
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    if (auto cached = m_configs.constFind(hash); cached != m_configs.constEnd())
        return *cached;
    ReadConfiguration read{std::make_shared<clsProjectConfiguration>(), false};
    if (!bytes.isEmpty()) {
        // Read from a private copy: the reader deletes a file it finds cut
        // short, and the shared one may be replaced meanwhile.
        QTemporaryDir tmp;
        QDir(tmp.path()).mkdir(name);
        const QString copy = tmp.filePath(name + u'/' + name + QStringLiteral(".cfg"));
        writePrivateCopy(tmp, copy, bytes);
        try {
            auto configuration = std::make_shared<clsProjectConfiguration>();
            configuration->GetProjectConfiguration(copy);
            read.configuration = configuration;
            // Cut inside its last line, or at a line end, it reads as a file
            // with fields missing.
            read.whole = TextFileReader(copy).LastLineEnded()
                         && holdsWhatEveryWriterWrites(Codec::splitLines(Codec::fromCp1252(bytes)));
        } catch (const VanError&) {
            // A file the clients can't read either: count by the defaults.
        }
    }
    if (m_configs.size() > 64)
        m_configs.clear();
    return *m_configs.insert(hash, read);
}

std::shared_ptr<clsProjectConfiguration> ServerPage::configuration(const QString& subdir)
{
    return readConfiguration(subdir).configuration;
}

std::shared_ptr<clsProjectConfiguration> ServerPage::design(const QString& subdir)
{
    const ReadConfiguration& read = readConfiguration(subdir);
    return read.whole ? read.configuration : nullptr;
}

std::shared_ptr<clsProjectConfiguration> ServerPage::currentChecksums(const QString& subdir, ProjectStore& reports)
{
    const auto config = configuration(subdir);
    const QByteArray basis = ReportBlocks::ChecksumBasis(*config);
    if (reports.checksumBasis() != basis) {
        // The assigner, the closer or a custom field's type changed: every
        // stored checksum is counted again as the clients will count it.
        reports.transaction([&] {
            for (qint32 n : reports.numbers())
                reports.setChecksum(n, ReportBlocks::StoredChecksum(*reports.block(n), *config));
            reports.setChecksumBasis(basis);
        });
    }
    return config;
}

ServerReply ServerPage::saveProblemReport(const ServerRequest& r)
{
    const QString filename = r.param("filename");
    const QString user = r.param("user").trimmed();
    const qint64 code = r.numberParam("transaction");
    if (code < 1 || code > 10)
        Raise(ProgramErrorNumbers::SaveNotValid, QStringLiteral("%1 is no transaction code.").arg(code));
    if (user.isEmpty())
        Raise(ProgramErrorNumbers::SaveNotValid, QStringLiteral("A save needs a user name."));
    const QStringList parts = QString(filename).replace(u'/', u'\\').split(u'\\');
    if (parts.size() != 2 || !parts[1].endsWith(QLatin1String(".qxx"), Qt::CaseInsensitive))
        Raise(ProgramErrorNumbers::SaveNotValid, QStringLiteral("%1 is not the upload file of a report.").arg(filename));

    const QString base = parts[1].chopped(4);
    std::optional<qint32> named;
    if (looksLikeANumber(base))
        named = ReportNumber(base);

    ProjectStore& reports = store(parts[0]);
    const QString project = folderName(parts[0]);

    // A save commits the upload it names; without one there is nothing to
    // commit, whatever was saved under that name before.
    const QString upload = m_folder.resolveWritable(filename);
    if (!QFileInfo(upload).isFile())
        Raise(ProgramErrorNumbers::SaveNoSuchReport, QStringLiteral("The upload file %1 is missing.").arg(filename));
    const QByteArray content = readAll(upload);
    const ProjectStore::Upload used{(project + u'\\' + parts[1]).toLower(),
                                    QCryptographicHash::hash(content, QCryptographicHash::Sha256), user.toLower(),
                                    qint32(code)};
    // The same upload again (its answer was lost, or a crash came between
    // the commit and the upload's removal): the answer it had.
    if (auto reply = reports.committedReply(used)) {
        QFile::remove(upload);
        // Locks outlive a crash: one left between the commit and its
        // release goes now, unless another user has taken the report since.
        if (named) {
            const QString lock = project + u'\\' + QString::number(*named);
            if (m_locks.holder(lock).compare(user, Qt::CaseInsensitive) == 0)
                m_locks.unlockAfterChange(lock);
        }
        return ServerReply::text(*reply);
    }
    std::shared_ptr<clsProblemReport> report;
    try {
        report = ReportBlocks::ReadUpload(content);
    } catch (const VanError& e) {
        Raise(ProgramErrorNumbers::SaveNoSuchReport,
              QStringLiteral("The upload file %1 can't be read: %2").arg(filename, e.Description));
    }

    const auto config = currentChecksums(parts[0], reports);
    // A window opened before a field was deleted still sends its value.
    if (const auto design = this->design(parts[0]))
        dropValuesOutsideDesign(*report, *design);
    qint32 number = 0;
    if (named) {
        number = *named;
        if (!reports.hasReport(number))
            Raise(ProgramErrorNumbers::SaveNoSuchReport,
                  QStringLiteral("Problem report %1 does not exist in project %2.").arg(number).arg(project));
        const QString holder = m_locks.holder(project + u'\\' + QString::number(number));
        if (!holder.isEmpty() && holder.compare(user, Qt::CaseInsensitive) != 0)
            Raise(ProgramErrorNumbers::SaveLockedByOther,
                  QStringLiteral("Problem report %1 is locked by %2.").arg(number).arg(holder));
        // A lock broken by another user (the client's Ignore) no longer
        // tells whether the report was saved since this copy was loaded.
        refuseStaleSave(*report, *reports.block(number), number);
    } else {
        number = reports.lastNumber() + 1;
    }

    const double now = nowInWholeSeconds();
    auto t = std::make_shared<clsTransaction>();
    t->DateTime = now;
    t->QxNumber = NumberOrText(number);
    t->Transaction = NumberOrText(qint32(code));
    t->EndingStatus = NumberOrText(qint32(report->Status));
    t->Modifier = user;
    report->Number = number;
    report->Transactions.Add(t);
    report->ModDate = now;
    if (report->OrigDate == 0.0)
        report->OrigDate = now;
    const QByteArray block = ReportBlocks::ListBlock(*report);
    const qint16 checksum = ReportBlocks::StoredChecksum(block, *config);
    const QString reply = t->Text();

    QStringList people{user};
    if (code == 1 || code == 2)
        for (const QString& p : {report->Originator, report->Investigator, report->Resolver, report->Verifier})
            if (!p.isEmpty() && isSystemUser(p))
                people << p;

    // The upload is used up in the commit that stores its report; the file
    // goes after it, and one left by a crash is known by its digest.
    reports.transaction([&] {
        reports.putReport(number, block, checksum);
        for (const QString& p : people)
            if (p.size() <= kMaxUserName)
                reports.addUser(p);
        reports.recordUpload(used, reply);
    });
    QFile::remove(upload);
    m_locks.unlockAfterChange(project + u'\\' + QString::number(number));
    return ServerReply::text(reply);
}

void ServerPage::refuseStaleSave(const clsProblemReport& upload, const QByteArray& stored, qint32 number) const
{
    // A transaction is known by its time, code and modifier.
    auto key = [](const clsTransaction& t) {
        return DateTime::UniversalDateString(t.DateTime) + u';' + t.Transaction.text() + u';'
               + UTIL::TrimBlanks(t.Modifier).toLower();
    };
    // Counted: one user's saves from several computers within one second
    // share a key, and an upload loaded before the second of them holds it
    // only once.
    QHash<QString, qint32> loaded;
    for (const auto& t : upload.Transactions)
        ++loaded[key(*t)];
    const auto current = ReportBlocks::ReadBlock(stored);
    for (qint32 i = current->Transactions.Count(); i >= 1; --i) {
        const clsTransaction& t = *current->Transactions.Item(i);
        if (--loaded[key(t)] < 0)
            Raise(ProgramErrorNumbers::SaveLockedByOther,
                  QStringLiteral("Problem report %1 was changed by %2 at %3 after it was loaded; "
                                 "load it again to change it.")
                      .arg(number)
                      .arg(UTIL::TrimBlanks(t.Modifier),
                           DateTime::StorableDateString(t.DateTime) + u' ' + DateTime::StorableTimeString(t.DateTime)));
    }
}

void ServerPage::removeUploads(const QString& folder)
{
    bool removed = false;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        if (file.fileName().endsWith(QLatin1String(".qxx"), Qt::CaseInsensitive))
            removed = QFile::remove(file.absoluteFilePath()) || removed;
    }
    if (removed)
        DataFolder::syncFolder(folder);
}

ServerReply ServerPage::copyProblems(const ServerRequest& r)
{
    const QString source = r.param("source");
    const QString destination = r.param("destination");
    const QString message = r.param("CopyMessage");
    const QString user = r.param("User").trimmed();
    ProjectStore& from = store(source);
    ProjectStore& to = store(destination);
    const QString sourceName = folderName(source);
    const QString targetName = folderName(destination);

    QList<qint32> numbers;
    const QString listName = sourceName + QStringLiteral("\\CopyList.txt");
    const QString listPath = m_folder.resolve(listName);
    if (!QFileInfo(listPath).isFile())
        Raise(VbErr::FileNotFound, QStringLiteral("File not found: %1").arg(listName));
    for (const QString& line : Codec::splitLines(Codec::fromCp1252(readAll(listPath)))) {
        if (line.isEmpty())
            continue;
        const qint32 n = ReportNumber(line, QStringLiteral(" in ") + listName);
        if (!from.hasReport(n))
            Raise(VbErr::FileNotFound, QStringLiteral("Problem report %1 does not exist in project %2.").arg(n).arg(sourceName));
        numbers.append(n);
    }
    if (numbers.isEmpty())
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("%1 lists no report.").arg(listName));
    if (qint64(to.lastNumber()) + numbers.size() > kMaxCopyNumber)
        Raise(VbErr::Overflow, QStringLiteral("Report numbers of project %1 would pass %2.").arg(targetName).arg(kMaxCopyNumber));

    const auto config = currentChecksums(destination, to);
    const auto design = this->design(destination);
    const auto keyState = systemConfiguration();
    QString projectTitle = sourceName;
    if (keyState->gcolProjects)
        if (auto* item = keyState->gcolProjects->find(sourceName))
            projectTitle = (*item)->Name;

    const double now = nowInWholeSeconds();
    const QString sourceAttachments = m_folder.projectFolder(source) + QStringLiteral("/Attachments");
    const QString targetAttachments = m_folder.projectFolder(destination) + QStringLiteral("/Attachments");
    struct Copy {
        qint32 number;
        QByteArray block;
        qint16 checksum;
        qint32 from;
    };
    QList<Copy> copies;
    QStringList people;
    qint32 next = to.lastNumber();
    for (qint32 n : numbers) {
        const auto report = ReportBlocks::ReadBlock(*from.block(n));
        QString note = message;
        note.replace(QLatin1String("$D"), DateTime::StorableDateString(now));
        note.replace(QLatin1String("$T"), DateTime::StorableTimeString(now));
        note.replace(QLatin1String("$N"), QString::number(n));
        note.replace(QLatin1String("$P"), projectTitle);
        note.replace(QLatin1String("$U"), user);
        if (!note.isEmpty() && !note.endsWith(QLatin1String("\r\n")))
            note += QStringLiteral("\r\n");
        // The note goes in front of the details, so every item moves with them.
        report->Details = note + report->Details;
        for (const auto& a : report->Attachments)
            a->setStart(a->Start() + qint32(note.size()));
        for (const auto& h : report->Hyperlinks)
            h->setStart(h->Start() + qint32(note.size()));
        if (design)
            dropValuesOutsideDesign(*report, *design);
        report->Number = ++next;
        for (const auto& t : report->Transactions)
            t->QxNumber = NumberOrText(report->Number);
        const QByteArray block = ReportBlocks::ListBlock(*report);
        copies.append({report->Number, block, ReportBlocks::StoredChecksum(block, *config), n});
        for (const QString& p : {report->Originator, report->Investigator, report->Resolver, report->Verifier})
            if (!p.isEmpty() && isSystemUser(p))
                people << p;
    }
    if (!user.isEmpty())
        people << user;

    // The attachment files are on disk before the reports that name them are
    // stored; when either fails, the copies made are taken back, so the copy
    // is all or none and "success" only once both are stored. A report's
    // folder may be named by its number plainly or padded to four digits.
    QStringList madeFiles;
    QStringList madeFolders; // outermost first
    try {
        for (const Copy& c : copies) {
            QDir dir(Paths::Join(sourceAttachments, QString::number(c.from)));
            if (!dir.exists())
                dir.setPath(Paths::Join(sourceAttachments, QStringLiteral("%1").arg(c.from, 4, 10, QLatin1Char('0'))));
            if (!dir.exists())
                continue;
            const QString target = Paths::Join(targetAttachments, QString::number(c.number));
            for (QFileInfo at(target); !at.exists(); at = QFileInfo(at.absolutePath()))
                madeFolders.prepend(at.absoluteFilePath());
            m_folder.makeFolders(target);
            for (const QString& file : dir.entryList(QDir::Files)) {
                // An upload not yet swapped in, or one a client cut short,
                // stands under "NAME;xxxxxxxx": no attachment is named so.
                // The server's own log is no attachment wherever it lies.
                if (file.contains(u';') || m_folder.keptToItself(dir.filePath(file)))
                    continue;
                const QString copy = Paths::Join(target, file);
                QFile::remove(copy);
                QFile in(dir.filePath(file));
                if (!in.copy(copy))
                    Raise(VbErr::DeviceIOError, QStringLiteral("Can't copy the attachment %1 of problem report %2: %3")
                                                    .arg(file)
                                                    .arg(c.from)
                                                    .arg(in.errorString()));
                madeFiles.append(copy);
                DataFolder::syncFile(copy);
            }
            DataFolder::syncFolder(target);
        }
        to.transaction([&] {
            for (const Copy& c : copies)
                to.putReport(c.number, c.block, c.checksum);
            for (const QString& p : people)
                if (p.size() <= kMaxUserName)
                    to.addUser(p);
        });
    } catch (...) {
        for (const QString& file : std::as_const(madeFiles))
            QFile::remove(file);
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
            QDir().rmdir(*it);
        throw;
    }
    return ServerReply::text(QStringLiteral("success"));
}

ServerReply ServerPage::updateUsersTable(const ServerRequest& r)
{
    ProjectStore& reports = *storeToRead(r.param("ProjectSubdir"));
    const QStringList users = reports.users();
    quint32 total = 0;
    for (const QString& u : users)
        total += quint32(clsProblemReport::StringSum(u));
    const QString mine = QStringLiteral("%1").arg(total & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
    if (mine.compare(r.param("Checksum").trimmed(), Qt::CaseInsensitive) == 0)
        return ServerReply::text(QStringLiteral("OK"));
    QString list;
    for (const QString& u : users)
        list += u + u';';
    return ServerReply::text(list);
}

ServerReply ServerPage::getProjectAccessList(const ServerRequest& r)
{
    const QString user = r.param("User").trimmed();
    const auto state = systemConfiguration();
    if (!state->gcolProjects || !state->gcolUsers)
        return ServerReply::text(QString()); // the client then builds the list itself
    QString list;
    for (const auto& project : *state->gcolProjects) {
        UserPrivilegesList privileges;
        try {
            const QString folder = m_folder.projectFolder(project->Subdir);
            const UserPrivilegesList read = KEY::ReadPrivilegeFile(Paths::Resolve(folder, QStringLiteral("UserPrivileges.key")));
            for (const auto& entry : read)
                if (state->gcolUsers->Exists(entry->Name))
                    privileges.Add(entry, entry->Name);
        } catch (const VanError&) {
            // no folder or no readable list: open to everyone, as the client reads it
        }
        bool admitted = privileges.isEmpty() || privileges.Exists(user);
        if (!admitted) {
            bool listedSetup = false;
            for (const auto& entry : privileges)
                listedSetup = listedSetup || entry->SetupPrivilege;
            const auto* systemUser = state->gcolUsers->find(user);
            admitted = systemUser && (*systemUser)->SetupPrivilege && !listedSetup;
        }
        if (admitted)
            list += project->Subdir + u';';
    }
    return ServerReply::text(list.isEmpty() ? QStringLiteral(";") : list);
}

ServerReply ServerPage::updateDatabaseDesign(const ServerRequest& r)
{
    const QString subdir = r.param("ProjectSubdir");
    ProjectStore& reports = store(subdir);
    // Without a configuration read whole nothing is dropped: its defaults
    // know no field, and what is dropped is gone for good.
    const auto design = this->design(subdir);
    if (!design)
        Raise(ProgramErrorNumbers::ProjectConfigurationUnreadable,
              QStringLiteral("The configuration of project %1 is missing, cut short or unreadable; "
                             "the database design was not updated.")
                  .arg(folderName(subdir)));
    // A field deleted, or given another data type, loses its values here as
    // the clients' columns lose theirs: a field made later under the name
    // starts empty, and both sides count the same checksums.
    reports.transaction([&] {
        for (qint32 n : reports.numbers()) {
            const auto report = ReportBlocks::ReadBlock(*reports.block(n));
            if (!dropValuesOutsideDesign(*report, *design))
                continue;
            const QByteArray block = ReportBlocks::ListBlock(*report);
            reports.putReport(n, block, ReportBlocks::StoredChecksum(block, *design));
        }
    });
    currentChecksums(subdir, reports);
    return ServerReply::text(QStringLiteral("success"));
}
