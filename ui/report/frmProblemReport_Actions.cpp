// The ten workflow actions: the transition test, the common frame of the nine
// on an existing report with its two endings, and each action's own set-up.
#include "ui/report/frmProblemReport.h"

#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "model/ClientSubs_Fields.h"
#include "model/ProgramErrorNumbers.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/ClientSubs_Templates.h"
#include "model/system/Privileges.h"
#include "startup/ClientSubs_Status.h"
#include "startup/Interface.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/WorkflowRules.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

namespace W = WorkflowRules;
namespace T = TransactionCodes;

namespace {

QString text(qint32 number)
{
    return Local::ResolveLocString(number);
}

} // namespace

// ---------------------------------------------------------------- transition rules

bool frmProblemReport::TransactionIsOk() const
{
    return W::TransactionIsOk(mintTransaction, cmbStatus->Text(),
                              m_projectConfiguration ? m_projectConfiguration->AllowWork : qint16(0));
}

void frmProblemReport::TransactionNotOkMsg()
{
    UserPrompt::current().msgBox(text(5555), Vb::vbOKOnly,
                                 ClientSubs::TransactionString(mintTransaction) + u' ' + text(5519));
}

// ---------------------------------------------------------------- the actions

void frmProblemReport::Assign_QX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Assign, lngQxNumber, strCallingForm);
}

void frmProblemReport::Investigate_QX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Investigate, lngQxNumber, strCallingForm);
}

void frmProblemReport::Resolve_QX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Resolve, lngQxNumber, strCallingForm);
}

void frmProblemReport::Fail_QX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Fail, lngQxNumber, strCallingForm);
}

void frmProblemReport::Verify_QX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Verify, lngQxNumber, strCallingForm);
}

void frmProblemReport::Postpone_QX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Postpone, lngQxNumber, strCallingForm);
}

void frmProblemReport::Close_QX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Close, lngQxNumber, strCallingForm);
}

void frmProblemReport::Modify_QX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Modify, lngQxNumber, strCallingForm);
}

void frmProblemReport::AppendQX(qint32 lngQxNumber, const QString& strCallingForm)
{
    RunAction(T::Append, lngQxNumber, strCallingForm);
}

void frmProblemReport::RunAction(qint16 code, qint32 lngQxNumber, const QString& strCallingForm)
{
    const W::Action& action = W::ActionOf(code);
    // Only the exact text closes the window on a refusal; any other behaves
    // as the report window itself.
    const bool fromList = strCallingForm == u"ProblemList";
    UserPrompt& prompt = UserPrompt::current();
    // The loading waits on the server: a close asked meanwhile is held, and
    // the action then gives up (ending B) so that the window goes unedited.
    const CommandRun run(*this);
    bool hourglass = false;
    bool editing = false;
    const auto defaultPointer = [&] {
        if (hourglass)
            prompt.waitPointer(false);
        hourglass = false;
    };
    // The endings: A (nothing loaded or no lock, so nothing to release) and
    // B (refused or not confirmed: the lock is given back).
    const auto endingA = [&] {
        defaultPointer();
        if (fromList)
            Unload();
        else
            BackToViewMode();
    };
    const auto endingB = [&] {
        {
            // Taken by another task meanwhile (the questions let events run),
            // the lock stays this window's for its close or next action.
            InetComm::Reservation transport;
            if (transport.held())
                UnlockQxFile(lngQxNumber, nullptr);
        }
        defaultPointer();
        if (fromList)
            Unload();
        else
            BackToViewMode();
    };

    try {
        withErrorTag(action.Tag, [&] {
            mintTransaction = code;
            prompt.waitPointer(true);
            hourglass = true;
            INIT(lngQxNumber);
            bool blnLockSucceeded = false;
            // The entries of the action are open from here, but the edit has
            // not begun: keys typed while the lock and the report are awaited
            // would go with a close unasked, or into the edit unseen.
            auto hold = std::make_unique<InputHold>(*this);
            const auto report = GetLockAndLoadQx(lngQxNumber, m_projectConfiguration, blnLockSucceeded);
            hold.reset();
            if (!report || !blnLockSucceeded) {
                endingA();
                return;
            }
            if (CloseAsked()) {
                endingB();
                return;
            }
            if (code != T::Append && !TransactionIsOk()) {
                TransactionNotOkMsg();
                endingB();
                return;
            }
            if (!ConfirmPerson(action) || CloseAsked()) {
                endingB();
                return;
            }
            SetUpAction(code);
            Enter_Data_Entry();
            editing = true;
            FocusForAction(code);
            SetPanelText(QStringLiteral("mode"), QString::fromLatin1(action.ModeText));
            m_formAtEntry = ReadForm();
            defaultPointer();
        });
    } catch (const VanError& e) {
        defaultPointer();
        if (e.Number == ProgramErrorNumbers::NoReply) {
            // The reservation was given back by the step that took it.
            ClientSubs::TellServerNotResponding();
            Unload();
            return;
        }
        // A lock taken for an edit that never began has nobody else to give
        // it back: the window is closed or stays in view mode.
        if (!editing) {
            GiveBackRecordLock();
            if (!fromList)
                BackToViewModeQuietly();
        }
        throw;
    }
}

