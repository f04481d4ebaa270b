// Copying the selected report, or every listed report, into another project.
#include "ui/list/frmProblemList.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"
#include "model/system/Privileges.h"
#include "startup/ClientSubs_Status.h"
#include "startup/ManageCache.h"
#include "startup/OwedUploads.h"
#include "startup/OwedWork.h"
#include "ui/list/rules/ProblemCopy.h"
#include "ui/list/frmCopyProblems.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>

#include <memory>

namespace {

QString T(qint32 number, const QStringList& pairs = {})
{
    return Local::ResolveLocString(number, pairs);
}

void hourglassOff();

void warn(const QString& text, const QString& title)
{
    hourglassOff();
    UserPrompt::current().msgBox(text, Vb::vbOKOnly | Vb::vbExclamation, title);
}

void stop(const QString& text, const QString& title)
{
    hourglassOff();
    UserPrompt::current().msgBox(text, Vb::vbOKOnly | Vb::vbCritical, title);
}

// A copy the server answered as made that is not in the target, with the
// target's reports made meanwhile that are no copies of it.
QString notCopiedText(const QString& told, const QString& projectName, const QList<qint32>& others)
{
    if (others.isEmpty())
        return told;
    return told + QStringLiteral("\r\n\r\n")
        + T(10185, {QStringLiteral("$ProjectName"), projectName, QStringLiteral("$QxNumbers"), ProblemCopy::NumberRuns(others)});
}

// The pointer is one state, not a stack: a copy shows the hourglass from the
// moment the transport is reserved and the normal pointer again before any
// message and on every way out.
bool hourglassShown = false;

void hourglassOn()
{
    if (!hourglassShown)
        UserPrompt::current().waitPointer(true);
    hourglassShown = true;
}

void hourglassOff()
{
    if (hourglassShown)
        UserPrompt::current().waitPointer(false);
    hourglassShown = false;
}

struct Hourglass {
    Hourglass() = default;
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
    ~Hourglass() { hourglassOff(); }
};

// The status message of a copy, cleared on every way out.
struct StatusCleared {
    ~StatusCleared()
    {
        try {
            ClientSubs::StatusBarMessage(QString());
        } catch (...) {
        }
    }
};

// The target of a copy as chosen in the picker.
struct CopyTarget {
    QString Subdir;
    QString Name;
    QString Template;
};

bool offlineOrAlone()
{
    if (RunState().gstrConnectionState == ConnectionStates::Offline) {
        warn(T(9908), T(5365));
        return true;
    }
    const auto& projects = KEY::State().gcolProjects;
    if (projects && projects->Count() == 1) {
        warn(T(5357), T(5356));
        return true;
    }
    return false;
}

// The target's cached configuration file, named as every project's is.
QString targetCfgName(const QString& subdir)
{
    return Paths::ProjectFileName(subdir, QStringLiteral(".cfg"));
}

// The attachments of the reports that a save still owes the server go up
// first, as a synchronisation sends them: the server copies what it holds,
// and a copy made now would list a file it never gets. True when none is
// left; otherwise the user is told which, and nothing is copied. Where what
// is owed cannot be read, nothing is copied either: the user is told why,
// and may wait for another run that holds the store.
bool owedSentFirst(const QString& subdir, const QList<qint32>& numbers, WebInterfacePtr& server, const QString& title)
{
    QStringList left;
    for (;;) {
        try {
            left = OwedUploads::SendOwedOf(subdir, numbers, server, [] { hourglassOff(); });
            break;
        } catch (const VanError& e) {
            if (e.Number == ProgramErrorNumbers::ProgramEnding)
                throw;
            hourglassOff();
            if (OwedWork::RetryWhenHeld(e, T(10822), title)) {
                hourglassOn();
                continue;
            }
            if (e.Number != ProgramErrorNumbers::OwedWorkHeld)
                warn(T(10823, {QStringLiteral("$File"), QDir::toNativeSeparators(OwedWork::StorePathname()),
                               QStringLiteral("$Error"), e.Description}),
                     title);
            return false;
        }
    }
    if (left.isEmpty()) {
        hourglassOn();
        return true;
    }
    warn(T(10680) + QStringLiteral("\r\n") + left.join(QStringLiteral("\r\n")), title);
    return false;
}

} // namespace

void frmProblemList::connectCopyCommands()
{
    const std::pair<const char*, void (frmProblemList::*)()> commands[] = {
        {"mnuFileCopyProblem", &frmProblemList::mnuFileCopyProblem_Click},
        {"mnuFileCopyProblems", &frmProblemList::mnuFileCopyProblems_Click},
    };
    for (const auto& [name, handler] : commands) {
        QAction* item = itemNamed(QString::fromLatin1(name));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    }
}

