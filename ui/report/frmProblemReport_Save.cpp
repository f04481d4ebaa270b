// Validating the edited report and saving it through the server. The rules
// live beside the window (ReportValidation, ReportCollect, ReportSave); the
// window reads itself into a ReportForm, moves the focus when asked, and
// acts on the outcome of the save.
#include "ui/report/frmProblemReport.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "model/ProgramErrorNumbers.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/ClientSubs_Status.h"
#include "startup/Interface.h"
#include "startup/clsWebInterface.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/AttachmentFiles.h"
#include "ui/report/rules/ReportCollect.h"
#include "ui/report/rules/ReportValidation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>

#include <utility>

namespace {

QString text(qint32 number, const QStringList& pairs = {})
{
    return Local::ResolveLocString(number, pairs);
}

// Disabled by the window's code, not merely inside a disabled window.
bool openedByCode(const QWidget* w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

ReportForm::Box box(const QLineEdit* edit)
{
    return {edit->text(), openedByCode(edit)};
}

ReportForm::Box box(const ComboBox* combo)
{
    return {combo->Text(), openedByCode(combo)};
}

} // namespace

ReportForm frmProblemReport::ReadForm() const
{
    ReportForm form;
    form.Title = box(txtTitle);
    form.Originator = box(txtOriginator);
    form.Priority = box(cmbPriority);
    form.Investigator = box(cmbInvestigator);
    form.Resolver = box(cmbResolver);
    form.Verifier = box(cmbVerifier);
    form.StatusText = cmbStatus->Text();
    for (size_t i = 0; i < txtHours.size(); ++i)
        form.Hours[i] = txtHours[i]->text();
    form.Details = m_details->Text();
    for (size_t i = 0; i < form.Slots.size(); ++i) {
        ReportForm::Slot& slot = form.Slots[i];
        slot.Tag = txtField[i]->property("Tag").toString();
        if (slot.Tag.isEmpty())
            slot.Tag = cmbField[i]->property("Tag").toString();
        slot.Text = txtField[i]->text();
        slot.Combo = cmbField[i]->Text();
        slot.ComboItems = cmbField[i]->ListCount();
        slot.Label = lblField[i]->text();
    }
    for (size_t i = 0; i < form.Checked.size(); ++i)
        form.Checked[i] = chkField[i]->isChecked();
    form.OrigDate = mdtmOrigDate;
    return form;
}

void frmProblemReport::FocusControl(ReportControl control, int slot)
{
    QWidget* target = nullptr;
    switch (control) {
    case ReportControl::Title: target = txtTitle; break;
    case ReportControl::Originator: target = txtOriginator; break;
    case ReportControl::Priority: target = cmbPriority; break;
    case ReportControl::Investigator: target = cmbInvestigator; break;
    case ReportControl::Resolver: target = cmbResolver; break;
    case ReportControl::Verifier: target = cmbVerifier; break;
    case ReportControl::Hours: target = txtHours.at(size_t(slot)); break;
    case ReportControl::SlotText: target = txtField.at(size_t(slot)); break;
    case ReportControl::SlotCombo: target = cmbField.at(size_t(slot)); break;
    }
    if (target && target->isEnabled()) {
        const QScopedValueRollback<bool> forCheck(m_focusForCheck, true);
        target->setFocus(Qt::OtherFocusReason);
    }
}

bool frmProblemReport::TypedSinceEntry() const
{
    return m_formAtEntry && ReadForm() != *m_formAtEntry;
}

// ---------------------------------------------------------------- validating

bool frmProblemReport::Data_Is_Valid()
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("frmProblemReport:Data_Is_Valid "));
    ReportValidation validation(*m_projectConfiguration, mintTransaction,
                                [this](ReportControl control, int slot) { FocusControl(control, slot); });
    return validation.DataIsValid(ReadForm(), ProjectUserPrivileges);
}

bool frmProblemReport::Custom_Field_Data_Is_Valid(qint16 slot)
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("frmProblemReport:Custom_Field_Data_Is_Valid "));
    ReportValidation validation(*m_projectConfiguration, mintTransaction,
                                [this](ReportControl control, int at) { FocusControl(control, at); });
    return validation.CustomFieldDataIsValid(ReadForm(), slot);
}

// ---------------------------------------------------------------- collecting

void frmProblemReport::Copy_QX_From_Form(clsProblemReport& udtQX)
{
    Copy_QX_From_Form(udtQX, ReadForm());
}

