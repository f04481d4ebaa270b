#include "output/CustomReport.h"

#include "core/ProgramState.h"
#include "core/Codec.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/CachedCopies.h"
#include "model/query/ProblemListWindow.h"
#include "startup/INIT.h"
#include "startup/ManageCache.h"
#include "startup/ServerLocks.h"

#include <QFileInfo>
#include <QProcess>

#include <limits>

Collection<QString>& CustomReport::gcolReports()
{
    static Collection<QString> reports;
    return reports;
}

namespace {

// A line of the list whose name the menu does not offer (no safe file name),
// kept to be written back where it stood: after the first `after` names.
struct HeldLine {
    qint32 after;
    QString line;
};

QList<HeldLine>& heldLines()
{
    static QList<HeldLine> lines;
    return lines;
}

// The list whose names no menu offers was last told to the error log as
// this: its path and text. The menu reads the list at every opening; the
// same list is not told again.
QString& listLogged()
{
    static QString logged;
    return logged;
}

} // namespace

bool CustomReport::IsSafeReportName(const QString& name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\' || c == u':' || c == u'"')
            return false;
    }
    // ".." only as a whole name is a parent folder; "Q1..Q4 totals" is a name.
    return Paths::IsSafeName(name) && Paths::IsSafeName(name + QLatin1String(ReportExtension));
}

void CustomReport::ReadReportCfg(const QString& path)
{
    constexpr const char* tag = "CustomReport:ReadReportCfg ";
    withErrorTag(tag, [&] {
        heldLines().clear();
        if (!UTIL::FileExistsSimple(path))
            return;
        try {
            TextFileReader file(path);
            auto& reports = gcolReports();
            QStringList read;
            QStringList unsafe;
            while (!file.AtEnd()) {
                const QString line = file.ReadLine();
                read << line;
                if (line.isEmpty())
                    continue;
                // The ".rpt" ending goes whatever its letters; lines are not trimmed.
                if (line.size() < 4)
                    Raise(VbErr::InvalidProcedureCall);
                const QString name = line.left(line.size() - 4);
                // A name that would reach outside the cache folder, or break
                // an argument, is not offered here; the list is shared, so its
                // line is still another user's entry, written back as read.
                if (!IsSafeReportName(name)) {
                    unsafe << name;
                    heldLines().append({reports.Count(), line});
                    continue;
                }
                reports.Add(name);
            }
            const QString list = path + u'\n' + read.join(u'\n');
            if (!unsafe.isEmpty() && list != listLogged()) {
                for (const QString& name : unsafe)
                    ErrorLog::LogError(VbErr::BadFileNameOrNumber, QString::fromLatin1(tag),
                                       Local::ResolveLocString(4906, {QStringLiteral("$Name"), name}));
                listLogged() = list;
            }
        } catch (const VanError& e) {
            // A list damaged on its way is fetched again, not kept.
            CachedCopies::ForgetUnreadable(path, e, tag);
            throw;
        }
    });
}

void CustomReport::SaveReportCfg(const QString& path)
{
    withErrorTag("CustomReport:SaveReportCfg ", [&] {
        TextFileWriter file(path);
        const auto& reports = gcolReports();
        const QList<HeldLine>& held = heldLines();
        if (reports.Count() == 0 && held.isEmpty())
            file.WriteLine(QString());
        qsizetype next = 0;
        const auto writeHeld = [&](qint32 upTo) {
            for (; next < held.size() && held.at(next).after <= upTo; ++next)
                file.WriteLine(held.at(next).line);
        };
        writeHeld(0);
        for (qint32 i = 1; i <= reports.Count(); ++i) {
            file.WriteLine(reports.Item(i) + QLatin1String(ReportExtension));
            writeHeld(i);
        }
        writeHeld(std::numeric_limits<qint32>::max());
        file.Commit();
    });
}

bool CustomReport::IsReportInMenu(const QString& name)
{
    try {
        // As the list file and the server store them: a letter the code page
        // lacks is "?" there, so such a name is the listed one it would replace.
        const QString stored = Codec::Storable(name);
        for (const QString& listed : gcolReports())
            if (Codec::Storable(listed).compare(stored, Qt::CaseInsensitive) == 0)
                return true;
    } catch (...) {
    }
    return false;
}