// The picker over this window with the caption given; nothing when the
// user cancels or chooses no project.
static std::optional<CopyTarget> chooseTarget(QWidget* over, const QString& caption)
{
    auto picker = std::make_unique<frmCopyProblems>(over);
    picker->setWindowTitle(caption);
    UTIL::CenterFormOnForm(picker.get(), over);
    picker->exec();
    if (picker->Tag != u"OK" || picker->ProjectSubdir.isEmpty())
        return std::nullopt;
    return CopyTarget{picker->ProjectSubdir, picker->ProjectName, picker->txtCopyTemplate->text()};
}

void frmProblemList::mnuFileCopyProblem_Click()
{
    // The copy goes on to its end, its copy list's lock given back, before
    // a close asked for meanwhile.
    const CommandRun run(*this);
    ErrorLog::EndOfChain("frmProblemList:mnuFileCopyProblem_Click ", [&] { CopyProblemToAnotherProject(); });
}

void frmProblemList::mnuFileCopyProblems_Click()
{
    const QString tag = QStringLiteral("frmProblemList:mnuFileCopyProblems ");
    const CommandRun run(*this);
    Hourglass hourglass;
    InetComm::Reservation inet{InetComm::Reservation::Later{}};
    StatusCleared status;
    try {
        if (offlineOrAlone())
            return;
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const std::optional<CopyTarget> target = chooseTarget(this, T(5364));
        if (!target)
            return;
        // The privilege refresh goes out under the reservation, as the copy's requests do.
        if (!inet.take(InetComm::Reservation::Ask::WithTryAgainMessage, T(5365)))
            return;
        ManageCache::UpdateUserPrivileges(target->Subdir);
        if (!Privileges::UserHasProjectAccess(Settings().gstrUserName, target->Subdir)) {
            warn(T(5360, {QStringLiteral("$ProjectName"), target->Name}), T(5403));
            return;
        }
        if (!Privileges::CopyListPrivilege(target->Subdir)) {
            stop(T(9909), T(5361));
            return;
        }
        hourglassOn();
        WebInterfacePtr server = Interface::MakeVantrelObjectInterface();
        ManageCache::UpdateDbFile(m_projectConfiguration->DbFilenameCfg(), server);
        ManageCache::UpdateDbFile(targetCfgName(target->Subdir), server);
        const std::shared_ptr<clsProjectConfiguration> targetConfig = CONFIG::GetProjectConfiguration(target->Subdir);
        QString unmatched;
        if (!ProblemCopy::VerifyProjectsAreSimilar(*m_projectConfiguration, *targetConfig, unmatched)) {
            hourglassOff();
            const int answer = UserPrompt::current().msgBox(
                T(5363, {QStringLiteral("$UnmatchedFields"), unmatched, QStringLiteral("$ProjectName"), target->Name}),
                Vb::vbYesNo | Vb::vbQuestion, T(5543));
            if (answer != Vb::vbYes)
                return;
            hourglassOn();
        }
        CopyProblemsToAnotherProject(*targetConfig, target->Template);
    } catch (const VanError& e) {
        hourglassOff();
        inet.release();
        ErrorLog::DisplayError(e.Number, tag + e.Source, e.Description);
    } catch (const std::exception& e) {
        hourglassOff();
        inet.release();
        ErrorLog::DisplayError(VbErr::InternalError, tag, QString::fromLocal8Bit(e.what()));
    }
}