void frmProblemReport::Copy_QX_From_Form(clsProblemReport& udtQX, const ReportForm& form)
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("frmProblemReport:Copy_QX_From_Form "));
    if (!Fields)
        Fields = std::make_shared<Collection<std::shared_ptr<clsCustomFieldSetting>>>();
    if (!Transactions)
        Transactions = std::make_shared<Collection<std::shared_ptr<clsTransaction>>>();
    ReportCollect::Items items;
    items.Fields = Fields.get();
    items.Transactions = Transactions.get();
    items.Attachments = &mcolAttachments();
    items.Hyperlinks = &mcolHyperlinks();
    ReportCollect::CopyQxFromForm(form, *m_projectConfiguration, items, udtQX);
}

void frmProblemReport::CopyCustomFieldsFromForm(clsProblemReport& udtQX)
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("frmProblemReport:CopyCustomFieldsFromForm "));
    ReportCollect::CopyCustomFieldsFromForm(ReadForm(), *m_projectConfiguration, udtQX);
}

// ---------------------------------------------------------------- saving

ReportSave::Edit frmProblemReport::SaveEdit() const
{
    ReportSave::Edit edit;
    edit.Mode = mintTransaction;
    edit.CurrentQxNumber = mlngCurrentQxNumber;
    if (mudtQX) {
        edit.LoadedTransactions = mudtQX->Transactions.Count();
        edit.LoadedModDate = mudtQX->ModDate;
        edit.LoadedDetails = mudtQX->Details;
    }
    return edit;
}