void CustomReport::SetReportMenu()
{
    withErrorTag("CustomReport:SetReportMenu ", [] {
        const auto& reports = gcolReports();
        const qint32 shown = std::min<qint32>(reports.Count(), MaxReports);
        for (IProblemListWindow* w : ProblemListWindows()) {
            w->mnuReportSep().setVisible(shown > 0);
            for (qint32 i = 1; i <= shown; ++i) {
                w->mnuReportSaved(i).setCaption(reports.Item(i));
                w->mnuReportSaved(i).setVisible(true);
            }
            for (qint32 i = shown + 1; i <= MaxReports; ++i)
                w->mnuReportSaved(i).setVisible(false);
        }
    });
}

namespace {
const bool registered = ProgramState::AddReset([] {
    CustomReport::gcolReports().Clear();
    heldLines().clear();
    listLogged().clear();
});
} // namespace
bool CustomReport::LockReportConfiguration()
{
    return withErrorTag("CustomReport:LockReportConfiguration ", [] {
        std::shared_ptr<clsWebInterface> server;
        return ClientSubs::LockDbFile(QString::fromLatin1(ReportListFile), server);
    });
}

void CustomReport::UnlockReportConfiguration()
{
    withErrorTag("CustomReport:UnlockReportConfiguration ", [] {
        // No transport reservation is given back: the lock takes none, and
        // one held now belongs to another task (a running update).
        std::shared_ptr<clsWebInterface> server;
        ClientSubs::UnlockDbFile(QString::fromLatin1(ReportListFile), server);
    });
}

CustomReport::ReportConfigurationLock::~ReportConfigurationLock()
{
    if (!m_held)
        return;
    try {
        UnlockReportConfiguration();
    } catch (const VanError& e) {
        // Left held on the server; the next user breaks it through the lock dialogue.
        ErrorLog::LogError(e.Number, QStringLiteral("CustomReport:ReportConfigurationLock ") + e.Source, e.Description);
    }
}

QString CustomReport::ReportRunnerPath()
{
    return Paths::Resolve(UTIL::TrimBlanks(Settings().gstrProgramDirectory), QLatin1String(ReportRunnerProgram));
}

QStringList CustomReport::ReportRunnerArguments(const QString& iniFile, const QString& projectName,
                                                 const QString& reportFile)
{
    // One argument each, no shell: names with blanks or quotes stay whole.
    return {QStringLiteral("/i"), UTIL::TrimBlanks(iniFile), QStringLiteral("project=") + UTIL::TrimBlanks(projectName),
            QStringLiteral("report=") + reportFile};
}

void CustomReport::RunReport(const QString& reportName, const QString& projectName)
{
    withErrorTag("CustomReport:RunReport ", [&] {
        if (!IsSafeReportName(reportName))
            Raise(VbErr::BadFileNameOrNumber,
                  Local::ResolveLocString(4906, {QStringLiteral("$Name"), reportName}));
        const QString reportFile = reportName + QLatin1String(ReportExtension);
        ManageCache::UpdateDbFile(reportFile);
        const QString program = ReportRunnerPath();
        const auto missing = [&program] {
            UserPrompt::current().msgBox(
                Local::ResolveLocString(5523, {QStringLiteral("$Filename"), u'"' + program + u'"'}),
                Vb::vbOKOnly | Vb::vbExclamation, Local::ResolveLocString(5378));
        };
        if (!QFileInfo(program).isFile()) {
            missing();
            return;
        }
        INIT::WriteSettings();
        const QStringList arguments = ReportRunnerArguments(INIT::VantermIniFilename(), projectName, reportFile);
        // Run as the user: only one no other user could have put there or
        // changed, looked at after the settings are written (a wait) and
        // started at once by the path it leads to, so no link on the way is
        // followed again.
        const QString checked = Paths::KeepOwnProgram(program);
        if (checked.isEmpty()) {
            missing();
            return;
        }
        if (!QProcess::startDetached(checked, arguments, Settings().gstrProgramDirectory))
            Raise(VbErr::FileNotFound, Local::ResolveLocString(4908, {QStringLiteral("$Filename"), program}));
    });
}