void frmProblemList::CopyProblemsToAnotherProject(const clsProjectConfiguration& udtTargetConfig,
                                                  const QString& strTemplate)
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("frmProblemList:CopyProblemsToAnotherProject "));
    const QString source = m_projectConfiguration->Subdir();
    // Every listed report, in the list's order as the command starts; the
    // list may be re-sorted while the requests wait.
    QList<qint32> numbers;
    const qint32 total = m_lstProblems->Model().RowCount();
    numbers.reserve(total);
    for (qint32 r = 0; r < total; ++r)
        numbers << m_lstProblems->Model().Number(r);

    QList<qint32> copied;
    QList<qint32> part;
    // The list's position the copy stopped at: the reports from there on
    // were not copied.
    qsizetype notCopiedFrom = 0;
    ProblemCopy::BatchRun run;
    const auto listText = [&](qint32 number, const QList<qint32>& reports) {
        return T(number, {QStringLiteral("$ProjectName"), udtTargetConfig.Name, QStringLiteral("$QxNumbers"),
                          ProblemCopy::NumberRuns(reports)});
    };
    // The copy stopped before the list's end: the user learns which reports
    // were copied, what became of the batch it stopped at (told) and which
    // were not copied, each under a sentence of its own. When nothing was
    // copied and there is nothing to tell of a batch, nothing is said.
    const auto tellStopped = [&](const QString& told) {
        hourglassOff();
        const QList<qint32> notCopied = numbers.mid(notCopiedFrom);
        const auto withNotCopied = [&](const QString& text) {
            return notCopied.isEmpty() ? text : text + QStringLiteral("\r\n\r\n") + listText(10747, notCopied);
        };
        if (copied.isEmpty() && told.isEmpty())
            return;
        if (told.isEmpty()) {
            warn(withNotCopied(listText(9940, copied)), T(5365));
            return;
        }
        if (!copied.isEmpty())
            warn(listText(9940, copied), T(5365));
        warn(withNotCopied(told), T(5365));
    };
    try {
        WebInterfacePtr server = Interface::MakeVantrelObjectInterface();
        if (!owedSentFirst(source, numbers, server, T(5365))) {
            hourglassOff();
            return;
        }
        const qint32 last = Interface::GetLastQxNumber(udtTargetConfig.Subdir(), server);
        if (ProblemCopy::PassesMaxNumber(last, total)) {
            warn(T(5366, {QStringLiteral("$MaxNum"), QString::number(ProblemCopy::MaxQxNumber)}), T(5365));
            hourglassOff();
            return;
        }
        for (const ProblemCopy::Batch& batch : ProblemCopy::Batches(total)) {
            const QString message =
                T(9918, {QStringLiteral("$First"), QString::number(batch.First), QStringLiteral("$Last"),
                         QString::number(batch.Last), QStringLiteral("$Total"), QString::number(total),
                         QStringLiteral("$ProjectName"), udtTargetConfig.Name});
            ClientSubs::StatusBarMessage(message);
            part = numbers.mid(batch.First - 1, batch.Last - batch.First + 1);
            notCopiedFrom = batch.First - 1;
            ProblemCopy::CopyBatch(server, source, udtTargetConfig.Subdir(), strTemplate, Settings().gstrUserName, part,
                                   run, [&] { ClientSubs::StatusBarMessage(message); });
            if (!run.Locked) {
                // The user was told who holds the list, and gave up.
                tellStopped({});
                break;
            }
            if (run.Reply != u"success" && !ProblemCopy::AnswerLost(run, nullptr)) {
                warn(run.Reply, T(9910));
                tellStopped({});
                break;
            }
            // This batch went to the server: what became of it is told apart.
            notCopiedFrom = batch.Last;
            // Its answer was lost, or the copies it was answered with could
            // not be confirmed: it may have been copied.
            if (ProblemCopy::AnswerLost(run, nullptr)) {
                tellStopped(listText(9978, part));
                break;
            }
            if (run.Unchecked) {
                tellStopped(listText(10721, part));
                break;
            }
            for (qint32 n : part)
                if (!run.NotCopied.contains(n))
                    copied << n;
            if (!run.NotCopied.isEmpty()) {
                tellStopped(notCopiedText(listText(run.ListReplaced ? 10184 : 10746, run.NotCopied),
                                          udtTargetConfig.Name, run.Others));
                break;
            }
        }
    } catch (VanError& e) {
        // What was copied stays copied: the user learns which reports those
        // are, which may have been copied too, and which were not.
        if (ProblemCopy::AnswerLost(run, &e)) {
            notCopiedFrom += part.size();
            tellStopped(listText(9978, part));
        } else {
            tellStopped({});
        }
        e.prependSource(QStringLiteral("frmProblemList:CopyProblemsToAnotherProject "));
        throw;
    }
    ClientSubs::StatusBarMessage(QString());
    hourglassOff();
}