void frmProblemReport::Save_QX()
{
    UserPrompt& prompt = UserPrompt::current();
    m_saveEnded = false;
    m_toldNoAnswer = false;
    prompt.waitPointer(true);
    // What the user left in the window, before any rule changes what is saved.
    const ReportForm typed = ReadForm();
    std::shared_ptr<clsProblemReport> report;
    try {
        withErrorTag("frmProbRpt:Save_QX ", [&] {
            if (!m_projectConfiguration)
                Raise(VbErr::ObjectNotSet);
            const clsProjectConfiguration& project = *m_projectConfiguration;
            ReportSave save(project, SaveEdit(), m_unansweredSave);

            // A save whose answer was lost may have been committed after all.
            if (m_unansweredSave.Pending) {
                const ReportSave::Outcome earlier = save.LookForUnansweredSave();
                if (earlier.Kind == ReportSave::Result::Busy) {
                    prompt.waitPointer(false);
                    return;
                }
                if (earlier.Kind == ReportSave::Result::Saved) {
                    const bool typedSince = !m_unansweredForm || *m_unansweredForm != typed;
                    m_unansweredForm.reset();
                    if (typedSince) {
                        EndSavedBefore(*earlier.Report, earlier.StoredAs);
                        return;
                    }
                    // Stored under another action, the save is told as such there.
                    if (!earlier.StoredAs)
                        prompt.msgBox(text(earlier.SavedOver ? 10186 : 9934,
                                           {QStringLiteral("$QxNumber"), QString::number(earlier.Report->Number)}),
                                      Vb::vbOKOnly | Vb::vbInformation, text(5551));
                    EndSaved(*earlier.Report, earlier.StoredAs);
                    return;
                }
            }

            // The closing and assignment rules change what is saved, not the
            // window: a save tried again starts from what the user left.
            ReportForm form = typed;
            switch (ReportCollect::ClosingOnSave(project.WhenToClose, project.PromptBeforeClose, mintTransaction)) {
            case ReportCollect::Closing::Ask:
                if (prompt.msgBox(text(5552), Vb::vbYesNo | Vb::vbQuestion, text(5551)) == Vb::vbYes)
                    ReportCollect::ApplyClosing(form, project);
                break;
            case ReportCollect::Closing::Now:
                ReportCollect::ApplyClosing(form, project);
                break;
            case ReportCollect::Closing::No:
                break;
            }
            if (ReportCollect::AssignsAtOrigination(project.WhenToAssign, project.WhenToClose, mintTransaction,
                                                    form.Resolver.Text, form.Verifier.Text))
                ReportCollect::ApplyAssignment(form);

            // A value that cannot be stored is named before anything is sent.
            if (const auto unreadable = ReportCollect::FindUnreadableValue(form, project, Fields.get())) {
                prompt.waitPointer(false);
                prompt.msgBox(text(9955, {QStringLiteral("$FieldLabel"), unreadable->Label, QStringLiteral("$FieldValue"),
                                          unreadable->Value}),
                              Vb::vbOKOnly | Vb::vbExclamation, text(9925));
                if (unreadable->Slot >= 0)
                    FocusControl(ReportControl::SlotText, unreadable->Slot);
                return;
            }
            report = std::make_shared<clsProblemReport>();
            Copy_QX_From_Form(*report, form);
            // One the server could not store is not sent; the edit goes on.
            if (!ReportSave::FitsTheChecksum(*report, project, mlngCurrentQxNumber)) {
                prompt.waitPointer(false);
                prompt.msgBox(text(9953), Vb::vbOKOnly | Vb::vbExclamation, text(9925));
                return;
            }
            // A file attached in this edit that can no longer be sent keeps
            // the report from being saved: it would list a file stored nowhere.
            if (const auto gone = AttachmentFiles::UnreadableNewAttachment(report->Attachments)) {
                prompt.waitPointer(false);
                prompt.msgBox(text(10121, {QStringLiteral("$AttachFilename"), gone->DisplayName(),
                                           QStringLiteral("$FilePath"), gone->FilePathname()}),
                              Vb::vbOKOnly | Vb::vbExclamation, text(9925));
                return;
            }
            const ReportSave::Outcome outcome = save.Save(report);
            switch (outcome.Kind) {
            case ReportSave::Result::Busy:
            case ReportSave::Result::NotFound:
                // Nothing was sent; the edit goes on.
                prompt.waitPointer(false);
                return;
            case ReportSave::Result::Refused:
                EndRefused(outcome.RefusalNumber, outcome.Reply);
                return;
            case ReportSave::Result::UploadRefused:
                EndUploadRefused(outcome.RefusalNumber, outcome.Reply);
                return;
            case ReportSave::Result::Saved:
                // Stored under another action, the save is told as such there.
                if (outcome.SavedOver && !outcome.StoredAs)
                    prompt.msgBox(text(10186, {QStringLiteral("$QxNumber"), QString::number(outcome.Report->Number)}),
                                  Vb::vbOKOnly | Vb::vbInformation, text(5551));
                EndSaved(*outcome.Report, outcome.StoredAs);
                return;
            case ReportSave::Result::StoredAnother:
                EndStoredAnother(*outcome.Report, outcome.Unconfirmed);
                return;
            case ReportSave::Result::AnsweredBefore:
                EndAnsweredBefore(*outcome.Report);
                return;
            case ReportSave::Result::DeletedMeanwhile:
                EndDeletedMeanwhile(outcome.Report->Number);
                return;
            case ReportSave::Result::CopyNotKept:
                // Nothing was sent: the edit goes on, as for a file that can
                // no longer be read.
                prompt.waitPointer(false);
                // The file could not be recorded in the store of owed work,
                // the copy could not be written (a full disk), or the file
                // attached not be read. Room is asked for only where room
                // was what lacked.
                if (!outcome.Store.isEmpty())
                    prompt.msgBox(text(10824, {QStringLiteral("$AttachFilename"), outcome.Attachment->DisplayName(),
                                               QStringLiteral("$File"), outcome.Store, QStringLiteral("$Error"),
                                               outcome.Reply})
                                      + QStringLiteral(" ") + text(outcome.NoRoom ? 10825 : 10826),
                                  Vb::vbOKOnly | Vb::vbExclamation, text(9925));
                else if (!outcome.KeptIn.isEmpty()) {
                    // The text ends the reason with a stop of its own.
                    QString why = outcome.Reply.trimmed();
                    while (why.endsWith(u'.'))
                        why.chop(1);
                    prompt.msgBox(text(outcome.NoRoom ? 10124 : 10827,
                                       {QStringLiteral("$AttachFilename"), outcome.Attachment->DisplayName(),
                                        QStringLiteral("$Folder"), outcome.KeptIn, QStringLiteral("$Error"), why}),
                                  Vb::vbOKOnly | Vb::vbExclamation, text(9925));
                } else
                    prompt.msgBox(text(10121, {QStringLiteral("$AttachFilename"), outcome.Attachment->DisplayName(),
                                               QStringLiteral("$FilePath"), outcome.Attachment->FilePathname()})
                                      + QStringLiteral("\r\n\r\n") + outcome.Reply,
                                  Vb::vbOKOnly | Vb::vbExclamation, text(9925));
                return;
            }
        });
    } catch (const VanError& e) {
        prompt.waitPointer(false);
        // This try went out and its outcome is not known: the next Save
        // looks for it on the server and compares the entries with these.
        if (report && m_unansweredSave.Pending && m_unansweredSave.Report == report)
            m_unansweredForm = typed;
        // Nothing is known to be saved: the edit goes on, the record lock held.
        if (ReportSave::ServerDidNotAnswer(e.Number)) {
            ClientSubs::TellServerNotResponding();
            m_toldNoAnswer = true;
        }
        throw;
    }
}

