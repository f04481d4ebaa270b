#pragma once

#include "core/Collection.h"
#include "core/gui/HeldClose.h"
#include "core/gui/PlacedMainWindow.h"
#include "model/ParentListWindow.h"
#include "model/ProblemReportWindow.h"
#include "model/report/clsProblemReport.h"
#include "model/system/clsUserPrivileges.h"
#include "ui/report/rules/DetailsEditing.h"
#include "ui/report/rules/DetailsModel.h"
#include "ui/report/rules/ReportForm.h"
#include "ui/report/rules/ReportSave.h"
#include "ui/report/rules/WorkflowRules.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ComboBox;
class DetailsBox;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QToolBar;
class PrintControl;
class WindowPrinter;
class clsWebInterface;
struct ReportWorkflowCommand;

// The problem report window: shows one report, read-only in view mode, or
// edits it for one transaction in edit mode (it never goes back; it closes).
// A list window opens it as its child. The window's code is split by area:
//   frmProblemReport.cpp          controls, load, activation, size, closing
//   frmProblemReport_Commands.cpp toolbars and menus: which command each leads to
//   frmProblemReport_Fields.cpp   field layout and field events
//   frmProblemReport_Display.cpp  showing a report, the two modes, details size
//   frmProblemReport_Details.cpp  attachment and hyperlink positions and drawing
//   frmProblemReport_Lock.cpp     loading for an action under the report's server lock
//   frmProblemReport_Actions.cpp  the ten workflow actions
//   frmProblemReport_Workflow.cpp the workflow commands of view mode
//   frmProblemReport_Editor.cpp   the details box's editing: keys, mouse, focus, clipboard, Edit menu
//   frmProblemReport_Attach.cpp   attaching a file, inserting and editing a hyperlink
//   frmProblemReport_Save.cpp     validation and saving
//   frmProblemReport_Navigation.cpp Next, Previous, Goto, printing
//   frmProblemReport_Open.cpp     opening the attachment or hyperlink under the caret
class frmProblemReport : public PlacedMainWindow<IProblemReportWindow> {
    Q_OBJECT
public:
    explicit frmProblemReport(QWidget* parent = nullptr);
    ~frmProblemReport() override;

    // ---- public fields, set by the list window before the window loads
    ParentListPointer ParentForm; // none once that list window has closed
    UserPrivilegesList ProjectUserPrivileges; // read afresh for this window; empty: every user
    void SetProjectConfiguration(std::shared_ptr<clsProjectConfiguration> project);
    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const override { return m_projectConfiguration; }
    // The shown report's own collections (the same objects), set by CopyQxToForm.
    std::shared_ptr<Collection<std::shared_ptr<clsCustomFieldSetting>>> Fields;
    std::shared_ptr<Collection<std::shared_ptr<clsTransaction>>> Transactions;
    // The details items, kept by the details model; created empty when missing.
    AttachmentList& mcolAttachments() { return m_details->Attachments(); }
    HyperlinkList& mcolHyperlinks() { return m_details->Hyperlinks(); }

    // ---- shell and lifecycle (frmProblemReport.cpp)
    // Loads the window once: the list window's AddChild runs it after setting
    // the public fields. Registers the window in the open-window registry.
    void Form_Load();
    void INIT(qint32 lngQxNumber);
    void Form_Activate();
    void Form_Resize();
    // fromCode: the close was asked by the program, not by the user.
    bool Form_QueryUnload(bool fromCode);
    void Form_Unload();
    void cmdCancel_Click();
    // Closes the window from code; nothing once it is unloaded. A window not
    // loaded yet (its opener failed before the load) is only destroyed.
    void Unload();
    // The program's end asks every window being edited before it closes any:
    // true when this one may go, and its close then asks no more; the end
    // called off makes it ask again at its next close.
    bool AgreeToEnd();
    void EndCalledOff();
    // The system's end (a signal, a session end that allows no question):
    // the window goes unasked and unsaved, and an edit's record lock goes
    // back at its close. Typing is dropped: nothing is stored without Save.
    void EndUnasked();
    // A command of the window runs and lets events run while it waits (an
    // action loading its report, a save, a print, Cancel giving the lock
    // back ...): a close asked for meanwhile is held and comes once it has
    // ended, asked as the user's close or the program's.
    bool CommandRunning() const;
    // The window's close is under way, its close question up perhaps: it
    // goes once that has ended, and is not to be closed again meanwhile (a
    // second close would take its window away under the question).
    bool CloseUnderWay() const { return m_closing; }
    // For a close asked by another window's command (File > Exit): the
    // window closes as from code once its running command has ended, then
    // then runs in context, told whether the window went.
    void CloseAfterCommand(QObject* context, std::function<void(bool closed)> then);