void frmProblemReport::Originate_QX()
{
    try {
        withErrorTag("frmProbRpt:Originate_QX ", [&] {
            if (!m_projectConfiguration)
                Raise(VbErr::ObjectNotSet);
            const clsProjectConfiguration& project = *m_projectConfiguration;
            mintTransaction = T::Originate;
            txtOriginator->setText(Settings().gstrUserName);
            UTIL::SelectOrAddListItem(Local::LocalStatusString(W::OriginateStatus(project.WhenToAssign)), *cmbStatus);
            qint32 protectedCount = 0;
            m_details->SetText(ClientSubs::ExpandTemplate(T::Originate, project, protectedCount));
            mlngProtectedLength = protectedCount;
            m_details->mcolAttachments = std::make_shared<AttachmentList>();
            m_details->mcolHyperlinks = std::make_shared<HyperlinkList>();
            Transactions = std::make_shared<Collection<std::shared_ptr<clsTransaction>>>();
            SetCaption(Local::ResolveLocString(5533, {QStringLiteral("$ProjectName"), project.Name}));
            // A new report has no number: nothing to lock, nothing to unlock.
            INIT(0);
            Enter_Data_Entry();
            OpenFields(W::OpenedFields(T::Originate, RulesOfProject(), Privileges::AssignPrivilege(&ProjectUserPrivileges)));
            mdtmOrigDate = DateTime::Now();
            Fields = std::make_shared<Collection<std::shared_ptr<clsCustomFieldSetting>>>();
            CopyCustomFieldDefaultValuesToForm();
            FocusForAction(T::Originate);
            SetPanelText(QStringLiteral("mode"), QString::fromLatin1(W::ActionOf(T::Originate).ModeText));
            m_formAtEntry = ReadForm();
        });
    } catch (const VanError& e) {
        if (e.Number != ProgramErrorNumbers::NoReply)
            throw;
        ClientSubs::TellServerNotResponding();
        Unload();
    }
}

// ---------------------------------------------------------------- the frame's steps

bool frmProblemReport::ConfirmPerson(const W::Action& action)
{
    const ComboBox* person = PersonField(action.Asks);
    if (!person)
        return true;
    // An empty field is not the user either.
    const QString& user = Settings().gstrUserName;
    if (person->Text() == user)
        return true;
    return UserPrompt::current().msgBox(Local::ResolveLocString(action.PromptText, {QStringLiteral("$Username"), user}),
                                        Vb::vbYesNo | Vb::vbQuestion, text(action.TitleText))
        == Vb::vbYes;
}

void frmProblemReport::SetUpAction(qint16 code)
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet);
    const W::Project rules = RulesOfProject();
    if (code == T::Modify) {
        // The status shown after the load is kept to the end.
        const QString shown = cmbStatus->Text();
        W::Privileges held;
        held.Originate = Privileges::OriginatePrivilege(&ProjectUserPrivileges);
        held.Assign = Privileges::AssignPrivilege(&ProjectUserPrivileges);
        held.Postpone = Privileges::PostponePrivilege(&ProjectUserPrivileges);
        held.Investigate = Privileges::InvestigatePrivilege(&ProjectUserPrivileges);
        held.Resolve = Privileges::ResolvePrivilege(&ProjectUserPrivileges);
        held.Verify = Privileges::VerifyPrivilege(&ProjectUserPrivileges);
        held.Fail = Privileges::FailPrivilege(&ProjectUserPrivileges);
        const W::ModifyPlan plan = W::ModifyStatusList(W::StatusOfText(shown), rules, held);
        OpenFields(plan.Open);
        if (plan.RebuildStatusList) {
            cmbStatus->Clear();
            for (const qint32 status : plan.StatusTexts)
                cmbStatus->AddItem(text(status));
        }
        AppendTemplate(code);
        UTIL::SelectOrAddListItem(shown, *cmbStatus);
        return;
    }

    const W::Action& action = W::ActionOf(code);
    if (action.StatusText != 0)
        UTIL::SelectOrAddListItem(text(action.StatusText), *cmbStatus);
    OpenFields(W::OpenedFields(code, rules, Privileges::AssignPrivilege(&ProjectUserPrivileges)));
    // The defaults come after the question: a user who went on becomes the person.
    if (code == T::Assign) {
        if (UTIL::TrimBlanks(cmbVerifier->Text()).isEmpty() && W::AssignFillsVerifier(rules.WhenToClose))
            cmbVerifier->setEditText(txtOriginator->text());
    } else if (ComboBox* person = PersonField(action.Asks)) {
        if (UTIL::TrimBlanks(person->Text()).isEmpty())
            person->setEditText(Settings().gstrUserName);
    }
    AppendTemplate(code);
}