namespace {

// A refusal as the user is shown it: the server's own refusals by their message only.
QString refusalShown(qint32 number, const QString& reply)
{
    return ProgramErrorNumbers::IsRefusalShownShort(number) ? ServerReplyForms::ErrorText(reply) : reply;
}

// The name of a workflow action, as its command is named.
QString actionName(qint16 code)
{
    return code >= 1 && code <= TransactionCodes::Append ? text(TransactionCodes::TextNumbers[code]) : QString::number(code);
}

// The pairs of the texts that tell a save stored under another action.
QStringList storedAsPairs(const clsProblemReport& saved, qint16 storedAs, qint16 mode)
{
    return {QStringLiteral("$QxNumber"), QString::number(saved.Number), QStringLiteral("$Action"), actionName(storedAs),
            QStringLiteral("$ThisAction"), actionName(mode)};
}

} // namespace

void frmProblemReport::EndUploadRefused(qint32 number, const QString& reply)
{
    // The server has nothing of this try: the edit and its record lock stay
    // as they were, and Save can go again.
    UserPrompt::current().waitPointer(false);
    QString shown = refusalShown(number, reply);
    UTIL::TrimCRLFs(shown);
    UserPrompt::current().msgBox(shown + QStringLiteral("\r\n\r\n") + text(9951), Vb::vbOKOnly, text(9925));
}

void frmProblemReport::EndRefused(qint32 number, const QString& reply)
{
    // The window stays with everything typed. A report that was locked for
    // this edit is no longer, after the refusal: this window cannot save it
    // any more. A new report holds no lock and can be saved again.
    const bool locked = mlngCurrentQxNumber != 0;
    bool stillLocked = false;
    if (locked) {
        m_saveRefused = true;
        cmdSaveButton->setEnabled(false);
        // Given back before the user is told it is. Refused for another
        // user's lock, or for a save made after the report was loaded while
        // this window held the lock: asked for again, the lock says which.
        stillLocked = !GiveBackLockAfterRefusal(number == ProgramErrorNumbers::SaveLockedByOther);
    }
    UserPrompt::current().waitPointer(false);
    UserPrompt::current().msgBox(refusalShown(number, reply) + QStringLiteral("\r\n\r\n")
                                     + text(!locked ? 9951 : stillLocked ? 10180 : 9950),
                                 Vb::vbOKOnly, text(9925));
}

bool frmProblemReport::GiveBackLockAfterRefusal(bool askFirst)
{
    try {
        // Under the transport's reservation; while another task holds it the
        // lock stays this window's, for its close.
        InetComm::Reservation transport;
        if (!transport.held()) {
            setLockedQxNumber(mlngCurrentQxNumber);
            return false;
        }
        std::shared_ptr<clsWebInterface> server;
        if (askFirst) {
            // Another user's is left alone.
            server = Interface::MakeVantrelObjectInterface();
            const QString holder = server->LockDbFile(RecordLockName(mlngCurrentQxNumber), Settings().gstrUserName);
            if (!ServerReplyForms::IsSuccess(holder)) {
                // Not this user's: left alone, and not locked for this window.
                // A lock the server could not even be asked about is not called gone.
                if (ServerReplyForms::IsError(holder))
                    throw VanError(ProgramErrorNumbers::ServerError, holder);
                setLockedQxNumber(0);
                return true;
            }
        }
        if (UnlockQxFile(mlngCurrentQxNumber, server))
            return true;
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("frmProbRpt:Save_QX ") + e.Source, e.Description);
    }
    // Still this window's.
    setLockedQxNumber(mlngCurrentQxNumber);
    return false;
}

void frmProblemReport::EndStoredAnother(const clsProblemReport& stored, bool unconfirmed)
{
    // Nothing of this edit was stored. A report's lock went with that
    // commit, and its history has a save this edit did not load: the window
    // cannot save it any more. A new report can be saved again.
    const bool existing = mlngCurrentQxNumber != 0;
    if (existing) {
        setLockedQxNumber(0);
        m_saveRefused = true;
        cmdSaveButton->setEnabled(false);
    }
    UserPrompt::current().waitPointer(false);
    UserPrompt::current().msgBox(text(!existing ? 10181 : unconfirmed ? 10187 : 10182, {QStringLiteral("$QxNumber"), QString::number(stored.Number),
                                                                QStringLiteral("$Title"), stored.Title}),
                                 Vb::vbOKOnly | Vb::vbExclamation, text(9925));
}

