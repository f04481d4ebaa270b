// The report window's toolbars and menus: their pictures and texts, which
// command each button and item leads to, and which workflow commands the
// shown status allows.
#include "ui/report/frmProblemReport.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "model/config/clsProjectConfiguration.h"
#include "core/gui/frmIconHolder.h"
#include "ui/report/rules/ReportModes.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

namespace {

using Run = void (frmProblemReport::*)();

// A button key or menu item and the command it runs. A menu item that
// stands for a toolbar button names that button's handler in the sources of
// its errors.
struct Command {
    // Matched exactly, case included, against the object name of a button or menu item, so
    // renaming an action means changing its entry here too.
    const char* Name;
    Run Command;
    // Left null by most entries; connectCommands then builds the tag from the item's name, so
    // mnuDelete reports as "frmProblemReport:mnuDelete_Click ".
    const char* Tag = nullptr;
};

// Shared by tlbView_ButtonClick and the mnuViewNext and mnuViewPrevious entries, so an error there
// carries the same source whether it came from the button or the menu.
constexpr const char* ViewToolbarTag = "frmProblemReport:tlbView_ButtonClick ";

// Serves twice: connectCommands walks it to connect the buttons, and tlbView_ButtonClick searches
// it again at each click. A new button needs an entry here before a click on it does anything.
const Command ViewToolbar[] = {
    {"Assign", &frmProblemReport::ButtonAssign},
    {"Postpone", &frmProblemReport::ButtonPostpone},
    {"Investigate", &frmProblemReport::ButtonInvesitgate},
    {"Resolve", &frmProblemReport::ButtonResolve},
    {"Verify", &frmProblemReport::ButtonVerify},
    {"Fail", &frmProblemReport::ButtonFail},
    {"Close", &frmProblemReport::ButtonClose},
    {"Append", &frmProblemReport::ButtonAppend},
    {"Modify", &frmProblemReport::ButtonModify},
    {"Print", &frmProblemReport::ButtonPrint},
    {"Next", &frmProblemReport::ButtonNext},
    {"Previous", &frmProblemReport::ButtonPrevious},
    {"Goto", &frmProblemReport::ButtonGoto},
    {"Maximize Details", &frmProblemReport::Maximize_txtInfo},
    {"Restore Details", &frmProblemReport::Minimize_txtInfo},
};

// Attach and Insert Hyperlink lead to the same methods as their menu items, but a click on the
// button reports errors under the tlbEdit_ButtonClick tag.
const Command EditToolbar[] = {
    {"Cut", &frmProblemReport::CutText},
    {"Copy", &frmProblemReport::CopyText},
    {"Paste", &frmProblemReport::PasteText},
    {"Attach", &frmProblemReport::mnuEditAttach_Click},
    {"Insert Hyperlink", &frmProblemReport::mnuEditInsertHyperlink_Click},
    {"Maximize Details", &frmProblemReport::Maximize_txtInfo},
    {"Restore Details", &frmProblemReport::Minimize_txtInfo},
};

// The workflow items, mnuEditAssign to mnuEditModify, call the toolbar's methods directly. They
// bypass tlbView_ButtonClick and, having no tag of their own, report errors under the item's name.
const Command MenuItems[] = {
    {"mnuFilePrinterSetup", &frmProblemReport::mnuFilePrinterSetup_Click},
    {"mnuFilePrintProblem", &frmProblemReport::mnuFilePrintProblem_Click},
    {"mnuCopy", &frmProblemReport::mnuCopy_Click},
    {"mnuCut", &frmProblemReport::mnuCut_Click},
    {"mnuPaste", &frmProblemReport::mnuPaste_Click},
    {"mnuDelete", &frmProblemReport::mnuDelete_Click},
    {"mnuEditSelectAll", &frmProblemReport::mnuEditSelectAll_Click},
    {"mnuEditAttach", &frmProblemReport::mnuEditAttach_Click},
    {"mnuEditInsertHyperlink", &frmProblemReport::mnuEditInsertHyperlink_Click},
    {"mnuEditEditHyperlink", &frmProblemReport::mnuEditEditHyperlink_Click},
    {"mnuEditAssign", &frmProblemReport::ButtonAssign},
    {"mnuEditPostpone", &frmProblemReport::ButtonPostpone},
    {"mnuEditInvestigate", &frmProblemReport::ButtonInvesitgate},
    {"mnuEditResolve", &frmProblemReport::ButtonResolve},
    {"mnuEditVerify", &frmProblemReport::ButtonVerify},
    {"mnuEditFail", &frmProblemReport::ButtonFail},
    {"mnuEditClose", &frmProblemReport::ButtonClose},
    {"mnuEditAppend", &frmProblemReport::ButtonAppend},
    {"mnuEditModify", &frmProblemReport::ButtonModify},
    {"mnuViewNext", &frmProblemReport::mnuViewNext_Click, ViewToolbarTag},
    {"mnuViewPrevious", &frmProblemReport::mnuViewPrevious_Click, ViewToolbarTag},
    {"mnuViewGoto", &frmProblemReport::mnuViewGoto_Click},
    {"mnuEditMinMax", &frmProblemReport::mnuEditMinMax_Click},
};

// Linear search that returns the first entry whose name matches. The array size is deduced, so a
// table can grow without a count to keep in step.
template <size_t N>
Run commandOf(const Command (&table)[N], const QString& name)
{
    for (const Command& c : table)
        if (name == QLatin1String(c.Name))
            return c.Command;
    // An unknown key gives null, which callers must test before calling through the pointer.
    return nullptr;
}

// Pictures of the buttons by key (the image holder's numbers).
struct Picture {
    const char* Key;
    int Image;
};
// Each key must name an existing view button, because applyCommandTexts uses the button it finds
// without a null test. The two Details pictures, 28 and 29, are the same ones the edit toolbar
// uses.
constexpr Picture ViewPictures[] = {
    {"Assign", 6},  {"Postpone", 7},  {"Investigate", 8}, {"Resolve", 9},           {"Verify", 10},
    {"Fail", 11},   {"Close", 12},    {"Append", 13},     {"Modify", 14},           {"Print", 4},
    {"Next", 26},   {"Previous", 27}, {"Goto", 15},       {"Maximize Details", 28}, {"Restore Details", 29},
};
constexpr Picture EditPictures[] = {
    {"Cut", 22},    {"Copy", 23}, {"Paste", 24}, {"Attach", 25}, {"Insert Hyperlink", 30}, {"Maximize Details", 28},
    {"Restore Details", 29},
};

struct Text {
    const char* Name;
    // Number of a localized string. The text may hold an "&" access key, which menu captions keep
    // and tips drop.
    qint32 Number;
};
constexpr Text ViewTips[] = {
    {"Assign", 3529}, {"Postpone", 3530}, {"Investigate", 3531}, {"Resolve", 3532},          {"Verify", 3533},
    {"Fail", 3534},   {"Close", 3536},    {"Goto", 5384},        {"Append", 3614},           {"Modify", 3535},
    {"Print", 5596},  {"Next", 5597},     {"Previous", 5598},    {"Maximize Details", 5527}, {"Restore Details", 5526},
};
constexpr Text EditTips[] = {
    {"Copy", 5599}, {"Cut", 5600}, {"Paste", 5601}, {"Attach", 5581}, {"Maximize Details", 5527}, {"Restore Details", 5526},
};
// Items not listed here keep the text they already have. 5581 also serves as the Attach button's
// tip.
constexpr Text MenuCaptions[] = {
    {"mnuEditAttach", 5581}, {"mnuCopy", 5579},  {"mnuCut", 5578},
    {"mnuEditSelectAll", 5580}, {"mnuPaste", 5582}, {"mnuDelete", 5312},
};

} // namespace

