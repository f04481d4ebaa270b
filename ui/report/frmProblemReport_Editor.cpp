// Editing the details: the box's key, mouse and focus events, the clipboard
// commands and the Edit menu. The rules are DetailsEditing's; here they meet
// the box, the toolbar, the menus and the status bar.
#include "ui/report/frmProblemReport.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "startup/ClientSubs_Status.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/ReportModes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

// The details box as the editing rules see it.
class frmProblemReport::DetailsBoxSurface final : public DetailsSurface {
public:
    // Keeps a plain reference: the window owns this object through m_detailsSurface, so the window
    // outlives it.
    explicit DetailsBoxSurface(frmProblemReport& window) : m_w(window) {}

    qint32 SelStart() const override { return m_w.txtInfo->SelStart(); }
    qint32 SelLength() const override { return m_w.txtInfo->SelLength(); }
    void setSelStart(qint32 position) override { m_w.txtInfo->setSelStart(position); }
    void setSelLength(qint32 length) override { m_w.txtInfo->setSelLength(length); }
    void setSelText(const QString& text) override { m_w.txtInfo->setSelText(text); }
    // The rules hand over colours as numbers in BGR order; the conversion to the toolkit's colour
    // is done here alone.
    void setSelColor(qint32 bgr) override { m_w.txtInfo->setSelColor(DetailsBox::FromBgr(bgr)); }
    qint32 NextWordEnd() const override { return m_w.txtInfo->NextWordEnd(); }
    void BeginChange() override { m_w.txtInfo->BeginChange(); }
    void EndChange() override { m_w.txtInfo->EndChange(); }

    void MarkAttachmentsAndHyperlinks() override { m_w.MarkAttachmentsAndHyperlinks(); }
    void MarkAttachment(const clsAttachment& item) override { m_w.MarkAttachment(item); }
    void MarkHyperlink(const clsHyperlink& item) override { m_w.MarkHyperlink(item); }

    void Beep() override { QApplication::beep(); }
    void StatusBarMessage(const QString& text) override { ClientSubs::StatusBarMessage(text); }

    // The platform's clipboard holds line breaks as LF.
    QString ClipboardText() const override
    {
        // Line breaks are brought into the model's form on the way in, so that pasted text and the
        // stored details count positions alike.
        return DetailsModel::NormalizeLineBreaks(QApplication::clipboard()->text());
    }
    void ClearClipboard() override { QApplication::clipboard()->clear(); }
    void SetClipboardText(const QString& text) override
    {
        // The way back: "a\r\nb" leaves as "a\nb", three characters instead of four. The replacing
        // is done on a copy, as the caller's text must stay unchanged.
        QString platform = text;
        platform.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QApplication::clipboard()->setText(platform);
    }

    // Mode, number and protected length are read from the window at each call and not stored here,
    // so the rules see a newly shown report or a changed mode at once.
    bool ViewOnly() const override { return m_w.mblnViewMode; }
    qint16 Mode() const override { return m_w.mintTransaction; }
    // A report without a number yet counts as 0.
    qint32 QxNumber() const override { return m_w.mvntQxNumber.value_or(0); }
    qint32 ProtectedLength() const override { return m_w.mlngProtectedLength; }
    bool DetailsMaximized() const override { return m_w.mintDetailsState == ReportModes::DetailsMaximized; }
    void Maximize_txtInfo() override { m_w.Maximize_txtInfo(); }
    void Minimize_txtInfo() override { m_w.Minimize_txtInfo(); }

private:
    frmProblemReport& m_w;
};

namespace {

// The line edit of a text box or an editable combo box.
QLineEdit* lineEditOf(QWidget* w)
{
    // Gives null for a null widget, for other kinds of control and for a combo box that can't be
    // edited, so callers must test the result.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return nullptr;
}

} // namespace