void frmProblemReport::EndAnsweredBefore(const clsProblemReport& stored)
{
    // No commit of this request: the report's lock did not go with the
    // answer. The request may have reached the server all the same (its
    // answer replaced), so the lock is asked for before it is given back.
    m_saveRefused = true;
    cmdSaveButton->setEnabled(false);
    const bool stillLocked = !GiveBackLockAfterRefusal(true);
    UserPrompt::current().waitPointer(false);
    UserPrompt::current().msgBox(text(stillLocked ? 10791 : 10790, {QStringLiteral("$QxNumber"), QString::number(stored.Number)}),
                                 Vb::vbOKOnly | Vb::vbExclamation, text(9925));
}

void frmProblemReport::EndDeletedMeanwhile(qint32 number)
{
    // The deletion took the report's lock with it; saving again would only
    // get the same answer, or make the report anew as an edit of nothing.
    // The window stays with everything typed.
    setLockedQxNumber(0);
    m_saveRefused = true;
    cmdSaveButton->setEnabled(false);
    UserPrompt::current().waitPointer(false);
    UserPrompt::current().msgBox(text(10900, {QStringLiteral("$QxNumber"), QString::number(number)}),
                                 Vb::vbOKOnly | Vb::vbExclamation, text(5551));
}

void frmProblemReport::EndSaved(const clsProblemReport& saved, qint16 storedAs)
{
    // The server let the record lock go with the commit.
    setLockedQxNumber(0);
    m_saveEnded = true;
    try {
        if (ParentForm) {
            ParentForm->AddQxToList(saved);
            if (mintTransaction == 1) {
                ParentForm->SelectRow(ParentForm->FindQxListIndex(saved.Number));
                ParentForm->ActivateList();
            }
        }
    } catch (const VanError& e) {
        // The list shows the report at its next query; the save stands.
        ErrorLog::LogError(e.Number, QStringLiteral("frmProbRpt:Save_QX ") + e.Source, e.Description);
    }
    // The history names the other action for this save: told, with the
    // report as stored in the list, and the save stands.
    if (storedAs) {
        UserPrompt::current().waitPointer(false);
        UserPrompt::current().msgBox(text(10241, storedAsPairs(saved, storedAs, mintTransaction)),
                                     Vb::vbOKOnly | Vb::vbExclamation, text(5551));
    }
    Unload();
    UserPrompt::current().waitPointer(false);
}

void frmProblemReport::EndSavedBefore(const clsProblemReport& saved, qint16 storedAs)
{
    // The server let the record lock go with that commit; a second Save
    // would send an old history again, or make a second new report.
    setLockedQxNumber(0);
    m_editSavedBefore = true;
    cmdSaveButton->setEnabled(false);
    try {
        if (ParentForm)
            ParentForm->AddQxToList(saved);
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("frmProbRpt:Save_QX ") + e.Source, e.Description);
    }
    UserPrompt::current().waitPointer(false);
    QString told = text(9935, {QStringLiteral("$QxNumber"), QString::number(saved.Number)});
    if (storedAs)
        told += QStringLiteral("\r\n\r\n") + text(10242, storedAsPairs(saved, storedAs, mintTransaction));
    UserPrompt::current().msgBox(told, Vb::vbOKOnly | Vb::vbExclamation, text(5551));
}

frmProblemReport::SaveRun::SaveRun(frmProblemReport& window) : m_window(window)
{
    if (m_window.m_saveRuns++ > 0)
        return;
    // The focus stays where it was. On a button that goes off it is held
    // by the window itself: the button would hand it on to the next entry,
    // which would then take the keys typed meanwhile.
    m_window.m_focusBeforeSave = m_window.focusWidget();
    m_window.m_entryBeforeSave = m_window.m_lastEntry;
    m_window.HoldFocus();
    m_window.m_inputHold = std::make_unique<InputHold>(m_window);
    m_window.cmdCancel->setEnabled(false);
}