    // ---- toolbars and menus by mode (frmProblemReport_Commands.cpp)
    void EnableToolbarButtons() override;
    void ViewModeMenus();
    void tlbView_ButtonClick(const QString& key);
    void tlbEdit_ButtonClick(const QString& key);
    void mnuView_Click();
    void mnuEditMinMax_Click();
    // Pictures, tool tips and captions from the language texts; at load.
    void applyCommandTexts();

    // ---- field layout and field events (frmProblemReport_Fields.cpp)
    void InitCustomFieldProperties();
    static qint16 TextComboIndex(const QString& strPosition);
    void CheckboxCoordinates(const QString& strPosition, double& sngTop, double& sngLeft) const;
    void cmbField_GotFocus(int index);
    void cmbField_DropDown(int index);
    void cmbField_KeyDown(int index);
    void cmbPriority_GotFocus();
    void cmbInvestigator_LostFocus();
    void cmbVerifier_GotFocus();
    void txtField_Change(int index);
    void txtHours_GotFocus(int index);
    void txtHours_LostFocus(int index);

    // ---- showing a report and the modes (frmProblemReport_Display.cpp)
    void CopyQxToForm(const std::shared_ptr<clsProblemReport>& udtQX);
    void CopyCustomFieldDefaultValuesToForm();
    // Has the parent list rewrite the report's row (RewriteReportRow); nothing without a parent.
    void UpdateQxListItem(const clsProblemReport& udtQX);
    void ViewMenu();
    void Enter_Data_Entry();
    void Disable_Controls();
    void Maximize_txtInfo();
    void Minimize_txtInfo();
    // The end of opening a report for viewing: view mode, the mode panel, the
    // caption with the project's name and the number, and the window shown.
    void ShowInViewMode(const QString& projectName, qint32 number);

    // ---- details items (frmProblemReport_Details.cpp)
    void MarkAttachment(const clsAttachment& udtAttachment);
    void MarkHyperlink(const clsHyperlink& udtHyperlink);
    void MarkAttachmentsAndHyperlinks();
    void UpdateLinkPositions(qint32 lngStart, qint32 lngChange);
    void UpdateAttachmentPositions(qint32 vlngStart, qint32 vlngChange);
    void UpdateHyperlinkPositions(qint32 vlngStart, qint32 vlngChange);
    void CheckAttachmentMarkers();
    void CheckHyperlinkMarkers();
    void CheckMarkers();
    void AdjustThisAttachment(clsAttachment& rudtAttachment);
    void AdjustThisHyperlink(clsHyperlink& rudtHyperlink);