// Creates the editing rules and wires the box to them. It has to run before the box's events and
// the editing commands are used, as most handlers call m_editing without testing it.
void frmProblemReport::connectDetailsEditor()
{
    // The surface comes first, because the editing object is built on it and on the details model.
    m_detailsSurface = std::make_unique<DetailsBoxSurface>(*this);
    m_editing = std::make_unique<DetailsEditing>(*m_details, *m_detailsSurface);

    // Handlers that must answer the box are set as callbacks: the key values come by reference so
    // that the rules can change or cancel them, and AllowEdit returns a verdict. The signals below
    // only report what has already happened.
    txtInfo->KeyDown = [this](int& keyCode, int shift) { txtInfo_KeyDown(keyCode, shift); };
    txtInfo->KeyPress = [this](int& keyAscii) { txtInfo_KeyPress(keyAscii); };
    txtInfo->AllowEdit = [this](qint32 start) { return m_editing->AllowBoxEdit(start); };
    // Text that the box wants to insert takes the same path as pasted text, so the paste rules
    // hold for it too; the markers are checked afterwards because the insertion may have touched
    // them.
    txtInfo->InsertText = [this](const QString& text) {
        ErrorLog::EndOfChain("frmProblemReport:txtInfo_OLEDragDrop ", [&] {
            m_editing->PasteString(text);
            CheckMarkers();
        });
    };
    txtInfo->DropFiles = [this](const QStringList& files) { txtInfo_OLEDragDrop(files); };
    connect(txtInfo, &DetailsBox::KeyUp, this, &frmProblemReport::txtInfo_KeyUp);
    connect(txtInfo, &DetailsBox::MouseUp, this, &frmProblemReport::txtInfo_MouseUp);
    connect(txtInfo, &DetailsBox::SelChange, this, &frmProblemReport::txtInfo_SelChange);
    connect(txtInfo, &DetailsBox::GotFocus, this, &frmProblemReport::txtInfo_GotFocus);
    connect(txtInfo, &DetailsBox::LostFocus, this, &frmProblemReport::txtInfo_LostFocus);
    connect(txtInfo, &DetailsBox::ContextMenuKey, this, [this](const QPoint& at) {
        ErrorLog::EndOfChain("frmProblemReport:txtInfo_MouseUp ", [&] { ShowEditPopup(at); });
    });
    // The item states are worked out each time the menu opens, on the menu bar or as a pop-up.
    connect(menuNamed(QStringLiteral("mnuEdit")), &QMenu::aboutToShow, this, &frmProblemReport::mnuEdit_Click);
    // Paste follows what there is to paste.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        ErrorLog::EndOfChain("frmProblemReport:UpdateEditButtons ", [&] { UpdateEditButtons(); });
    });
}

// ---------------------------------------------------------------- rules, handed over

bool frmProblemReport::InProtectedArea() const
{
    // This and the next three methods pass straight on to m_editing and need connectDetailsEditor
    // to have run.
    return m_editing->InProtectedArea();
}

bool frmProblemReport::HandleDelete()
{
    return m_editing->HandleDelete();
}

bool frmProblemReport::HandleBackspace()
{
    return m_editing->HandleBackspace();
}

QString frmProblemReport::CurrentUrl() const
{
    return m_editing->CurrentUrl();
}

// ---------------------------------------------------------------- clipboard commands

void frmProblemReport::HandleCopy()
{
    withErrorTag("frmProblemReport:HandleCopy ", [&] {
        // The second test catches a combo box that can't be edited. It has no line edit, and
        // without the test the command would go to the details although the focus is on the combo
        // box.
        if (lineEditOf(focusWidget()) || qobject_cast<QComboBox*>(focusWidget()))
            CopyText();
        else
            m_editing->HandleCopy();
    });
}

// The Edit menu's Cut and Paste act on the text box that has the focus, as
// Copy does, rather than on the details box the user is not looking at.
void frmProblemReport::HandleCut()
{
    withErrorTag("frmProblemReport:HandleCut ", [&] {
        if (lineEditOf(focusWidget()) || qobject_cast<QComboBox*>(focusWidget()))
            CutText();
        else
            m_editing->HandleCut();
    });
}