frmProblemReport::SaveRun::~SaveRun()
{
    if (--m_window.m_saveRuns > 0)
        return;
    m_window.m_inputHold.reset();
    if (!m_window.m_unloaded) {
        m_window.cmdCancel->setEnabled(true);
        m_window.ReturnFocusAfterSave();
        m_window.m_focusBeforeSave = nullptr;
        m_window.m_entryBeforeSave = nullptr;
    }
    // A close asked for while the save ran comes now that the edit goes on
    // (none is left to ask when the save ended it).
    m_window.CommandEnded();
}

void frmProblemReport::connectEntryFocus()
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (IsEntry(now))
            m_lastEntry = now;
    });
}

bool frmProblemReport::IsEntry(const QWidget* widget) const
{
    if (!widget || widget == this || !isAncestorOf(widget))
        return false;
    // A box's own parts (a combo's line, the details' viewport) count as the box.
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget())
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w))
            return true;
    return false;
}

void frmProblemReport::ReturnFocusAfterSave()
{
    // An entry the save sent the user to, to mend it, keeps the focus. Held
    // by the window itself or left on a button, the focus would take the
    // keys nowhere: it goes back to the text box that had it before Save.
    if (!IsEntry(focusWidget())) {
        QWidget* entry = m_entryBeforeSave;
        if (!entry || !entry->isEnabled() || !entry->isVisible())
            entry = txtInfo;
        entry->setFocus(Qt::OtherFocusReason);
    }
    // The save's message has just been closed: nothing else of the program
    // took the keyboard from this window.
    if (!QApplication::activeWindow() && isVisible())
        activateWindow();
}

void frmProblemReport::HoldFocus()
{
    QWidget* before = m_focusBeforeSave;
    if (before && before != cmdSaveButton && before != cmdCancel && before->isEnabled() && before->isVisible()) {
        if (focusWidget() != before)
            before->setFocus(Qt::OtherFocusReason);
        return;
    }
    setFocus(Qt::OtherFocusReason);
}

frmProblemReport::InputHold::InputHold(frmProblemReport& window) : m_window(window)
{
    qApp->installEventFilter(this);
}

bool frmProblemReport::InputHold::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: // a combo box takes the wheel without the focus
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    case QEvent::Shortcut:
        // A menu's shortcut goes to its action while the window is active.
        if (QApplication::activeWindow() == &m_window)
            return true;
        break;
    case QEvent::FocusIn: {
        // A click gives an entry the focus before any filter sees the click:
        // the window takes it back.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget != &m_window && m_window.isAncestorOf(widget) && reason != Qt::OtherFocusReason
            && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, [this] { m_window.HoldFocus(); }, Qt::QueuedConnection);
        return false;
    }
    default:
        return false;
    }
    // The window's own widgets; a message box of the save is a window of its own.
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == &m_window || m_window.isAncestorOf(widget));
}

void frmProblemReport::SaveAndUploadAttachments(const clsProblemReport& udtQX, const clsProjectConfiguration& project)
{
    std::shared_ptr<clsWebInterface> server;
    ReportSave::SaveAndUploadAttachments(udtQX, project, server);
}

void frmProblemReport::cmdSave_Click()
{
    // After an earlier save went through or was refused, none; and one
    // save at a time.
    if (CanNoLongerSave()) {
        cmdSaveButton->setEnabled(false);
        return;
    }
    // Another command of the window (Cancel giving the lock back, an item
    // opening) decides how the edit goes on.
    if (m_saveRuns > 0 || m_hold.Runs() > 0)
        return;
    SaveRun run(*this);
    cmdSaveButton->setEnabled(false);
    mstrCloseButton = QStringLiteral("Save");
    m_toldNoAnswer = false;
    try {
        CheckAttachmentMarkers();
        CheckHyperlinkMarkers();
        if (Data_Is_Valid())
            Save_QX();
    } catch (const VanError& e) {
        // Told once: by the save when it got no answer, else here.
        if (!ReportSave::ServerDidNotAnswer(e.Number))
            ErrorLog::DisplayError(e.Number, QStringLiteral("frmProbRpt:cmdSave_Click ") + e.Source, e.Description,
                                   text(5551));
        else if (!m_toldNoAnswer)
            ClientSubs::TellServerNotResponding();
    }
    if (m_unloaded)
        return;
    if (!CanNoLongerSave())
        cmdSaveButton->setEnabled(true);
    // A save refused for good takes the item commands with it.
    ErrorLog::EndOfChain("frmProblemReport:UpdateEditButtons ", [&] { UpdateEditButtons(); });
}