    // ---- editing the details (frmProblemReport_Editor.cpp): the rules live in
    // DetailsEditing, which keeps the remembered copy (mstrCopiedText ...),
    // mblnFocusEntered and mintLastKeyAscii; these members hand over to it.
    bool InProtectedArea() const;
    bool HandleDelete();
    bool HandleBackspace();
    // Copy, cut and paste in the details box, or in the text box or combo
    // box that has the focus.
    void HandleCopy();
    void HandleCut();
    bool HandlePaste();
    void CopyText();
    void CutText();
    void PasteText();
    QString CurrentUrl() const;
    // The details box's events.
    void txtInfo_SelChange();
    void txtInfo_KeyDown(int& keyCode, int shift);
    void txtInfo_KeyPress(int& keyAscii);
    void txtInfo_KeyUp(int keyCode, int shift);
    void txtInfo_GotFocus();
    void txtInfo_LostFocus();
    void txtInfo_MouseUp(int button, int shift, double x, double y);
    // The protected-area panel and the edit toolbar's buttons after the caret moved.
    void UpdateEditControls();
    // The edit toolbar's Cut, Paste, Attach and Insert Hyperlink as their
    // Edit menu items would be offered now: the item commands only while the
    // details box has the focus and the window can still save.
    void UpdateEditButtons();
    // The Edit menu (the edit-mode menu and the details box's context menu).
    void mnuEdit_Click();
    void mnuCopy_Click();
    void mnuCut_Click();
    void mnuPaste_Click();
    void mnuDelete_Click();
    void mnuEditSelectAll_Click();
    // Opens mnuEdit as a pop-up at a global position.
    void ShowEditPopup(const QPoint& at);

    // ---- attaching files and hyperlinks (frmProblemReport_Attach.cpp)
    void mnuEditAttach_Click();
    void mnuEditInsertHyperlink_Click();
    void mnuEditEditHyperlink_Click();
    void txtInfo_OLEDragDrop(const QStringList& files);
    // Whether an attachment of the window has that file name, in any letter case.
    bool IsDuplicateAttachment(const QString& strFilename);
    bool IsOkToUploadAttachment(const QString& strPathName);
    void InsertAttachment(const std::shared_ptr<clsAttachment>& udtAttachment);
    void InsertHyperLink(const std::shared_ptr<clsHyperlink>& udtHyperlink);

    // ---- loading for an action under the report's server lock (frmProblemReport_Lock.cpp)
    // "<project subdirectory>\<number>".
    QString RecordLockName(qint32 lngQxNumber) const;
    // Fetches the server's version of the report and shows it, then locks it
    // on the server; a lock won only after another holder let it go fetches
    // and shows the report once more. Holds the transport, then the project
    // database's lock, while it works; only the record lock outlives it. Null
    // when no report could be loaded; blnLockSucceeded becomes true only when
    // the lock is held.
    std::shared_ptr<clsProblemReport> GetLockAndLoadQx(qint32 vntQxNumber,
                                                       const std::shared_ptr<clsProjectConfiguration>& project,
                                                       bool& blnLockSucceeded);
    // The record lock for the current user; another holder is asked about
    // (Abort, Retry, Ignore). A null server is made and handed back. tries,
    // when given, counts the lock requests sent.
    bool LockQxFile(qint32 vntQxNumber, std::shared_ptr<clsWebInterface>& svr, int* tries = nullptr);
    bool lockLoop(qint32 vntQxNumber, std::shared_ptr<clsWebInterface>& svr, int* tries);
    // True when the lock was given back; false when the server answered that
    // it could not. The caller holds the transport's reservation. Until the
    // server has let the lock go it stays this window's (LockedQxNumber), so
    // an unlock that could not be sent goes out again at the next chance.
    bool UnlockQxFile(qint32 vntQxNumber, std::shared_ptr<clsWebInterface> svr);
    // The number whose record lock this window took and has not given back; 0 none.
    qint32 LockedQxNumber() const { return m_lockedQxNumber; }

    // ---- workflow actions (frmProblemReport_Actions.cpp)
    // Whether the action in progress may follow the status shown.
    bool TransactionIsOk() const;
    void TransactionNotOkMsg();
    void Originate_QX();
    // strCallingForm "ProblemList": a refused or abandoned action closes the
    // window; anything else leaves it in view mode.
    void Assign_QX(qint32 lngQxNumber, const QString& strCallingForm);
    void Investigate_QX(qint32 lngQxNumber, const QString& strCallingForm);
    void Resolve_QX(qint32 lngQxNumber, const QString& strCallingForm);
    void Fail_QX(qint32 lngQxNumber, const QString& strCallingForm);
    void Verify_QX(qint32 lngQxNumber, const QString& strCallingForm);
    void Postpone_QX(qint32 lngQxNumber, const QString& strCallingForm);
    void Close_QX(qint32 lngQxNumber, const QString& strCallingForm);
    void Modify_QX(qint32 lngQxNumber, const QString& strCallingForm);
    void AppendQX(qint32 lngQxNumber, const QString& strCallingForm);