// For a text box the answer is true whatever PasteText did, even when it only beeped: the command
// has been dealt with and must not go on to the details. Otherwise the answer is that of the
// rules.
bool frmProblemReport::HandlePaste()
{
    return withErrorTag("frmProblemReport:HandlePaste ", [&] {
        if (lineEditOf(focusWidget()) || qobject_cast<QComboBox*>(focusWidget())) {
            PasteText();
            return true;
        }
        return m_editing->HandlePaste();
    });
}

// Chooses the target by the focus: the details box goes through the editing rules, a line edit is
// copied directly, and with any other control nothing happens.
void frmProblemReport::CopyText()
{
    withErrorTag("frmProblemReport:CopyText ", [&] {
        QWidget* active = focusWidget();
        if (active == txtInfo) {
            m_editing->HandleCopy();
            return;
        }
        if (QLineEdit* edit = lineEditOf(active)) {
            // Without a selection the clipboard keeps what it holds instead of being emptied.
            if (edit->hasSelectedText()) {
                QApplication::clipboard()->clear();
                QApplication::clipboard()->setText(edit->selectedText());
            }
        }
    });
}

void frmProblemReport::CutText()
{
    withErrorTag("frmProblemReport:CutText ", [&] {
        QWidget* active = focusWidget();
        if (active == txtInfo) {
            m_editing->HandleCut();
            return;
        }
        QLineEdit* edit = lineEditOf(active);
        // The selection test also guards del(), which would otherwise remove the character right
        // of the caret. A disabled or read-only box keeps its text and leaves the clipboard alone.
        if (edit && edit->isEnabled() && !edit->isReadOnly() && edit->hasSelectedText()) {
            QApplication::clipboard()->clear();
            QApplication::clipboard()->setText(edit->selectedText());
            edit->del();
        }
    });
}

void frmProblemReport::PasteText()
{
    withErrorTag("frmProblemReport:PasteText ", [&] {
        QWidget* active = focusWidget();
        if (active == txtInfo) {
            m_editing->HandlePaste();
            return;
        }
        if (QLineEdit* edit = lineEditOf(active)) {
            // insert replaces a selection if there is one. Where the box takes no input a beep
            // tells the user so; with no line edit in focus nothing happens at all.
            if (edit->isEnabled() && !edit->isReadOnly())
                edit->insert(QApplication::clipboard()->text());
            else
                QApplication::beep();
        }
    });
}

// ---------------------------------------------------------------- the Edit menu

void frmProblemReport::mnuEdit_Click()
{
    // The toolbar's Attach and Insert Hyperlink buttons are inputs here: the rules get their
    // present state and settle the menu items from it. What UpdateEditButtons decides therefore
    // carries over to the menu.
    const DetailsEditing::MenuStates states = m_editing->EditMenuStates(
        tlbEditButton(QStringLiteral("Attach"))->isEnabled(), tlbEditButton(QStringLiteral("Insert Hyperlink"))->isEnabled());
    itemNamed(QStringLiteral("mnuCut"))->setEnabled(states.Cut);
    itemNamed(QStringLiteral("mnuPaste"))->setEnabled(states.Paste);
    itemNamed(QStringLiteral("mnuDelete"))->setEnabled(states.Delete);
    itemNamed(QStringLiteral("mnuEditAttach"))->setEnabled(states.Attach);
    itemNamed(QStringLiteral("mnuEditInsertHyperlink"))->setEnabled(states.InsertHyperlink);
    itemNamed(QStringLiteral("mnuEditEditHyperlink"))->setEnabled(states.EditHyperlink);
}

void frmProblemReport::mnuCopy_Click()
{
    HandleCopy();
}

void frmProblemReport::mnuCut_Click()
{
    // Cutting can take a marker out of the details together with the text around it, so both kinds
    // of marker are checked afterwards.
    HandleCut();
    CheckAttachmentMarkers();
    CheckHyperlinkMarkers();
}

