#include "startup/INIT.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/OneLineText.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/SaveFile.h"
#include "core/TextFile.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/Version.h"
#include "startup/QueryViewLists.h"
#include "startup/InetTransfer.h"
#include "startup/PasswordStore.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A "queryfile=" or "viewfile=" line whose file was not read.
struct UnreadLine {
    QString value; // as read
    QString path;  // the file it names
    // Its place: after the query or view listed last when it was read (none:
    // first), or the one listed since with that one's file (an edit puts a
    // new query in the old one's place), or else after as many as were then.
    std::weak_ptr<const void> after;
    QString afterFile;
    qsizetype listedBefore = 0;
};

// A listed query or view and its file.
struct ListedFile {
    std::shared_ptr<const void> item;
    QString path;
};

template <typename T>
QList<ListedFile> listedFiles(const Collection<std::shared_ptr<T>>& saved)
{
    QList<ListedFile> listed;
    for (const auto& item : saved)
        listed.append({item, item->Pathname});
    return listed;
}

template <typename T>
UnreadLine unreadLine(const QString& value, const QString& path, const Collection<std::shared_ptr<T>>& saved)
{
    const qint32 count = saved.Count();
    if (count == 0)
        return {value, path, {}, {}, 0};
    return {value, path, saved.Item(count), saved.Item(count)->Pathname, count};
}

struct IniState {
    QString databaseHomeSetting; // a "database_home" value read from the file
    QString storedAccount;       // the account whose password the store holds, as far as this run knows
    QByteArray storedDigest;     // and a digest of that password
    // Old query blocks whose query file could not be written, each as its
    // lines were read: they are written back, to be converted at a later start.
    QList<QStringList> unconvertedBlocks;
    // "queryfile=" and "viewfile=" lines whose file was not read, in the
    // order read: each written back in its place.
    QList<UnreadLine> unreadQueryFiles;
    QList<UnreadLine> unreadViewFiles;
    // The start-up query and view the file named: each may be one whose file
    // was not read.
    QString startupQueryRead;
    QString startupViewRead;
};

IniState& state()
{
    static IniState s;
    return s;
}

// Whole-number conversions: half to even, overflow error 6.
double roundHalfEven(double value)
{
    return std::nearbyint(value);
}

qint16 toInteger(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        Raise(VbErr::TypeMismatch);
    const double r = roundHalfEven(d);
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        Raise(VbErr::Overflow);
    return qint16(r);
}