    // ---- workflow commands of view mode (frmProblemReport_Workflow.cpp)
    void ButtonAssign();
    void ButtonPostpone();
    void ButtonInvesitgate();
    void ButtonResolve();
    void ButtonVerify();
    void ButtonFail();
    void ButtonClose();
    void ButtonAppend();
    void ButtonModify();

    // ---- validation and saving (frmProblemReport_Save.cpp)
    bool Data_Is_Valid();
    bool Custom_Field_Data_Is_Valid(qint16 slot);
    // Fills a new report from the window (or from a form taken of it).
    void Copy_QX_From_Form(clsProblemReport& udtQX);
    void Copy_QX_From_Form(clsProblemReport& udtQX, const ReportForm& form);
    void CopyCustomFieldsFromForm(clsProblemReport& udtQX);
    // Saves the edit through the server; closes the window once the server
    // has committed it. A refusal leaves the window open with everything
    // typed. Raises when nothing is known to be saved: the edit goes on, the
    // record lock held.
    void Save_QX();
    void SaveAndUploadAttachments(const clsProblemReport& udtQX, const clsProjectConfiguration& project);
    void cmdSave_Click();
    // The fields as saving reads them, and the focus sent to one of them.
    ReportForm ReadForm() const;
    void FocusControl(ReportControl control, int slot);
    // Whether the last Save_QX ended the edit: saved on the server.
    bool SaveEnded() const { return m_saveEnded; }
    // A save is running: it lets events run while it waits on the server.
    bool SaveRunning() const { return m_saveRuns > 0 && !m_saveEnded; }
    // An earlier Save of this edit, whose answer was lost, went through, and
    // what was typed after it stays in the window unsaved: Save stays off.
    bool EditSavedBefore() const { return m_editSavedBefore; }
    // The server refused the save of a report whose lock is gone with the
    // refusal: the window keeps what was typed, and Save stays off.
    bool SaveRefused() const { return m_saveRefused; }
    // This window can save nothing more; what it shows is there to be copied.
    bool CanNoLongerSave() const { return m_editSavedBefore || m_saveRefused; }
    // Closes the window as the user's close button does: an edit asks first.
    void CloseAsUser();
    // The entries differ from what the action put in the window.
    bool TypedSinceEntry() const;
    // A save whose request went out and whose outcome is not known yet.
    const ReportSave::Unanswered& UnansweredSave() const { return m_unansweredSave; }

    // ---- view-mode navigation and printing (frmProblemReport_Navigation.cpp)
    // Next and Previous step through the parent list's rows as it shows them;
    // Goto reads a report by its number. All show the new report here.
    void ButtonNext();
    void ButtonPrevious();
    void ButtonGoto();
    void ButtonPrint();
    void mnuViewNext_Click();
    void mnuViewPrevious_Click();
    void mnuViewGoto_Click();
    void mnuFilePrintProblem_Click();
    void mnuFilePrinterSetup_Click();
    // The parent list lets the window go (DeleteChild): it goes on without
    // one, with nothing to step through.
    void DetachFromParent();
    WindowPrinter& Printing();
    PrintControl& VSPrinter1();

    // ---- opening items (frmProblemReport_Open.cpp)
    void txtInfo_DblClick();
    // Opens the hyperlink or attachment at a caret position of the details.
    void OpenItemAt(qint32 caret);

    // ---- IMainWindow
    MenuItem& cmdSave() override { return *m_cmdSaveItem; }