void frmProblemReport::mnuPaste_Click()
{
    // Pasting may replace a selection that holds markers, hence the same checks as after a cut.
    HandlePaste();
    CheckAttachmentMarkers();
    CheckHyperlinkMarkers();
}

void frmProblemReport::mnuDelete_Click()
{
    // In a line edit, del() removes the selection or, without one, the character right of the
    // caret. The method then returns, because the details and their markers were not touched.
    if (QLineEdit* edit = lineEditOf(focusWidget())) {
        if (edit->isEnabled() && !edit->isReadOnly())
            edit->del();
        return;
    }
    HandleDelete();
    CheckAttachmentMarkers();
    CheckHyperlinkMarkers();
}

void frmProblemReport::mnuEditSelectAll_Click()
{
    // The length comes from the model, so the selection covers the whole text, the protected
    // history included.
    txtInfo->setSelStart(0);
    txtInfo->setSelLength(txtInfo->model()->Length());
}

void frmProblemReport::ShowEditPopup(const QPoint& at)
{
    // The right button's own states first; the menu's opening rules then settle them.
    const DetailsEditing::MenuStates states = m_editing->EditMenuStates(true, true);
    itemNamed(QStringLiteral("mnuCut"))->setEnabled(states.Cut);
    itemNamed(QStringLiteral("mnuDelete"))->setEnabled(states.Delete);
    itemNamed(QStringLiteral("mnuPaste"))->setEnabled(states.Paste);
    itemNamed(QStringLiteral("mnuEditAttach"))->setEnabled(states.Attach);
    itemNamed(QStringLiteral("mnuEditInsertHyperlink"))->setEnabled(states.InsertHyperlink);
    itemNamed(QStringLiteral("mnuEditEditHyperlink"))->setEnabled(states.EditHyperlink);
    // The pop-up's items work as they do on the menu bar, in either mode.
    QMenu* menu = menuNamed(QStringLiteral("mnuEdit"));
    // popup() emits aboutToShow, which runs mnuEdit_Click and sets the same items again from the
    // toolbar's state. Unlike exec() it returns at once, so the caller goes on while the menu is
    // open.
    menu->popup(at);
}

// ---------------------------------------------------------------- the details box's events

void frmProblemReport::txtInfo_SelChange()
{
    ErrorLog::EndOfChain("frmProblemReport:txtInfo_SelChange ", [&] {
        if (!m_editing)
            return;
        // Worked out anew at each caret move: the box locks when the caret enters the protected
        // history and unlocks when it leaves, while view mode keeps it locked everywhere.
        txtInfo->setLocked(m_editing->InProtectedArea() || mblnViewMode);
        UpdateEditButtons();
    });
}

void frmProblemReport::txtInfo_KeyDown(int& keyCode, int shift)
{
    // The rules may change keyCode through the reference. This is an event handler, so errors end
    // here and do not travel on into the toolkit's event loop.
    ErrorLog::EndOfChain("frmProblemReport:txtInfo_KeyDown ", [&] { m_editing->KeyDown(keyCode, shift); });
}

void frmProblemReport::txtInfo_KeyPress(int& keyAscii)
{
    // EndOfChain answers false when the rules raised an error, and zero in keyAscii cancels the
    // character. Without this a failed check would still let the character into the text.
    if (!ErrorLog::EndOfChain("frmProblemReport:txtInfo_KeyPress ", [&] { m_editing->KeyPress(keyAscii); }))
        keyAscii = 0; // a character whose rules failed is not typed
}

// Runs when the key has already taken effect, so the protected panel, the buttons, the URL under
// the caret and the markers are all judged on the new text and position.
void frmProblemReport::txtInfo_KeyUp(int keyCode, int shift)
{
    ErrorLog::EndOfChain("frmProblemReport:txtInfo_KeyUp ", [&] {
        m_editing->KeyUp(keyCode, shift);
        if (!mblnViewMode)
            UpdateEditControls();
        ClientSubs::StatusBarMessage(CurrentUrl());
        CheckMarkers();
    });
}

