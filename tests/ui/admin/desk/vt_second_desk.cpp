// The same user's second computer, as a process of its own with its own cache
// folder and transport: it opens one of the shared-file dialogs as its
// command does (the server lock, then the file refreshed and read), makes one
// change, waits for the --go file when one is named, and presses OK.
//
//   vt-second-desk --server ADDRESS --user NAME --home DIR [--go FILE] COMMAND ARGS...
//
//   users-add NAME                       Manage Users: adds the user
//   priority N TEXT                      Configure Current Project (DEMO): the
//                                        text of priority N
//   deactivate FIELD                     Configure Current Project (DEMO):
//                                        deactivates the custom field
//   project-users-remove SUBDIR NAME     Manage Project Users: removes the user
//   project-users-restrict SUBDIR        Manage Project Users: "Only the users
//                                        listed", starting with this user
//   project-add NAME SUBDIR              Manage Projects: adds a project made
//                                        from DEMO (OK is its Add)
//   reports-remove NAME                  Manage Reports: removes the report
//                                        (OK is its Close)
//   reports-add NAME TEXT                Manage Reports: NAME.rpt holding TEXT
//                                        added, its file sent as Add sends it
//                                        (OK is Add, then Close)
//   project-users-all SUBDIR             Manage Project Users: "All users"
//
// Prints "opened" once the dialog holds its copy, then "saved<TAB>1" or
// "saved<TAB>0" for OK's result and "asked<TAB>TEXT" for every message (line
// breaks as "|"). Exit codes: 0 OK pressed, 2 an error ("error<TAB>N<TAB>
// SOURCE<TAB>DESCRIPTION" on standard output).

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"
#include "output/CustomReport.h"
#include "startup/INIT.h"
#include "startup/KELD.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/OwedUploads.h"
#include "startup/ServerLocks.h"
#include "startup/SharedFileEdits.h"
#include "ui/admin/rules/ManageProjectsModel.h"
#include "ui/admin/rules/ManageUsersModel.h"
#include "ui/admin/rules/ProjectUsersModel.h"
#include "ui/admin/rules/SetupUserModel.h"
#include "ui/config/rules/ConfigureProjectRules.h"
#include "ui/config/rules/CustomFieldsTab.h"
#include "ui/config/rules/ProjectConfigurationSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Each message must stay on one line for the reader. "\r\n" is replaced before the single
// characters, so that "a\r\nb" becomes "a|b" and not "a||b". The flush matters because output to a
// pipe is buffered, and whoever waits for "opened" would not see it while this process waits in
// turn.
void say(const QStringList& fields)
{
    QString line = fields.join(u'\t');
    line.replace(QStringLiteral("\r\n"), QStringLiteral("|")).replace(u'\r', u'|').replace(u'\n', u'|');
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Every question takes its default answer and is printed.
class PrintingPrompt : public UserPrompt {
public:
    // Printed before the base class picks the answer, so the output keeps the order in which the
    // questions came up.
    int msgBox(const QString& prompt, int style, const QString& title) override
    {
        say({QStringLiteral("asked"), prompt});
        return UserPrompt::msgBox(prompt, style, title);
    }
    QString messageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                       const QString& helpTopic) override
    {
        say({QStringLiteral("asked"), message});
        return UserPrompt::messageBox(message, buttons, icon, title, helpTopic);
    }
    // Prints the same kind of line as the catch in main, but does not end the run: after an error
    // shown this way the exit code can still be 0.
    void displayError(qint32 number, const QString& source, const QString& description, const QString&) override
    {
        say({QStringLiteral("error"), QString::number(number), source, description});
    }
    void statusText(const QString&) override {}
    void waitPointer(bool) override {}
};