qint32 toLong(double value)
{
    const double r = roundHalfEven(value);
    if (!std::isfinite(r) || r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        Raise(VbErr::Overflow);
    return qint32(r);
}

QString passwordAccount()
{
    return Settings().gstrLoginName + u'@' + InetTransfer::WithoutUserInfo(Settings().gstrServerAddress);
}

QByteArray digest(const QString& password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

// Keeps the password in the store when it is to be remembered, and forgets a
// kept one otherwise. A store that is not there means "not remembered".
void storePassword()
{
    IniState& s = state();
    PasswordStore& store = PasswordStore::current();
    const QString account = passwordAccount();
    if (Settings().gstrRememberPassword == u"yes") {
        if (s.storedAccount == account && s.storedDigest == digest(Settings().gstrPassword))
            return;
        if (!s.storedAccount.isEmpty() && s.storedAccount != account)
            store.Remove(s.storedAccount);
        if (store.Write(account, Settings().gstrPassword)) {
            s.storedAccount = account;
            s.storedDigest = digest(Settings().gstrPassword);
        } else {
            s.storedAccount.clear();
            s.storedDigest.clear();
            // Not remembered, so not "remember" either: a ticked box would
            // come back at every start with an empty password and this message.
            Settings().gstrRememberPassword = QStringLiteral("no");
            UserPrompt::current().msgBox(Local::ResolveLocString(10030), Vb::vbOKOnly | Vb::vbExclamation,
                                         QString::fromLatin1(App::Title));
        }
    } else if (!s.storedAccount.isEmpty()) {
        store.Remove(s.storedAccount);
        s.storedAccount.clear();
        s.storedDigest.clear();
    }
}

void setDefaults()
{
    ProgramSettings& g = Settings();
    QueryViewLists& qv = QueryViewLists::instance();
    qv.SavedQueries().Clear();
    qv.StartupQueryName() = QStringLiteral("List All Problems");
    qv.ClearSavedViews();
    g.gcolDbFileDates.Clear();
    g.gcolCustomFieldsVersions.Clear();

    const ProgramSettings d;
    g.gstrFontName = d.gstrFontName;
    g.gvntFontSize = d.gvntFontSize;
    g.gstrProblemListFontName = d.gstrProblemListFontName;
    g.gvntProblemListFontSize = d.gvntProblemListFontSize;
    g.gstrDescriptionFontName = d.gstrDescriptionFontName;
    g.gvntDescriptionFontSize = d.gvntDescriptionFontSize;
    g.gstrShowColumnHeaders = d.gstrShowColumnHeaders;
    g.gstrShowToolbar = d.gstrShowToolbar;
    g.gstrProblemSelectedAfterQuery = d.gstrProblemSelectedAfterQuery;
    g.glngProblemReportWidth = d.glngProblemReportWidth;
    g.glngProblemReportHeight = d.glngProblemReportHeight;
    g.gintUpdateInterval = d.gintUpdateInterval;
    g.glngAttachmentAlertSize = d.glngAttachmentAlertSize;
    g.gstrConnectionMode = d.gstrConnectionMode;
    g.glngAttachmentColor = d.glngAttachmentColor;
    g.glngHyperlinkColor = d.glngHyperlinkColor;
    g.gstrHtmlReportGenerator = d.gstrHtmlReportGenerator;
    state().databaseHomeSetting.clear();
    state().unconvertedBlocks.clear();
    state().unreadQueryFiles.clear();
    state().unreadViewFiles.clear();
    state().startupQueryRead.clear();
    state().startupViewRead.clear();
}

void applyCommandLine()
{
    if (!Settings().gstrCmdUserName.isEmpty())
        Settings().gstrUserName = Settings().gstrCmdUserName;
    if (!Settings().gstrCmdProjectSubdir.isEmpty())
        Settings().gstrProjectSubdir = Settings().gstrCmdProjectSubdir;
}

void readFont(const QString& value, QString& name, QString& size)
{
    name = UTIL::GetDelimitedField(value, 1);
    size = UTIL::GetDelimitedField(value, 2);
}

void readOldQueryBlock(TextFileReader& file, const QString& name)
{
    QueryViewLists& qv = QueryViewLists::instance();
    // The "query=" line has just been read.
    const qsizetype first = file.Position() - 1;
    auto query = std::make_shared<clsQuery>();
    const QString startupBefore = qv.StartupQueryName();
    try {
        qv.ReadIniQuery(file, *query, name);
    } catch (const VanError& e) {
        // A block cut off by the end of the file keeps what was read of it.
        if (e.Number != VbErr::InputPastEndOfFile)
            throw;
    }
    qv.EnsureUniqueQueryName(*query);
    if (!qv.SaveQueryFile(*query)) {
        // Listed without its file, the query would be lost at the next start;
        // its block stays in the settings file instead, after the settings.
        // Its start-up mark waits with it: naming no listed query, it would
        // replace the start-up query the file names, at the next start too.
        state().unconvertedBlocks << file.LinesReadSince(first);
        qv.StartupQueryName() = startupBefore;
        return;
    }
    if (query->Rules.Count() == 0)
        return;
    Collection<std::shared_ptr<clsQuery>>& list = qv.SavedQueries();
    if (query->Name == qv.StartupQueryName() && list.Count() > 0)
        list.AddBefore(query, query->Name, 1);
    else
        list.Add(query, query->Name);
}

// A "queryfile=" or "viewfile=" path below the program's own folder (Queries
// or Views), as the file holds it. The file keeps only the letters of its code
// page, so a program folder with others was written with "?" for them: such
// a path names the file of the program folder when that file is there.
QString ownFolderPath(const QString& value, const QString& folder)
{
    QString programDir = Settings().gstrProgramDirectory;
    while (programDir.size() > 1 && (programDir.endsWith(u'/') || programDir.endsWith(u'\\')))
        programDir.chop(1);
    const QString written = Codec::Storable(programDir);
    if (written == programDir || value.size() <= written.size() + 1 || !value.startsWith(written))
        return value;
    const QChar separator = value.at(written.size());
    if (separator != u'/' && separator != u'\\')
        return value;
    const QString name = value.mid(written.size() + 1);
    const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (end < 0 || name.left(end).compare(folder, Qt::CaseInsensitive) != 0)
        return value;
    try {
        const QString path = Paths::Resolve(programDir, name);
        return QFileInfo::exists(path) ? path : value;
    } catch (const VanError&) {
        return value;
    }
}

// A query or view file that was not read keeps its line, so the query or
// view is back once what kept it out is mended (something on its way another
// user could change, a filesystem not mounted); only one whose name is gone
// from a folder that is there is let go.
bool mayComeBack(const QString& path)
{
    const QFileInfo file(Paths::ToNative(path));
    return !path.isEmpty() && (file.exists() || file.isSymLink() || !QFileInfo(file.absolutePath()).isDir());
}

// The "queryfile=" or "viewfile=" lines of the listed files, in list order,
// and each line whose file was not read in its place (UnreadLine). One whose
// file has been listed since is let go.
QStringList savedFileLines(const QString& key, const QList<ListedFile>& listed, const QList<UnreadLine>& unread,
                           bool (QueryViewLists::*lists)(const QString&))
{
    QueryViewLists& qv = QueryViewLists::instance();
    // How many listed ones go before each line not read.
    QList<qsizetype> places;
    for (const UnreadLine& line : unread) {
        const std::shared_ptr<const void> after = line.after.lock();
        const auto at = [&](const auto& same) {
            for (qsizetype i = 0; i < listed.size(); ++i)
                if (same(listed[i]))
                    return i + 1;
            return qsizetype(-1);
        };
        qsizetype place = after ? at([&](const ListedFile& f) { return f.item == after; }) : -1;
        if (place < 0 && !line.afterFile.isEmpty())
            place = at([&](const ListedFile& f) { return f.path == line.afterFile; });
        if (place < 0)
            place = std::min(line.listedBefore, listed.size());
        places << place;
    }
    QStringList lines;
    for (qsizetype i = 0; i <= listed.size(); ++i) {
        for (qsizetype u = 0; u < unread.size(); ++u)
            if (places[u] == i && !(qv.*lists)(unread[u].path))
                lines << key + unread[u].value;
        if (i < listed.size())
            lines << key + listed[i].path;
    }
    return lines;
}

// The start-up query or view the settings file named, to be written back
// while it names none listed and a file not read may hold it: the user's
// setting is back with the file, while this run does without it.
std::optional<QString> startupKept(const QString& read, bool (QueryViewLists::*named)(const QString&),
                                   const QList<UnreadLine>& unread, bool (QueryViewLists::*lists)(const QString&))
{
    QueryViewLists& qv = QueryViewLists::instance();
    const bool waiting =
        std::any_of(unread.begin(), unread.end(), [&](const UnreadLine& line) { return !(qv.*lists)(line.path); });
    if (read.isEmpty() || (qv.*named)(read) || !waiting)
        return std::nullopt;
    return read;
}

// Applies one line; returns true for the first line of an old query block.
bool applyLine(const QString& line, TextFileReader& file, std::optional<QString>& passwordLine)
{
    ProgramSettings& g = Settings();
    QueryViewLists& qv = QueryViewLists::instance();
    QString key;
    QString value;
    UTIL::SplitKeyValue(line, key, value);

    if (key == u"database_home") {
        // Written back first, a line break in it would make the next start
        // take the file for one of bare line feeds and split the folder's name.
        if (OneLineText::HasLineBreak(value))
            Raise(VbErr::BadFileNameOrNumber,
                  Local::ResolveLocString(10421, {QStringLiteral("$IniFile"), QDir::toNativeSeparators(INIT::VantermIniFilename()),
                                                  QStringLiteral("$Folder"), QDir::toNativeSeparators(value)}));
        g.gstrDatabaseHome = value;
        g.gstrKeyFilePath = Paths::Join(value, QStringLiteral("vantrel.key"));
        state().databaseHomeSetting = value;
    } else if (key == u"user") {
        g.gstrUserName = value;
    } else if (key == u"project") {
        g.gstrProjectSubdir = value;
    } else if (key == u"text_directory") {
        g.gstrTextDirectory = value;
    } else if (key == u"font") {
        readFont(value, g.gstrFontName, g.gvntFontSize);
    } else if (key == u"problem_list_font") {
        readFont(value, g.gstrProblemListFontName, g.gvntProblemListFontSize);
    } else if (key == u"problem_description_font") {
        readFont(value, g.gstrDescriptionFontName, g.gvntDescriptionFontSize);
    } else if (key == u"show_column_headers") {
        g.gstrShowColumnHeaders = value;
    } else if (key == u"show_toolbar") {
        g.gstrShowToolbar = value;
    } else if (key == u"problem_selected_after_query") {
        g.gstrProblemSelectedAfterQuery = value;
    } else if (key == u"list_view_dimensions") {
        g.gstrListViewDimensions = value;
    } else if (key == u"problem_report_width") {
        g.glngProblemReportWidth = toLong(UTIL::Val(value));
    } else if (key == u"problem_report_height") {
        g.glngProblemReportHeight = toLong(UTIL::Val(value));
    } else if (key == u"work_remaining_user_list") {
        g.gstrWorkRemainingUserList = value;
    } else if (key == u"vantrel_asp") {
        g.gstrServerAddress = InetTransfer::WithoutUserInfo(value);
    } else if (key == u"login_name") {
        g.gstrLoginName = value;
    } else if (key == u"password") {
        passwordLine = value;
    } else if (key == u"update_interval") {
        g.gintUpdateInterval = toInteger(value);
    } else if (key == u"update_option") {
        g.gstrUpdateOption = value;
    } else if (key == u"attachment_alert_size") {
        g.glngAttachmentAlertSize = toLong(UTIL::Val(value));
    } else if (key == u"login_required") {
        g.gstrLoginRequired = value;
    } else if (key == u"remember_password") {
        g.gstrRememberPassword = value;
    } else if (key == u"http") {
        g.gstrHttp = value;
    } else if (key == u"html_report_generator") {
        g.gstrHtmlReportGenerator = value;
    } else if (key == u"filedate") {
        auto record = std::make_shared<clsDbFileDate>();
        record->DbFilename = UTIL::GetDelimitedField(value, 1);
        record->FileDate = DateTime::ConvertUniversalDate(UTIL::GetDelimitedField(value, 2));
        g.gcolDbFileDates.Add(record, record->DbFilename.toLower());
    } else if (key == u"custom_fields_version") {
        auto record = std::make_shared<clsCustomFieldsVersion>();
        record->DbFilename = UTIL::GetDelimitedField(value, 1).toLower();
        record->Version = UTIL::GetDelimitedField(value, 2);
        g.gcolCustomFieldsVersions.Add(record, record->DbFilename);
    } else if (key == u"startup_query") {
        qv.StartupQueryName() = value;
        state().startupQueryRead = value;
    } else if (key == u"queryfile") {
        const QString path = ownFolderPath(value, QStringLiteral("Queries"));
        if (!qv.AddSavedQueryFile(path) && mayComeBack(path))
            state().unreadQueryFiles.append(unreadLine(value, path, qv.SavedQueries()));
    } else if (key == u"startup_view") {
        qv.StartupViewName() = value;
        state().startupViewRead = value;
    } else if (key == u"viewfile") {
        const QString path = ownFolderPath(value, QStringLiteral("Views"));
        if (!qv.AddSavedViewFile(path) && mayComeBack(path))
            state().unreadViewFiles.append(unreadLine(value, path, qv.SavedViews()));
    } else if (key == u"query") {
        readOldQueryBlock(file, value);
        return true;
    }
    return false;
}

// A text with any mixture of line ends, each made a bare LF, so the repair
// keeps every line of it.
QString withBareLineFeeds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The settings file opened for reading; null when it cannot be opened.
std::unique_ptr<TextFileReader> openSettings(const QString& path)
{
    try {
        return std::make_unique<TextFileReader>(path);
    } catch (const VanError&) {
        return nullptr;
    }
}

// A settings file may have held the password: it is its owner's alone.
void writeLines(const QString& path, const QStringList& lines)
{
    TextFileWriter out(path, true);
    for (const QString& line : lines)
        out.WriteLine(line);
    out.Commit();
}

void keepDatedCopy(const QString& path)
{
    const QString today = DateTime::DateString(DateTime::Today());
    // "16-Jan-2005" becomes "16-Jan-05".
    const QString name = QStringLiteral("VANTREL") + today.left(today.size() - 4) + today.right(2) + QStringLiteral(".INI");
    const QString copy = Paths::Join(Settings().gstrProgramDirectory, name);
    QFile in;
    if (qint32 error = 0; !Paths::OpenRegularFile(in, path, QIODevice::ReadOnly, error))
        Raise(VbErr::FileNotFound, QStringLiteral("File not found: %1").arg(path));
    // Kept as it was, a password line included: its owner's alone.
    std::unique_ptr<QSaveFile> out = SaveFile::Open(copy, true);
    SaveFile::Write(*out, in.readAll());
    SaveFile::Commit(*out);
}

} // namespace

QString INIT::VantermIniFilename()
{
    return withErrorTag("Init:VantermIniFilename ", [&] {
        if (!Settings().gstrCmdIniFile.isEmpty())
            return Settings().gstrCmdIniFile;
        return Paths::Join(Settings().gstrProgramDirectory, QString::fromLatin1(IniFileName));
    });
}

void INIT::ReadVantermIni()
{
    QString path;
    withErrorTag("Init:ReadVanterm ", [&] {
        setDefaults();
        path = VantermIniFilename();
    });
    withErrorTag("Init:ReadVantermIni ", [&] {
        // The settings are the user's own: a file another user could change,
        // or reach through a link or a folder on its way, is refused (raised)
        // and left as it is: not read, so nothing is sent to an address it names.
        if (QFile probe; QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            if (qint32 error = 0; Paths::OpenUsersFile(probe, path, error))
                probe.close();
        std::unique_ptr<TextFileReader> file = openSettings(path);
        if (!file) {
            // Without a settings file the command line still names the user and project.
            applyCommandLine();
            return;
        }
        // An empty file reads as one empty line.
        QString line = file->AtEnd() ? QString() : file->ReadLine();
        if (line.contains(u'\n')) {
            UserPrompt::current().msgBox(Local::ResolveLocString(7303), Vb::vbOKOnly, QString::fromLatin1(App::Title));
            QStringList lines{line};
            while (!file->AtEnd())
                lines.append(file->ReadLine());
            RepairIniFile(path, withBareLineFeeds(lines.join(u'\n')));
            file = std::make_unique<TextFileReader>(path);
            line = file->AtEnd() ? QString() : file->ReadLine();
        }

        bool oldBlocks = false;
        std::optional<QString> passwordLine;
        for (;;) {
            oldBlocks = applyLine(line, *file, passwordLine) || oldBlocks;
            if (file->AtEnd())
                break;
            line = file->ReadLine();
        }

        applyCommandLine();

        // A password written in the clear by an older client is used, moved to
        // the store when it is to be remembered, and never written back.
        IniState& s = state();
        if (passwordLine) {
            Settings().gstrPassword = *passwordLine;
            storePassword();
        } else if (Settings().gstrRememberPassword == u"yes") {
            const std::optional<QString> kept = PasswordStore::current().Read(passwordAccount());
            Settings().gstrPassword = kept.value_or(QString());
            if (kept) {
                s.storedAccount = passwordAccount();
                s.storedDigest = digest(*kept);
            }
        }

        if (oldBlocks)
            keepDatedCopy(path);
    });
}

void INIT::WriteVanterm()
{
    withErrorTag("Init:WriteVanterm ", [&] {
        const ProgramSettings& g = Settings();
        QueryViewLists& qv = QueryViewLists::instance();
        const auto font = [](const QString& name, const QString& size) { return name + u';' + size + u';'; };

        QStringList lines;
        if (!state().databaseHomeSetting.isEmpty())
            lines << QStringLiteral("database_home=") + state().databaseHomeSetting;
        lines << QStringLiteral("user=") + g.gstrUserName
              << QStringLiteral("project=") + g.gstrProjectSubdir
              << QStringLiteral("text_directory=") + g.gstrTextDirectory
              << QStringLiteral("font=") + font(g.gstrFontName, g.gvntFontSize)
              << QStringLiteral("problem_list_font=") + font(g.gstrProblemListFontName, g.gvntProblemListFontSize)
              << QStringLiteral("problem_description_font=") + font(g.gstrDescriptionFontName, g.gvntDescriptionFontSize)
              << QStringLiteral("show_column_headers=") + g.gstrShowColumnHeaders
              << QStringLiteral("show_toolbar=") + g.gstrShowToolbar
              << QStringLiteral("problem_selected_after_query=") + g.gstrProblemSelectedAfterQuery
              << QStringLiteral("list_view_dimensions=") + g.gstrListViewDimensions
              << QStringLiteral("problem_report_width=") + QString::number(g.glngProblemReportWidth)
              << QStringLiteral("problem_report_height=") + QString::number(g.glngProblemReportHeight)
              << QStringLiteral("work_remaining_user_list=") + g.gstrWorkRemainingUserList
              << QStringLiteral("vantrel_asp=") + InetTransfer::WithoutUserInfo(g.gstrServerAddress)
              << QStringLiteral("login_name=") + g.gstrLoginName;
        storePassword();
        lines << QStringLiteral("update_interval=") + QString::number(g.gintUpdateInterval)
              << QStringLiteral("update_option=") + g.gstrUpdateOption
              << QStringLiteral("attachment_alert_size=") + QString::number(g.glngAttachmentAlertSize)
              << QStringLiteral("login_required=") + g.gstrLoginRequired;
        if (g.gstrRememberPassword == u"yes")
            lines << QStringLiteral("remember_password=") + g.gstrRememberPassword;
        lines << QStringLiteral("http=") + g.gstrHttp;
        if (!g.gstrHtmlReportGenerator.isEmpty())
            lines << QStringLiteral("html_report_generator=") + g.gstrHtmlReportGenerator;
        // A line the reader would take apart otherwise stops every later start.
        for (const auto& d : g.gcolDbFileDates)
            if (HoldsFileName(d->DbFilename))
                lines << QStringLiteral("filedate=") + d->DbFilename + u';' + DateTime::UniversalDateString(d->FileDate) + u';';
        for (const auto& v : g.gcolCustomFieldsVersions)
            if (HoldsFileName(v->DbFilename))
                lines << QStringLiteral("custom_fields_version=") + v->DbFilename + u';' + v->Version + u';';
        const std::shared_ptr<clsQuery> startupQuery = qv.StartupQuery();
        QString startupQueryName = startupQuery ? startupQuery->Name : qv.StartupQueryName();
        if (!qv.ListsQueryNamed(startupQueryName))
            if (const auto kept = startupKept(state().startupQueryRead, &QueryViewLists::ListsQueryNamed,
                                              state().unreadQueryFiles, &QueryViewLists::ListsQueryFile))
                startupQueryName = *kept;
        lines << QStringLiteral("startup_query=") + startupQueryName;
        lines << savedFileLines(QStringLiteral("queryfile="), listedFiles(qv.SavedQueries()), state().unreadQueryFiles,
                                &QueryViewLists::ListsQueryFile);
        std::optional<QString> view = qv.StartupViewObjectName();
        QString startupViewName = qv.StartupViewName();
        if (!view) {
            if (const auto kept = startupKept(state().startupViewRead, &QueryViewLists::ListsViewNamed,
                                              state().unreadViewFiles, &QueryViewLists::ListsViewFile))
                startupViewName = *kept;
            // A view listed since under the setting's name (in another letter
            // case, say) is the start-up view of the next start: written as
            // that start writes it, so the file reads back as written.
            view = qv.StartupViewNameFor(startupViewName);
            if (view)
                startupViewName = *view;
        }
        lines << QStringLiteral("startup_view=") + startupViewName;
        if (view)
            lines << QStringLiteral("startup_view=") + *view;
        lines << savedFileLines(QStringLiteral("viewfile="), listedFiles(qv.SavedViews()), state().unreadViewFiles,
                                &QueryViewLists::ListsViewFile);
        lines << QString();
        // Last, so that a block cut off by the end of the file ends it again.
        for (const QStringList& block : state().unconvertedBlocks)
            lines << block;

        writeLines(VantermIniFilename(), lines);
    });
}

void INIT::WriteSettings()
{
    WriteVanterm();
}

void INIT::RepairIniFile(const QString& path, const QString& text)
{
    withErrorTag("Init:RepairIniFile ", [&] {
        QStringList lines = text.split(u'\n');
        // A text that ends with its LF gets no extra empty line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        writeLines(path, lines);
    });
}

qint16 INIT::GetCustomFieldsVersion(const QString& dbFilename)
{
    return withErrorTag("Init:GetCustomFieldsVersion ", [&]() -> qint16 {
        const auto* record = Settings().gcolCustomFieldsVersions.find(dbFilename);
        if (!record || !UTIL::IsNumber((*record)->Version))
            return 0;
        return toInteger((*record)->Version);
    });
}

void INIT::SetCustomFieldsVersion(const QString& dbFilename, qint16 version)
{
    withErrorTag("Init:SetCustomFieldsVersion ", [&] {
        auto& versions = Settings().gcolCustomFieldsVersions;
        if (versions.Exists(dbFilename))
            versions.Remove(dbFilename);
        if (!HoldsFileName(dbFilename))
            return;
        auto record = std::make_shared<clsCustomFieldsVersion>();
        record->DbFilename = dbFilename;
        record->Version = QString::number(version);
        versions.Add(record, dbFilename.toLower());
    });
}

bool INIT::HoldsFileName(const QString& dbFilename)
{
    return !dbFilename.contains(u';') && !OneLineText::HasLineBreak(dbFilename) && Codec::Holds(dbFilename);
}

void INIT::ResetIniState()
{
    state() = IniState{};
}

namespace {
const bool registered = ProgramState::AddReset(&INIT::ResetIniState);
} // namespace