void frmProblemReport::AppendTemplate(qint16 code)
{
    qint32 protectedCount = 0;
    const QString added = ClientSubs::ExpandTemplate(code, *m_projectConfiguration, protectedCount);
    m_details->Replace(m_details->Length(), 0, added);
    mlngProtectedLength += protectedCount;
}

void frmProblemReport::OpenFields(const W::Fields& open)
{
    // Only opens: every standard field was disabled when the window loaded.
    const std::pair<QWidget*, bool> fields[] = {
        {txtTitle, open.Title},           {txtOriginator, open.Originator}, {cmbPriority, open.Priority},
        {cmbStatus, open.Status},         {cmbInvestigator, open.Investigator}, {cmbResolver, open.Resolver},
        {cmbVerifier, open.Verifier},
    };
    for (const auto& [field, on] : fields)
        if (on)
            field->setEnabled(true);
    for (size_t i = 0; i < txtHours.size(); ++i)
        if (open.Hours[i])
            txtHours[i]->setEnabled(true);
}

void frmProblemReport::FocusForAction(qint16 code)
{
    switch (W::FocusOf(code)) {
    case W::Focus::Title:
        txtTitle->setFocus();
        break;
    case W::Focus::Investigator:
        cmbInvestigator->setFocus();
        break;
    case W::Focus::ActualInvestigation:
        txtHours[3]->setFocus();
        break;
    case W::Focus::ActualResolution:
        txtHours[4]->setFocus();
        break;
    case W::Focus::ActualVerification:
        txtHours[5]->setFocus();
        break;
    case W::Focus::DetailsEnd:
        txtInfo->setFocus();
        txtInfo->setSelStart(m_details->Length());
        break;
    case W::Focus::None:
        // The focus stays where view mode left it. A window the list opened
        // for the action has none yet, and would be given the first control
        // of the chain, Save, where a Space saves at once: it gets the
        // details box, as view mode gives it.
        if (!focusWidget())
            txtInfo->setFocus();
        break;
    }
}

ComboBox* frmProblemReport::PersonField(W::Person person) const
{
    switch (person) {
    case W::Person::Investigator:
        return cmbInvestigator;
    case W::Person::Resolver:
        return cmbResolver;
    case W::Person::Verifier:
        return cmbVerifier;
    case W::Person::None:
        break;
    }
    return nullptr;
}

W::Project frmProblemReport::RulesOfProject() const
{
    W::Project rules;
    if (m_projectConfiguration) {
        rules.WhenToAssign = m_projectConfiguration->WhenToAssign;
        rules.WhenToClose = m_projectConfiguration->WhenToClose;
        rules.AllowStatusModification = m_projectConfiguration->AllowStatusModification;
    }
    return rules;
}

void frmProblemReport::BackToViewModeQuietly() noexcept
{
    try {
        BackToViewMode();
    } catch (...) {
        // The error that brought the window here is the one reported.
    }
}

void frmProblemReport::BackToViewMode()
{
    // The layout for the refused action opened custom fields and filled their
    // defaults; a window that only shows a report edits none and shows only
    // what the report holds.
    for (QLineEdit* field : txtField)
        field->setEnabled(false);
    for (ComboBox* field : cmbField)
        field->setEnabled(false);
    for (QCheckBox* field : chkField)
        field->setEnabled(false);
    if (mudtQX)
        CopyQxToForm(mudtQX->Copy());
}