// Looks for the file every 10 ms and runs an event loop in between, so timers and network traffic
// of this process go on while it holds its lock. An empty name returns at once; a named file is
// waited for without limit.
void waitFor(const QString& go)
{
    while (!go.isEmpty() && !QFile::exists(go)) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The dialog opened: its lock, and OK pressed on the change.
struct Dialog {
    // A command fills one of the two locks: the report commands use reportsLock and leave this one
    // as constructed, the others leave reportsLock null. Whichever is used has to stay in the
    // Dialog until ok has run.
    ServerFileLock lock;
    std::shared_ptr<CustomReport::ReportConfigurationLock> reportsLock;
    // Holds its model or configuration by shared pointer, or copies of the names it needs, because
    // it runs long after the function that made it has returned.
    std::function<bool()> ok;
};

// Works the dialog's model without a window. ShowSetupUser stands for the nested user dialog: it
// is set before cmdAdd_Click, and fills in the name and presses that dialog's OK. The outer OK is
// left to d.ok.
Dialog usersAdd(const QString& name)
{
    Dialog d;
    d.lock = SharedFileEdits::LockAndReadSystemConfiguration();
    if (!d.lock.Held())
        Raise(VbErr::PermissionDenied, QStringLiteral("vantrel.key not locked"));
    auto model = std::make_shared<ManageUsersModel>();
    model->ShowSetupUser = [name](SetupUserModel& user) {
        user.txtUserName = name;
        user.cmdOK_Click();
    };
    model->Form_Load();
    model->cmdAdd_Click();
    d.ok = [model] { return model->cmdOK_Click(); };
    return d;
}

// The number counts from 1. A word that is no number arrives as 0 from toInt and is refused like
// one past the end of the list.
Dialog priority(int number, const QString& text)
{
    const QString subdir = QStringLiteral("DEMO");
    Dialog d;
    d.lock = ServerFileLock::ProjectConfiguration(subdir);
    if (!d.lock.Held())
        Raise(VbErr::PermissionDenied, QStringLiteral("DEMO.cfg not locked"));
    // Refreshed only once the lock is held, so that the copy below starts from the server's file
    // at a time when others who respect the lock can't be changing it.
    ManageCache::ConfirmDbFile(Paths::ProjectFileName(subdir, QStringLiteral(".cfg")));
    // Works on a copy, so the configuration that CONFIG hands out is not edited before OK.
    auto configuration = CONFIG::GetProjectConfiguration(subdir)->Copy();
    // With "1 High;2 Low;", number 2 and text "Medium" the list becomes "1 High;2 Medium;".
    // Skipping empty parts drops the piece after the last semicolon; otherwise it would count as a
    // third priority and the join would end in two semicolons.
    QStringList items = configuration->PriorityList.split(u';', Qt::SkipEmptyParts);
    if (number < 1 || number > items.size())
        Raise(VbErr::SubscriptOutOfRange, QStringLiteral("no priority %1").arg(number));
    items[number - 1] = QString::number(number) + u' ' + text;
    configuration->PriorityList = items.join(u';') + u';';
    d.ok = [configuration] { return ProjectConfigurationSave::SaveAndUpdateDesign(*configuration, false); };
    return d;
}

// Follows the same steps as priority: lock, refresh, copy, change. A refused field raises before
// the version is moved on and before "opened" is printed, so the caller sees only the error line.
Dialog deactivate(const QString& field)
{
    const QString subdir = QStringLiteral("DEMO");
    Dialog d;
    d.lock = ServerFileLock::ProjectConfiguration(subdir);
    if (!d.lock.Held())
        Raise(VbErr::PermissionDenied, QStringLiteral("DEMO.cfg not locked"));
    ManageCache::ConfirmDbFile(Paths::ProjectFileName(subdir, QStringLiteral(".cfg")));
    auto configuration = CONFIG::GetProjectConfiguration(subdir)->Copy();
    const CustomFieldsTab::Outcome outcome = CustomFieldsTab::Deactivate(*configuration, field);
    if (outcome.Refused)
        Raise(VbErr::InvalidProcedureCall, field + QStringLiteral(" can't be deactivated"));
    // As OK's copy from the dialog raises it for a changed design.
    configuration->CustomFieldsVersion = ConfigureProject::NextCustomFieldsVersion(configuration->CustomFieldsVersion);
    d.ok = [configuration] { return ProjectConfigurationSave::SaveAndUpdateDesign(*configuration, true); };
    return d;
}

// Common to the three project-users commands. The change runs after Initialize, on the model as
// loaded, and before "opened" is printed; d.ok only presses OK.
Dialog projectUsers(const QString& subdir, const std::function<void(ProjectUsersModel&)>& change)
{
    Dialog d;
    d.lock = SharedFileEdits::LockUserPrivileges(subdir);
    if (!d.lock.Held())
        Raise(VbErr::PermissionDenied, subdir + QStringLiteral("\\UserPrivileges.key not locked"));
    auto model = std::make_shared<ProjectUsersModel>();
    model->ProjectPath = Paths::Resolve(Settings().gstrDatabaseHome, subdir);
    model->ProjectSubdir = subdir;
    model->Initialize();
    change(*model);
    d.ok = [model] { return model->cmdOk_Click(); };
    return d;
}

// Unlike the other model commands, the whole change waits for d.ok, since the dialog's Add is its
// OK. The result is whether the subdirectory is in the project list afterwards, as cmdAdd_Click's
// own outcome is not used. DEMO.cfg is refreshed first because the new project takes DEMO as its
// parent.
Dialog projectAdd(const QString& name, const QString& subdir)
{
    Dialog d;
    d.lock = SharedFileEdits::LockAndReadSystemConfiguration();
    if (!d.lock.Held())
        Raise(VbErr::PermissionDenied, QStringLiteral("vantrel.key not locked"));
    ManageCache::ConfirmDbFile(Paths::ProjectFileName(QStringLiteral("DEMO"), QStringLiteral(".cfg")));
    auto model = std::make_shared<ManageProjectsModel>();
    model->ParentProject = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
    model->Form_Load();
    d.ok = [model, name, subdir] {
        model->txtProjectName = name;
        model->txtProjectDir = subdir;
        model->cmdAdd_Click();
        return KEY::State().gcolProjects->Exists(subdir);
    };
    return d;
}

// The report list is one shared collection, so it is cleared and read again from the refreshed
// file. The entry leaves it in memory here, before "opened"; d.ok writes the shortened list out
// and replaces the server's file.
Dialog reportsRemove(const QString& name)
{
    Dialog d;
    const QString file = QString::fromLatin1(CustomReport::ReportListFile);
    d.reportsLock = std::make_shared<CustomReport::ReportConfigurationLock>();
    if (!d.reportsLock->Held())
        Raise(VbErr::PermissionDenied, file + QStringLiteral(" not locked"));
    ManageCache::ConfirmDbFile(file);
    const QString path = Paths::Join(Settings().gstrDatabaseHome, file);
    auto& reports = CustomReport::gcolReports();
    reports.Clear();
    CustomReport::ReadReportCfg(path);
    qint32 at = 0;
    // Items count from 1, which leaves 0 free to mean not found; the loop ends at the first exact
    // match.
    for (qint32 i = 1; i <= reports.Count() && !at; ++i)
        if (reports.Item(i) == name)
            at = i;
    if (!at)
        Raise(VbErr::SubscriptOutOfRange, name + QStringLiteral(" is not listed"));
    reports.Remove(at);
    d.ok = [file, path] {
        return SharedFileEdits::WriteAndReplace(file, [path] { CustomReport::SaveReportCfg(path); }, 9961);
    };
    return d;
}

// The report's file is written to this computer's cache while the dialog opens, but nothing is
// sent and the list stays unchanged until d.ok runs.
Dialog reportsAdd(const QString& name, const QString& content)
{
    Dialog d;
    const QString file = QString::fromLatin1(CustomReport::ReportListFile);
    d.reportsLock = std::make_shared<CustomReport::ReportConfigurationLock>();
    if (!d.reportsLock->Held())
        Raise(VbErr::PermissionDenied, file + QStringLiteral(" not locked"));
    ManageCache::ConfirmDbFile(file);
    const QString path = Paths::Join(Settings().gstrDatabaseHome, file);
    CustomReport::gcolReports().Clear();
    CustomReport::ReadReportCfg(path);
    const QString report = name + QLatin1String(CustomReport::ReportExtension);
    QFile rpt(Paths::Join(Settings().gstrDatabaseHome, report));
    // Latin-1 makes one byte of each QChar, so the number of bytes written can be compared with
    // the text's length. A short write is an error like a failed open.
    if (!rpt.open(QIODevice::WriteOnly) || rpt.write(content.toLatin1()) != content.size())
        Raise(VbErr::PathFileAccessError, QStringLiteral("Can't write ") + rpt.fileName());
    rpt.close();
    d.ok = [file, path, report, name] {
        WebInterfacePtr server;
        // Taken before the upload, so that the callback can tell whether the server's copy has
        // changed since: it compares a fresh answer with this one.
        const QString held = OwedUploads::HeldOnServer(report, server);
        // The file goes first and the list after it. When the upload fails, the name is not added
        // and the list is not sent, so the list doesn't come to name a report whose file never
        // arrived.
        if (!Interface::UploadDbFile(report, server, Interface::UploadTarget::Whole,
                                     [&] { return OwedUploads::HeldOnServer(report, server) != held; }))
            return false;
        CustomReport::gcolReports().Add(name);
        return SharedFileEdits::WriteAndReplace(file, [path] { CustomReport::SaveReportCfg(path); }, 9961);
    };
    return d;
}

// The sizes include the command word: "priority 2 Low" has size 3. A known command with the wrong
// number of arguments matches no case and ends in the same error as an unknown one.
Dialog open(const QStringList& command)
{
    const QString what = command.value(0);
    if (what == u"users-add" && command.size() == 2)
        return usersAdd(command[1]);
    if (what == u"priority" && command.size() == 3)
        return priority(command[1].toInt(), command[2]);
    if (what == u"deactivate" && command.size() == 2)
        return deactivate(command[1]);
    if (what == u"project-users-remove" && command.size() == 3) {
        const QString name = command[2];
        return projectUsers(command[1], [name](ProjectUsersModel& m) {
            // The row found is made the current one before Remove is pressed, as a user selects a
            // name first. Anything below 1 counts as not listed.
            const qint32 row = m.VSFlexGridUsers.FindRow(name, 1, 0, true);
            if (row < 1)
                Raise(VbErr::SubscriptOutOfRange, name + QStringLiteral(" is not listed"));
            m.VSFlexGridUsers.setRow(row);
            m.cmdRemove_Click();
        });
    }
    if (what == u"project-add" && command.size() == 3)
        return projectAdd(command[1], command[2]);
    if (what == u"reports-remove" && command.size() == 2)
        return reportsRemove(command[1]);
    if (what == u"reports-add" && command.size() == 3)
        return reportsAdd(command[1], command[2]);
    if (what == u"project-users-all" && command.size() == 2)
        return projectUsers(command[1], [](ProjectUsersModel& m) { m.optAllowAllUsersAccess_Click(); });
    if (what == u"project-users-restrict" && command.size() == 2)
        return projectUsers(command[1], [](ProjectUsersModel& m) { m.optRestrictAccess_Click(); });
    Raise(VbErr::InvalidProcedureCall, QStringLiteral("unknown command: ") + command.join(u' '));
}

// Exits with 2 like an error, but writes to standard error, so a reader of standard output gets no
// line at all.
int usage()
{
    std::fputs("usage: vt-second-desk --server ADDRESS --user NAME --home DIR [--go FILE] COMMAND ARGS...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QString server, user, home, go;
    // Options are taken in pairs up to the first word without "--", so "--user A priority 2 Low"
    // leaves "priority 2 Low", and later words may begin with dashes. An option given twice keeps
    // its last value.
    while (args.size() >= 2 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == u"--server")
            server = value;
        else if (option == u"--user")
            user = value;
        else if (option == u"--home")
            home = value;
        else if (option == u"--go")
            go = value;
        else
            return usage();
    }
    if (server.isEmpty() || user.isEmpty() || home.isEmpty() || args.isEmpty())
        return usage();

    // Declared outside the try block so that it outlives the dialog and its locks, and installed
    // before the start-up steps, whose questions are then printed too.
    PrintingPrompt prompt;
    UserPrompt::install(&prompt);
    try {
        ProgramSettings& g = Settings();
        g.gstrProgramDirectory = home;
        g.gstrDatabaseHome = Paths::Join(home, QStringLiteral("VANTRELDB"));
        QDir().mkpath(g.gstrDatabaseHome);
        // Read once the folders are set and before the values below, so that the server and user
        // from the command line win over what the ini file holds.
        INIT::ReadVantermIni();
        g.gstrHttp = QStringLiteral("http://");
        g.gstrServerAddress = server;
        g.gstrUserName = user;
        g.gstrLoginRequired = QStringLiteral("no");
        g.gstrKeyFilePath = Paths::Join(g.gstrDatabaseHome, KEY::SystemConfigurationFileName());
        // Set by hand, as no login takes place here; the requests that follow run as on a
        // connected computer.
        RunState().gstrConnectionState = ConnectionStates::Connected;
        KELD::InstallLinkServices();
        // The system configuration is fetched and read before a dialog opens, as the program would
        // have it by then.
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(g.gstrKeyFilePath);

        Dialog dialog = open(args);
        // From this line until the release below the process holds its lock, which gives the
        // caller a known stretch in which to act from another computer before it creates the go
        // file.
        say({QStringLiteral("opened")});
        waitFor(go);
        const bool saved = dialog.ok();
        say({QStringLiteral("saved"), saved ? QStringLiteral("1") : QStringLiteral("0")});
        // Let go only after the result is printed, so a caller that has read "saved" may still
        // find the lock taken for a moment.
        dialog.lock.Release();
        dialog.reportsLock.reset();
        return 0;
    } catch (const VanError& e) {
        // Locks not granted, names not listed and unknown commands end here. An error line without
        // "opened" before it means that the dialog never got as far as OK.
        say({QStringLiteral("error"), QString::number(e.Number), e.Source, e.Description});
        return 2;
    }
}