void frmProblemList::CopyProblemToAnotherProject()
{
    Hourglass hourglass;
    InetComm::Reservation inet{InetComm::Reservation::Later{}};
    StatusCleared status;
    ProblemCopy::BatchRun run;
    qint32 number = 0;
    QString targetName;
    QString chosenName;
    // Its answer was lost, or the copy it was answered with could not be confirmed.
    const auto tellMaybeCopied = [&](qint32 told) {
        hourglassOff();
        warn(T(told, {QStringLiteral("$QxNumber"), QString::number(number), QStringLiteral("$ProjectName"), targetName}),
             T(5359));
    };
    try {
        withErrorTag("frmProblemList:CopyProblemToAnotherProject ", [&] {
            if (offlineOrAlone())
                return;
            if (!m_projectConfiguration)
                Raise(VbErr::ObjectNotSet);
            const qint32 row = m_lstProblems->FirstSelectedRow();
            if (row < 1)
                return; // the File menu offers the command only while reports are listed
            number = m_lstProblems->Model().Number(row - 1);
            const std::optional<CopyTarget> target =
                chooseTarget(this, T(5358, {QStringLiteral("$QxNumber"), QString::number(number)}));
            if (!target)
                return;
            chosenName = target->Name;
            // The privilege refresh goes out under the reservation, as the copy's requests do.
            if (!inet.take(InetComm::Reservation::Ask::WithTryAgainMessage, T(5365)))
                return;
            ManageCache::UpdateUserPrivileges(target->Subdir);
            if (!Privileges::UserHasProjectAccess(Settings().gstrUserName, target->Subdir)) {
                warn(T(5360, {QStringLiteral("$ProjectName"), target->Name}), T(5359));
                return;
            }
            if (!Privileges::CopyPrivilege(target->Subdir)) {
                stop(T(5362, {QStringLiteral("$ProjectName"), target->Name}), T(5361));
                return;
            }
            hourglassOn();
            WebInterfacePtr server = Interface::MakeVantrelObjectInterface();
            ManageCache::UpdateDbFile(m_projectConfiguration->DbFilenameCfg(), server);
            ManageCache::UpdateDbFile(targetCfgName(target->Subdir), server);
            const std::shared_ptr<clsProjectConfiguration> targetConfig =
                CONFIG::GetProjectConfiguration(target->Subdir);
            QString unmatched;
            if (!ProblemCopy::VerifyProjectsAreSimilar(*m_projectConfiguration, *targetConfig, unmatched)) {
                hourglassOff();
                const int answer = UserPrompt::current().msgBox(
                    T(5363, {QStringLiteral("$UnmatchedFields"), unmatched, QStringLiteral("$ProjectName"), target->Name}),
                    Vb::vbYesNo | Vb::vbQuestion, T(5543));
                if (answer != Vb::vbYes)
                    return;
                hourglassOn();
            }
            if (!owedSentFirst(m_projectConfiguration->Subdir(), {number}, server, T(5359)))
                return;
            if (ProblemCopy::PassesMaxNumber(Interface::GetLastQxNumber(target->Subdir, server), 1)) {
                hourglassOff();
                warn(T(5366, {QStringLiteral("$MaxNum"), QStringLiteral(" %1").arg(ProblemCopy::MaxQxNumber)}), T(5359));
                return;
            }
            targetName = target->Name;
            const QString message =
                T(9919, {QStringLiteral("$QxNumber"), QString::number(number), QStringLiteral("$ProjectName"), target->Name});
            ClientSubs::StatusBarMessage(message);
            ProblemCopy::CopyBatch(server, m_projectConfiguration->Subdir(), target->Subdir, target->Template,
                                   Settings().gstrUserName, {number}, run,
                                   [&] { ClientSubs::StatusBarMessage(message); });
            if (!run.Locked)
                return; // the user was told who holds the list, and gave up
            if (ProblemCopy::AnswerLost(run, nullptr))
                tellMaybeCopied(9979);
            else if (run.Reply != u"success")
                warn(run.Reply, T(9910));
            else if (run.Unchecked)
                tellMaybeCopied(10720);
            else if (!run.NotCopied.isEmpty())
                warn(notCopiedText(T(run.ListReplaced ? 10183 : 10745, {QStringLiteral("$QxNumber"), QString::number(number),
                                                                        QStringLiteral("$ProjectName"), target->Name}),
                                   target->Name, run.Others),
                     T(5359));
        });
    } catch (const VanError& e) {
        hourglassOff();
        inet.release();
        ClientSubs::StatusBarMessage(QString());
        if (ProblemCopy::AnswerLost(run, &e))
            tellMaybeCopied(9979);
        // A file of the two projects the server cannot reach, found by the
        // refreshes before the copy is asked for, is told as no access to
        // the project chosen; every other error goes to the error window.
        if (e.Number == ProgramErrorNumbers::CantAccessFile && !run.Requested) {
            warn(T(5360, {QStringLiteral("$ProjectName"), chosenName}), T(5359));
            return;
        }
        throw;
    }
}