    // ---- controls, by the window's names
    QToolBar* tlbView = nullptr;
    QToolBar* tlbEdit = nullptr;
    QPushButton* cmdSaveButton = nullptr; // cmdSave
    QPushButton* cmdCancel = nullptr;
    QFrame* Line1 = nullptr;
    QLineEdit* txtTitle = nullptr;
    QLineEdit* txtOriginator = nullptr;
    ComboBox* cmbPriority = nullptr;
    ComboBox* cmbStatus = nullptr;
    ComboBox* cmbInvestigator = nullptr;
    ComboBox* cmbResolver = nullptr;
    ComboBox* cmbVerifier = nullptr;
    std::array<QLineEdit*, 6> txtHours{};
    std::array<QLabel*, 16> lblField{};
    std::array<ComboBox*, 16> cmbField{};
    std::array<QLineEdit*, 16> txtField{};
    std::array<QCheckBox*, 8> chkField{};
    DetailsBox* txtInfo = nullptr;
    // The labels of the standard fields: Label2 Title, lblOrignator, Label9
    // Priority, Label8 Status, Label14 the people heading, Label18 and Label16
    // the hours headings, lblAssign, Label12, Label4 the three people.
    QLabel* label(const QString& name) const { return m_labels.value(name); }
    // A toolbar button by its key.
    QAction* tlbViewButton(const QString& key) const { return m_viewButtons.value(key); }
    QAction* tlbEditButton(const QString& key) const { return m_editButtons.value(key); }
    // A menu of the menu bar or a menu item by its name ("mnuView", "mnuViewNext" ...).
    QMenu* menuNamed(const QString& name) const { return m_menus.value(name); }
    QAction* itemNamed(const QString& name) const { return m_items.value(name); }
    // A status-bar panel by its key: "message", "protected", "mode".
    QString PanelText(const QString& key) const;
    QLabel* Panel(const QString& key) const;
    // The window's inner height (ScaleHeight) and the status bar's, in twips.
    double ScaleHeight() const;
    double StatusBarHeight() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab walk tabOrder(), not the order the controls were
    // made in: the custom fields' places change with the project.
    bool focusNextPrevChild(bool next) override;

private:
    // ---- form-level state, the window's own; tests read it through
    // ReportWindowInternals, a struct of theirs.
    friend struct ReportWindowInternals;
    std::shared_ptr<clsProblemReport> mudtQX; // a copy of the report shown
    qint32 mlngCurrentQxNumber = 0;           // the number given to INIT; 0 for a new report
    std::optional<qint32> mvntQxNumber;       // the number of the report shown
    double mdtmOrigDate = 0;
    bool mblnViewMode = false;  // True in view mode, False in edit mode and before either
    qint16 mintTransaction = 0; // the transaction being entered, 1 to 10; 0 while viewing
    QString mstrCloseButton;    // "Cancel" or "Save" once a button closes the window
    qint32 mlngProtectedLength = 0;
    qint32 mlngDetailsTop = 0;          // twips: the details box's normal top
    qint32 mlngToolbarHeight = 0;       // twips: the edit toolbar, the maximised box's top
    qint32 mlngMaximizedDetailsTop = 0; // twips
    qint16 mintDetailsState = 1;        // 1 normal, 2 maximised