void frmProblemReport::txtInfo_GotFocus()
{
    ErrorLog::EndOfChain("frmProblemReport:txtInfo_GotFocus ", [&] {
        m_editing->mblnFocusEntered = true;
        // Must be set before UpdateEditButtons, which reads it to decide whether attaching and
        // inserting a hyperlink are possible.
        m_detailsFocused = true;
        UpdateEditButtons();
        // mnuEdit_Click settles these items again when the menu opens. Until then this state
        // counts for their shortcuts, since a disabled action does not answer its keys.
        for (const char* item : {"mnuEditAttach", "mnuEditInsertHyperlink"})
            itemNamed(QString::fromLatin1(item))->setEnabled(true);
        // The protected panel tells where typing is refused, which means something only while
        // editing; in view mode the whole box is locked.
        if (!mblnViewMode)
            Panel(QStringLiteral("protected"))->setVisible(m_editing->InProtectedArea());
    });
}

void frmProblemReport::txtInfo_LostFocus()
{
    ErrorLog::EndOfChain("frmProblemReport:txtInfo_LostFocus ", [&] {
        // Gives a maximised box its normal size back, so that it no longer covers the status bar;
        // in the normal state this does nothing.
        Minimize_txtInfo();
        m_detailsFocused = false;
        UpdateEditButtons();
        for (const char* item : {"mnuEditAttach", "mnuEditInsertHyperlink"})
            itemNamed(QString::fromLatin1(item))->setEnabled(false);
        Panel(QStringLiteral("protected"))->setVisible(false);
        SetPanelText(QStringLiteral("message"), QString());
    });
}

void frmProblemReport::txtInfo_MouseUp(int button, int shift, double x, double y)
{
    Q_UNUSED(shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
    ErrorLog::EndOfChain("frmProblemReport:txtInfo_MouseUp ", [&] {
        // Button 2 is the right one. popup() wants screen coordinates, so the cursor's position is
        // used and not the x and y of the event.
        if (button == 2)
            ShowEditPopup(QCursor::pos());
        ClientSubs::StatusBarMessage(CurrentUrl());
        if (!mblnViewMode)
            UpdateEditControls();
    });
}

// Shows or hides the protected panel without looking at the mode, so callers test mblnViewMode
// first.
void frmProblemReport::UpdateEditControls()
{
    Panel(QStringLiteral("protected"))->setVisible(m_editing->InProtectedArea());
    UpdateEditButtons();
}

void frmProblemReport::UpdateEditButtons()
{
    if (!m_editing)
        return;
    // A button that stayed on where its item is off would start a command
    // that does nothing, or adds to an edit that can no longer be saved.
    // The box that got the focus with its window (no GotFocus then) has it
    // too, until it loses it.
    if (focusWidget() == txtInfo)
        m_detailsFocused = true;
    // Attaching and inserting hyperlinks need both the focus in the details and a report that can
    // still be saved; if either is missing, the rules are told that neither command is available.
    const bool items = m_detailsFocused && !CanNoLongerSave();
    const DetailsEditing::MenuStates states = m_editing->EditMenuStates(items, items);
    // In the history the item buttons stay on, so that using them says why
    // nothing goes there; the Edit menu offers them only where they work.
    const bool inHistory = items && !mblnViewMode && InProtectedArea();
    const struct {
        const char* Key;
        bool On;
    } pairs[] = {
        {"Cut", states.Cut},
        {"Paste", states.Paste},
        {"Attach", states.Attach || inHistory},
        {"Insert Hyperlink", states.InsertHyperlink || inHistory},
    };
    // Cut and Paste follow the rules alone; the history exception in the table applies just to the
    // two item buttons.
    for (const auto& pair : pairs)
        tlbEditButton(QString::fromLatin1(pair.Key))->setEnabled(pair.On);
}