// Call once per window: a second call would connect everything again, and each click would then
// run its command twice.
void frmProblemReport::connectCommands()
{
    for (const Command& c : ViewToolbar) {
        QAction* button = tlbViewButton(QString::fromLatin1(c.Name));
        // The key is copied into the lambda, and the click goes through the router, which looks
        // the command up by that key and adds the error tag.
        connect(button, &QAction::triggered, this, [this, key = button->objectName()] { tlbView_ButtonClick(key); });
    }
    for (const Command& c : EditToolbar) {
        QAction* button = tlbEditButton(QString::fromLatin1(c.Name));
        connect(button, &QAction::triggered, this, [this, key = button->objectName()] { tlbEdit_ButtonClick(key); });
    }
    // Menu items need no lookup at click time: the lambda holds the method pointer itself.
    for (const Command& c : MenuItems) {
        QAction* item = itemNamed(QString::fromLatin1(c.Name));
        const QByteArray tag = c.Tag ? QByteArray(c.Tag) : "frmProblemReport:" + QByteArray(c.Name) + "_Click ";
        // The tag is captured by value, so the bytes constData points to stay alive for as long as
        // the connection does.
        connect(item, &QAction::triggered, this, [this, tag, run = c.Command] {
            ErrorLog::EndOfChain(tag.constData(), [&] { (this->*run)(); }, Local::ResolveLocString(8000));
        });
    }
    // The min/max caption depends on the current state of the details, so it is refreshed each
    // time the menu is about to open.
    connect(menuNamed(QStringLiteral("mnuView")), &QMenu::aboutToShow, this, [this] { mnuView_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdSaveButton, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
}

// Looks up each button and item by name, so the toolbars and menus must already be built. It also
// puts the Maximize and Restore buttons and the two insert buttons into their starting state.
void frmProblemReport::applyCommandTexts()
{
    for (const Picture& p : ViewPictures)
        tlbViewButton(QString::fromLatin1(p.Key))->setIcon(frmIconHolder::Image(p.Image));
    for (const Picture& p : EditPictures)
        tlbEditButton(QString::fromLatin1(p.Key))->setIcon(frmIconHolder::Image(p.Image));
    // A tip shows no access key: the texts are shared with the menus.
    const auto tip = [](qint32 number) { return Local::ResolveLocString(number).remove(u'&'); };
    // Has to come before the loop below, which copies each button's tip into its text.
    for (const Text& t : ViewTips)
        tlbViewButton(QString::fromLatin1(t.Name))->setToolTip(tip(t.Number));
    for (QToolBar* bar : {tlbView, tlbEdit})
        for (QAction* button : bar->actions())
            button->setText(button->toolTip());
    // Only one of the pair shows at a time, starting with Maximize. mintDetailsState is not
    // consulted, so this fits a window whose details are not maximized.
    tlbViewButton(QStringLiteral("Restore Details"))->setVisible(false);
    tlbViewButton(QStringLiteral("Maximize Details"))->setVisible(true);
    cmdSaveButton->setText(Local::ResolveLocString(9210));
    cmdCancel->setText(Local::ResolveLocString(9300));
    for (const Text& t : EditTips)
        tlbEditButton(QString::fromLatin1(t.Name))->setToolTip(tip(t.Number));
    tlbEditButton(QStringLiteral("Restore Details"))->setVisible(false);
    tlbEditButton(QStringLiteral("Maximize Details"))->setVisible(true);
    // The details box enables these while it has the focus.
    tlbEditButton(QStringLiteral("Attach"))->setEnabled(false);
    tlbEditButton(QStringLiteral("Insert Hyperlink"))->setEnabled(false);
    // The "&" stays in here, since Qt turns it into the item's access key.
    for (const Text& t : MenuCaptions)
        itemNamed(QString::fromLatin1(t.Name))->setText(Local::ResolveLocString(t.Number));
}

// ---------------------------------------------------------------- the status rule

void frmProblemReport::EnableToolbarButtons()
{
    ErrorLog::EndOfChain(
        "frmProblemReport:EnableToolbarButtons ",
        [&] {
            // The rule depends on the status shown in the box, the project's AllowWork and whether
            // the client is offline. Without a project configuration, AllowWork counts as 0.
            const ReportModes::WorkflowStates states = ReportModes::StatusRule(
                cmbStatus->Text(), m_projectConfiguration ? m_projectConfiguration->AllowWork : qint16(0),
                RunState().gstrConnectionState == ConnectionStates::Offline);
            // The workflow's number picks both the button's key and its entry in states, so the
            // enum, the keys and the rule's result must keep one order.
            for (int i = 0; i < ReportModes::WorkflowCount; ++i) {
                const QString key = QString::fromLatin1(ReportModes::WorkflowKey(ReportModes::Workflow(i)));
                tlbViewButton(key)->setEnabled(states[size_t(i)]);
            }
        },
        Local::ResolveLocString(8000));
}

// Menu counterpart of EnableToolbarButtons. Both must pass StatusRule the same inputs, or a
// command could be enabled in the menu and disabled on the toolbar.
void frmProblemReport::ViewModeMenus()
{
    ErrorLog::EndOfChain(
        "frmProblemReport:ViewModeMenus ",
        [&] {
            const ReportModes::WorkflowStates states = ReportModes::StatusRule(
                cmbStatus->Text(), m_projectConfiguration ? m_projectConfiguration->AllowWork : qint16(0),
                RunState().gstrConnectionState == ConnectionStates::Offline);
            // Same indexing as for the toolbar, but WorkflowItem gives the menu item's name
            // instead of the button's key.
            for (int i = 0; i < ReportModes::WorkflowCount; ++i) {
                const QString item = QString::fromLatin1(ReportModes::WorkflowItem(ReportModes::Workflow(i)));
                itemNamed(item)->setEnabled(states[size_t(i)]);
            }
        },
        Local::ResolveLocString(8000));
}

// ---------------------------------------------------------------- routing

void frmProblemReport::tlbView_ButtonClick(const QString& key)
{
    ErrorLog::EndOfChain(
        ViewToolbarTag,
        [&] {
            // A key missing from the table does nothing and raises no error.
            if (const Run run = commandOf(ViewToolbar, key))
                (this->*run)();
        },
        Local::ResolveLocString(8000));
}

// Works like tlbView_ButtonClick, with its own table and tag. Both toolbars have Maximize Details
// and Restore Details keys, and these lead to the same methods.
void frmProblemReport::tlbEdit_ButtonClick(const QString& key)
{
    ErrorLog::EndOfChain(
        "frmProblemReport:tlbEdit_ButtonClick ",
        [&] {
            if (const Run run = commandOf(EditToolbar, key))
                (this->*run)();
        },
        Local::ResolveLocString(8000));
}

void frmProblemReport::mnuView_Click()
{
    // Reads the same state that mnuEditMinMax_Click tests, so the caption is settled just before
    // the user can choose the item.
    itemNamed(QStringLiteral("mnuEditMinMax"))->setText(Local::ResolveLocString(ReportModes::MinMaxCaption(mintDetailsState)));
}

void frmProblemReport::mnuEditMinMax_Click()
{
    // Any state other than DetailsMaximized leads to maximizing.
    if (mintDetailsState == ReportModes::DetailsMaximized)
        Minimize_txtInfo();
    else
        Maximize_txtInfo();
}