    void buildControls();
    void buildMenus();
    void buildToolbars();
    void buildStatusBar();
    QMenu* addMenu(QMenu* parent, const QString& name, const QString& caption);
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut = {});
    void addSeparator(QMenu* menu, const QString& name);
    void connectCommands();
    void connectFieldEvents();
    // The focus, key and drop-down events of the field controls.
    bool fieldEvent(QObject* watched, QEvent* event);
    void layoutDetailsBox();
    void orderCustomFieldTabs();
    // What Tab walks, as the window reads: the standard fields, each person
    // with its hours, the custom fields (m_customFieldTabs), the details,
    // Save and Cancel; it passes over those closed or hidden.
    std::vector<QWidget*> tabOrder() const;
    std::vector<QWidget*> m_customFieldTabs;
    void applyMode(bool viewMode);
    void SetCaption(const QString& caption);
    void SetPanelText(const QString& key, const QString& text);
    // The details box's events and hooks (frmProblemReport_Editor.cpp).
    class DetailsBoxSurface;
    void connectDetailsEditor();
    // Attach Document with a chosen or dropped file (frmProblemReport_Attach.cpp).
    void AttachFile(const QString& path);

    // The workflow actions' frame and steps (frmProblemReport_Actions.cpp).
    void RunAction(qint16 code, qint32 lngQxNumber, const QString& strCallingForm);
    bool ConfirmPerson(const WorkflowRules::Action& action);
    void SetUpAction(qint16 code);
    void AppendTemplate(qint16 code);
    void OpenFields(const WorkflowRules::Fields& open);
    void FocusForAction(qint16 code);
    ComboBox* PersonField(WorkflowRules::Person person) const;
    WorkflowRules::Project RulesOfProject() const;
    // After a refused action the window shows the report as it was loaded,
    // with no field open.
    void BackToViewMode();
    void BackToViewModeQuietly() noexcept;
    // Gives back a record lock that no edit will release, under the
    // transport's reservation taken quietly: while another task holds the
    // transport, or the unlock fails (logged), the lock stays this window's
    // for its next action or its close.
    void GiveBackRecordLock() noexcept;
    // The record lock of number is this window's from now on, on the
    // owed-work record until it is given back (0: none; the one before was
    // given back, or let go by the server). One held before is owed when
    // owed says so, or when another takes its place.
    void setLockedQxNumber(qint32 number, bool owed = false);
    // A record lock the window still holds as it goes is owed: it goes back
    // at a later request, or at the next start.
    void OweRecordLock() noexcept;
    void RunWorkflowCommand(const ReportWorkflowCommand& command);

    std::shared_ptr<clsProjectConfiguration> m_projectConfiguration;
    std::unique_ptr<DetailsModel> m_details;
    std::unique_ptr<DetailsSurface> m_detailsSurface;
    std::unique_ptr<DetailsEditing> m_editing;
    QWidget* m_client = nullptr;
    QLabel* m_protectedPanel = nullptr;
    QLabel* m_modePanel = nullptr;
    QHash<QString, QLabel*> m_labels;
    QHash<QString, QAction*> m_viewButtons;
    QHash<QString, QAction*> m_editButtons;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_items;
    std::unique_ptr<MenuItem> m_cmdSaveItem;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_everShown = false;
    // The window's own close (its unloading, a held close carried out):
    // not held by its running command.
    bool m_ownClose = false;

    // A command that waits on the server: while one runs, a close from
    // elsewhere is held (CommandRunning).
    class CommandRun {
    public:
        explicit CommandRun(frmProblemReport& window) : m_run(window.m_hold) {}

    private:
        HeldClose::Run m_run;
    };
    // The close asked while a command ran; saves are counted apart (SaveRun).
    HeldClose m_hold{*this, [this](HeldClose::Kind kind) { CarryOutHeldClose(kind); }, [this] { return m_unloaded; },
                     [this] { return m_saveRuns > 0; }};
    // The close asked while the action loaded its report: the action gives up.
    bool CloseAsked() const { return m_hold.Asked(); }
    // At the end of each command: once none runs, the held close comes
    // after the command's handler has returned.
    void CommandEnded() { m_hold.Ended(); }
    void CarryOutHeldClose(HeldClose::Kind kind);

    // Saving (frmProblemReport_Save.cpp).
    ReportSave::Edit SaveEdit() const;
    void EndRefused(qint32 number, const QString& reply);
    // Gives back the record lock this edit holds after a refused save; false
    // when the server could not, or could not be asked. askFirst: the lock
    // may be another user's by now, and is asked for before it is given back.
    bool GiveBackLockAfterRefusal(bool askFirst);
    // The server stored another save under this save's upload name.
    // unconfirmed: the commit answered has been saved over since, so it may hold this edit.
    void EndStoredAnother(const clsProblemReport& stored, bool unconfirmed = false);
    // The server's answer was a commit this edit had loaded before it began:
    // nothing of it is known stored, and its lock is given back.
    void EndAnsweredBefore(const clsProblemReport& stored);
    // The save was committed and its report deleted by another client
    // before the answer came: nothing is left to save again.
    void EndDeletedMeanwhile(qint32 number);
    void EndUploadRefused(qint32 number, const QString& reply);
    // storedAs: the other action the server's history holds the save under
    // (ReportSave::Outcome::StoredAs), told before the window closes.
    void EndSaved(const clsProblemReport& saved, qint16 storedAs = 0);
    // An earlier save of this edit committed while the window holds later
    // entries: the window stays with them, the record lock gone with the commit.
    void EndSavedBefore(const clsProblemReport& saved, qint16 storedAs = 0);
    // While a save runs, the commands on the same report wait for it: Save
    // and Cancel are off, the workflow commands do nothing, and a close asked
    // for meanwhile comes after it (the window has closed by itself when the
    // save ended the edit).
    class SaveRun {
    public:
        explicit SaveRun(frmProblemReport& window);
        ~SaveRun();
        SaveRun(const SaveRun&) = delete;
        SaveRun& operator=(const SaveRun&) = delete;

    private:
        frmProblemReport& m_window;
    };
    // While a save runs the window takes no typing and no clicks: what went
    // into its entries then would miss the save, or change what it sends.
    class InputHold : public QObject {
    public:
        explicit InputHold(frmProblemReport& window);

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        frmProblemReport& m_window;
    };
    std::unique_ptr<InputHold> m_inputHold;
    // Where the focus was when the save began; while it runs the focus
    // stays there, or with the window when that entry has gone off.
    QPointer<QWidget> m_focusBeforeSave;
    void HoldFocus();
    // The text box of the window that last had the focus, and that one as
    // it was when the save began: a save that leaves the window open gives
    // it the focus back, so the keys go on into it.
    QPointer<QWidget> m_lastEntry;
    QPointer<QWidget> m_entryBeforeSave;
    void connectEntryFocus();
    bool IsEntry(const QWidget* widget) const;
    void ReturnFocusAfterSave();
    ReportSave::Unanswered m_unansweredSave;
    // The entries as the action left them for the user; none before.
    std::optional<ReportForm> m_formAtEntry;
    // The entries of the window when the unanswered save went out.
    std::optional<ReportForm> m_unansweredForm;
    bool m_saveEnded = false;
    int m_saveRuns = 0;
    bool m_closeAsUser = false;
    bool m_closing = false; // within closeEvent
    bool m_endAgreed = false; // the program's end asked, and the window may go
    bool m_agreeingToEnd = false; // the close question is asked for the program's end
    bool m_unlockAtClose = false; // answered No for the program's end: the lock goes at the close
    bool m_endUnasked = false; // the system's end: no question, the lock goes at the close
    void keepWindowSize();
    // An edit in progress: its own close (Cancel, the close question, Save)
    // sees to the record lock.
    bool EditOwnsLock() const { return !mblnViewMode && m_formAtEntry && !CanNoLongerSave(); }
    bool m_editSavedBefore = false;
    bool m_saveRefused = false;
    // Between the details box's GotFocus and LostFocus.
    bool m_detailsFocused = false;
    // The focus is being moved by the checks before a save, not by the user.
    bool m_focusForCheck = false;
    // Save_QX has told the user that the server did not answer.
    bool m_toldNoAnswer = false;
    qint32 m_lockedQxNumber = 0;

    // Navigation and opening items (frmProblemReport_Navigation.cpp, _Open.cpp).
    // Next and Previous are off once the parent list has closed.
    void EnableNavigation();
    void StepThroughList(int direction);
    void OpenHyperlink(const QString& url);
    void OpenAttachment(const clsAttachment& attachment);
    void connectItemOpening();
    std::shared_ptr<WindowPrinter> m_printing;
    // A print lets events run while it works on the window's print control:
    // a close asked for meanwhile waits until it has ended.
    bool PrintRunning() const;
    // Where a double-click in the details landed, before it selected a word.
    qint32 m_dblClickCaret = -1;
};
