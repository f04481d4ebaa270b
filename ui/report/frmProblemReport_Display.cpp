// Showing a report in the window and telling the parent list of it, the two
// modes and the size of the details box.
#include "ui/report/frmProblemReport.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "core/gui/CodePageGuard.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FormUtil.h"
#include "model/config/clsProjectConfiguration.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/ReportFieldLayout.h"
#include "ui/report/ReportFieldText.h"
#include "ui/report/rules/ReportModes.h"

#include <QAction>
#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace L = ReportFieldLayout;

namespace {

// A control disabled by the window's code (not merely inside a disabled window).
bool enabledByCode(const QWidget* w)
{
    // Qt sets this attribute on an explicit setEnabled(false). isEnabled() would also answer false
    // when merely a parent is disabled, and defaults would then be withheld from fields that are
    // meant to be filled.
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

// A stored date value as the window shows it; a value that is no stored date
// text is shown as it stands, so that the report can still be read.
QString dateText(const QString& value)
{
    // An empty value means no date was entered; it stays empty and never reaches the conversion.
    if (value.isEmpty())
        return {};
    try {
        return DateTime::StorableDateString(DateTime::ConvertUniversalDate(value));
    } catch (const VanError&) {
        return value;
    }
}

} // namespace

// Fills the window from a report: fixed fields, hours, details, custom fields, then defaults.
// After that the window's collections are bound to the report and the marks, toolbar and menus are
// brought in line. A null report or a missing project configuration raises before any control is
// touched.
void frmProblemReport::CopyQxToForm(const std::shared_ptr<clsProblemReport>& udtQX)
{
    withErrorTag("frmProblemReport:CopyQxToForm ", [&] {
        if (!udtQX || !m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        clsProblemReport& report = *udtQX;
        const clsProjectConfiguration& project = *m_projectConfiguration;
        // Taken before the loop below adds settings for custom fields the report lacks, so those
        // additions come after the copy.
        mudtQX = report.Copy();
        mvntQxNumber = report.Number;
        // Stored texts are shown whole, also beyond what the boxes let the user type.
        CodePageGuard::SetStoredText(txtTitle, UTIL::TrimBlanks(report.Title));
        UTIL::SelectOrAddListItem(project.PriorityString(report.Priority), *cmbPriority);
        UTIL::SelectOrAddListItem(Local::LocalStatusString(report.Status), *cmbStatus);
        txtOriginator->setText(UTIL::TrimBlanks(report.Originator));
        mdtmOrigDate = report.OrigDate;
        cmbInvestigator->setEditText(UTIL::TrimBlanks(report.Investigator));
        cmbResolver->setEditText(UTIL::TrimBlanks(report.Resolver));
        cmbVerifier->setEditText(UTIL::TrimBlanks(report.Verifier));
        // The order must match txtHours: 0 to 2 are the estimates and 3 to 5 the actual hours,
        // each for investigator, resolver and verifier. Act_RHours, for example, lands in box 4.
        const float hours[6] = {report.Est_IHours, report.Est_RHours, report.Est_VHours,
                                report.Act_IHours, report.Act_RHours, report.Act_VHours};
        for (int i = 0; i < 6; ++i)
            txtHours[size_t(i)]->setText(L::FormatHours(hours[i]));

        // The whole shown history, its closing line break included, is protected.
        m_details->SetText(report.Details + QStringLiteral("\r\n"));
        // Read back from the model after SetText, so that the added line break counts as history
        // and new text starts on a line of its own.
        mlngProtectedLength = m_details->Length();
        SetCaption(Local::ResolveLocString(5388, {QStringLiteral("$ProjectName"), project.Name,
                                                  QStringLiteral("$QxNumber"), QString::number(report.Number)}));

        for (const auto& definition : project.ActiveCustomFields) {
            if (!definition)
                continue;
            // find gives a pointer to the stored entry, null when the name is unknown. The entry
            // itself can also be a null pointer, so there are two ways to have no setting.
            auto* found = report.Fields.find(definition->Name);
            std::shared_ptr<clsCustomFieldSetting> setting = found ? *found : nullptr;
            // Both cases get a fresh setting with an empty value: a null entry is replaced in
            // place through the pointer found, an unknown name is added. Either way the report
            // then holds a setting for the active field.
            if (!setting) {
                setting = std::make_shared<clsCustomFieldSetting>();
                setting->Name = definition->Name;
                setting->DataType = definition->DataType;
                if (found)
                    *found = setting;
                else
                    report.Fields.Add(setting, definition->Name);
            }
            const QString& type = definition->FieldType;
            const qint16 slot = TextComboIndex(definition->Position);
            // The type picks the control: checkboxes go by their own CheckboxIndex, the others by
            // the slot their position gives. The text box and the combo box of a slot share one
            // index, and a type not named here goes to the combo box.
            if (type == u"Checkbox") {
                if (definition->CheckboxIndex < 0 || definition->CheckboxIndex >= L::CheckboxCount)
                    Raise(VbErr::SubscriptOutOfRange);
                chkField[size_t(definition->CheckboxIndex)]->setChecked(L::CheckboxTicked(setting->Value));
            } else if (type == u"Date") {
                CodePageGuard::SetStoredText(txtField[size_t(slot)], dateText(setting->Value));
            } else if (type == u"Text" || type == u"Number") {
                CodePageGuard::SetStoredText(txtField[size_t(slot)], setting->Value);
            } else {
                cmbField[size_t(slot)]->setEditText(setting->Value);
            }
        }
        // Must follow the loop, because defaults go only into controls that are still empty; run
        // earlier, they would be put in where a stored value belongs.
        CopyCustomFieldDefaultValuesToForm();

        // The window works on the report's own collections from now on.
        Fields = std::shared_ptr<Collection<std::shared_ptr<clsCustomFieldSetting>>>(udtQX, &report.Fields);
        Transactions = std::shared_ptr<Collection<std::shared_ptr<clsTransaction>>>(udtQX, &report.Transactions);
        m_details->mcolAttachments = std::shared_ptr<AttachmentList>(udtQX, &report.Attachments);
        m_details->mcolHyperlinks = std::shared_ptr<HyperlinkList>(udtQX, &report.Hyperlinks);
        // Needs the attachment and hyperlink lists bound just above; before that the details model
        // would still hold the previous ones.
        MarkAttachmentsAndHyperlinks();
        EnableToolbarButtons();
        ViewModeMenus();
    });
}

// Offers the configured defaults for text and combo fields that are enabled and empty. Checkboxes
// are left out, since an unticked box can't be told from one without a value.
void frmProblemReport::CopyCustomFieldDefaultValuesToForm()
{
    withErrorTag("frmProblemReport:CopyCustomFieldDefaultValueToForm ", [&] {
        // In these two modes no default is put in, so an empty field stays empty.
        if (mintTransaction == 9 || mintTransaction == 10)
            return;
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        // The control's Tag names its definition. InitCustomFieldProperties clears the Tag and
        // disables the control of each slot not in use, so the enabled test has to come before the
        // lookup.
        const auto fill = [&](QWidget* control, const QString& text, const std::function<void(const QString&)>& set) {
            if (!enabledByCode(control) || !text.isEmpty())
                return;
            const auto& definition = m_projectConfiguration->CustomFields.Item(control->property("Tag").toString());
            const QString value = definition ? definition->MakeDefaultValue() : QString();
            set(value);
            // Blue marks a value the user has not chosen. It is set after the text, because a text
            // change can run txtField_Change, which resets the colour. Typing, or opening a combo
            // box's list, takes the blue away again.
            if (!value.isEmpty())
                ReportFieldText::SetForeground(control, QColor(Qt::blue));
        };
        for (QLineEdit* text : txtField)
            fill(text, text->text(), [text](const QString& v) { CodePageGuard::SetStoredText(text, v); });
        for (ComboBox* combo : cmbField)
            fill(combo, combo->Text(), [combo](const QString& v) { combo->setEditText(v); });
    });
}

// Does nothing when the window was opened without a parent list.
void frmProblemReport::UpdateQxListItem(const clsProblemReport& udtQX)
{
    withErrorTag("frmProblemReport:UpdateQxListItem ", [&] {
        // The list keeps its own rows; the window only tells it what it shows.
        if (ParentForm)
            ParentForm->RewriteReportRow(udtQX);
    });
}

void frmProblemReport::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

// Mode flag and lock are set before show(), so the window never appears with an editable details
// box. The caption uses the same text resource as CopyQxToForm, but needs only the project's name
// and the number, not a loaded report.
void frmProblemReport::ShowInViewMode(const QString& projectName, qint32 number)
{
    ViewMenu();
    SetPanelText(QStringLiteral("mode"), QString::fromLatin1(ReportModes::ViewModeText));
    SetCaption(Local::ResolveLocString(5388, {QStringLiteral("$ProjectName"), projectName, QStringLiteral("$QxNumber"),
                                              QString::number(number)}));
    show();
}

// ---------------------------------------------------------------- modes

void frmProblemReport::applyMode(bool viewMode)
{
    // ReportModes decides what each mode shows; this method only applies it. It sets neither
    // mblnViewMode nor the box's lock, which its callers must see to.
    const ReportModes::ModeElements e = viewMode ? ReportModes::ViewModeElements() : ReportModes::EditModeElements();
    tlbView->setVisible(e.ViewToolbar);
    tlbEdit->setVisible(e.EditToolbar);
    // A menu off the menu bar takes its items' shortcuts with it, and its
    // access key: the two Edit menus share Alt+E, which the menu bar would
    // otherwise hand to the hidden one.
    const auto onBar = [](QMenu* menu, bool visible) {
        QAction* title = menu->menuAction();
        // Saved only the first time. Later the title may already have lost its ampersand, and
        // saving that text would lose the access key for good.
        if (!title->property("caption").isValid())
            title->setProperty("caption", title->text());
        const QString caption = title->property("caption").toString();
        // A caption "&Edit" becomes "Edit" while hidden, which frees Alt+E, and comes back from
        // the saved property when the menu is shown again.
        title->setText(visible ? caption : QString(caption).remove(u'&'));
        title->setVisible(visible);
        // With the widget context a shortcut fires only while the action's own widget has the
        // focus, so items of a hidden menu no longer answer keys pressed elsewhere in the window.
        for (QAction* item : menu->actions())
            item->setShortcutContext(visible ? Qt::WindowShortcut : Qt::WidgetShortcut);
    };
    onBar(menuNamed(QStringLiteral("mnuFile")), e.FileMenu);
    onBar(menuNamed(QStringLiteral("mnuEdit")), e.EditMenu);
    onBar(menuNamed(QStringLiteral("mnuEditProblem")), e.WorkflowMenu);
    // Only switches the items off; a mode with navigation leaves their state as it is.
    if (!e.Navigation)
        for (const char* item : {"mnuViewNext", "mnuViewPrevious", "mnuViewGoto"})
            itemNamed(QString::fromLatin1(item))->setEnabled(false);
}

// The flag matters as much as the lock: txtInfo_SelChange works out the lock again from
// mblnViewMode at each selection change, so a lock without the flag would be lifted when the caret
// moves.
void frmProblemReport::ViewMenu()
{
    tlbView->setVisible(true);
    mblnViewMode = true;
    txtInfo->setLocked(true);
}

// Switches to editing. The flag is cleared before the box is unlocked, so that a selection change
// from then on locks the box only inside the protected history.
void frmProblemReport::Enter_Data_Entry()
{
    withErrorTag("frmProblemReport:Enter_Data_Entry ", [&] {
        applyMode(false);
        mblnViewMode = false;
        txtInfo->setLocked(false);
        txtInfo->ForgetEdits();
        MarkAttachmentsAndHyperlinks();
        show();
    });
}

// Covers the fixed fields and the hours only. Custom fields get their enabled state from the
// layout plan in InitCustomFieldProperties, and the details box is not touched.
void frmProblemReport::Disable_Controls()
{
    for (QWidget* w : {static_cast<QWidget*>(txtTitle), static_cast<QWidget*>(cmbPriority),
                       static_cast<QWidget*>(cmbStatus), static_cast<QWidget*>(txtOriginator),
                       static_cast<QWidget*>(cmbInvestigator), static_cast<QWidget*>(cmbResolver),
                       static_cast<QWidget*>(cmbVerifier)})
        w->setEnabled(false);
    for (QLineEdit* box : txtHours)
        box->setEnabled(false);
}

// ---------------------------------------------------------------- the details box's size

void frmProblemReport::Maximize_txtInfo()
{
    // Only the normal state can be maximised, so a repeated call changes nothing.
    if (mintDetailsState != ReportModes::DetailsNormal)
        return;
    // The maximised box lies over the status bar.
    statusBar()->setVisible(false);
    // Makes the layout take in the hidden status bar now rather than at the next event, before the
    // height is read below.
    if (layout())
        layout()->activate();
    const double top = mlngMaximizedDetailsTop;
    // Top and height are reckoned in twips and converted to pixels here; left edge and width stay.
    // The height is kept at one pixel or more, should the window be too low for the box.
    txtInfo->setGeometry(txtInfo->x(), Twips::Y(this, top), txtInfo->width(),
                         std::max(1, Twips::Y(this, ReportModes::MaximizedHeight(ScaleHeight(), top))));
    mintDetailsState = ReportModes::DetailsMaximized;
    // Leaving the box is what restores its size, through txtInfo_LostFocus, so the box must hold
    // the focus while it is maximised.
    txtInfo->setFocus();
    // Both toolbars are updated, the hidden one too, so that the right button shows after a change
    // of mode.
    for (const auto button : {&frmProblemReport::tlbViewButton, &frmProblemReport::tlbEditButton}) {
        (this->*button)(QStringLiteral("Restore Details"))->setVisible(true);
        (this->*button)(QStringLiteral("Maximize Details"))->setVisible(false);
    }
}

// Also called each time the box loses the focus, mostly in the normal state, where the test below
// makes it do nothing.
void frmProblemReport::Minimize_txtInfo()
{
    if (mintDetailsState != ReportModes::DetailsMaximized)
        return;
    // Shown before the height is worked out, because the normal height leaves room for the status
    // bar, which the maximised one does not.
    statusBar()->setVisible(true);
    if (layout())
        layout()->activate();
    const double top = mlngDetailsTop;
    txtInfo->setGeometry(
        txtInfo->x(), Twips::Y(this, top), txtInfo->width(),
        std::max(1, Twips::Y(this, ReportModes::NormalHeight(ScaleHeight(), top, StatusBarHeight()))));
    mintDetailsState = ReportModes::DetailsNormal;
    for (const auto button : {&frmProblemReport::tlbViewButton, &frmProblemReport::tlbEditButton}) {
        (this->*button)(QStringLiteral("Restore Details"))->setVisible(false);
        (this->*button)(QStringLiteral("Maximize Details"))->setVisible(true);
    }
}
