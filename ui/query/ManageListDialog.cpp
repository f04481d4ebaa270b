/*
 * Runs a dialog over an ordered list of saved names, one of which may be the startup entry. The
 * constructor builds and connects the widgets; Form_Load must follow to fill in texts, names and
 * button states. Moves and the startup choice stay in the list box and m_startup until
 * cmdClose_Click hands both to CloseSaved, while a deletion goes to RemoveSaved at once. Most
 * handlers run inside ErrorLog::EndOfChain under a tag made from the object names.
 */
#include "ui/query/ManageListDialog.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/gui/FONTS.h"
#include "core/gui/ListBox.h"
#include "ui/query/rules/SavedListRules.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Auto-default is off so that a focused button does not take over the Enter key; the constructor
// makes cmdClose the default instead.
QPushButton* button(const char* name)
{
    auto* b = new QPushButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The window flags ask for a title bar without a close button. The names passed in become object
// names, which Tag later puts into the error tags.
ManageListDialog::ManageListDialog(QWidget* parent, const Names& names, qint32 firstText)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_list(new ListBox)
    , m_setStartup(button(names.setStartup))
    , m_clearStartup(button(names.clearStartup))
    , m_startupBox(new QLineEdit)
    , m_firstText(firstText)
{
    setObjectName(QString::fromLatin1(names.form));
    m_list->setObjectName(QString::fromLatin1(names.list));
    m_list->setMinimumSize(360, 220);
    cmdEdit = button("cmdEdit");
    cmdDelete = button("cmdDelete");
    cmdUp = button("cmdUp");
    cmdDown = button("cmdDown");
    Label1 = new QLabel;
    m_startupBox->setObjectName(QString::fromLatin1(names.startupBox));
    // Only displays the startup name; it changes through setStartup.
    m_startupBox->setEnabled(false);
    cmdClose = button("cmdClose");
    cmdClose->setDefault(true);

    auto* buttons = new QVBoxLayout;
    buttons->addSpacing(12);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addSpacing(12);
    buttons->addWidget(cmdUp);
    buttons->addWidget(cmdDown);
    buttons->addSpacing(12);
    buttons->addWidget(m_setStartup);
    buttons->addWidget(m_clearStartup);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(m_list, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(m_startupBox, 2, 0);
    grid->addWidget(cmdClose, 2, 1);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_list, &ListBox::Click, this, &ManageListDialog::ListClick);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        ErrorLog::EndOfChain(Tag(m_list->objectName() + QStringLiteral("_DblClick")).constData(), [&] { Edit(); });
    });
    connect(cmdEdit, &QPushButton::clicked, this, &ManageListDialog::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &ManageListDialog::cmdDelete_Click);
    connect(cmdUp, &QPushButton::clicked, this, &ManageListDialog::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &ManageListDialog::cmdDown_Click);
    connect(m_setStartup, &QPushButton::clicked, this, &ManageListDialog::SetStartupClick);
    connect(m_clearStartup, &QPushButton::clicked, this, &ManageListDialog::ClearStartupClick);
    connect(cmdClose, &QPushButton::clicked, this, &ManageListDialog::cmdClose_Click);
}

// The error tag of one of the dialog's handlers: "frmManageQueries:cmdUp_Click ".
QByteArray ManageListDialog::Tag(const QString& handler) const
{
    // The callers use constData() on the returned temporary, which lives until the EndOfChain call
    // it is passed to has finished.
    return (objectName() + u':' + handler + u' ').toLatin1();
}

void ManageListDialog::Form_Load()
{
    ErrorLog::EndOfChain(Tag(QStringLiteral("Form_Load")).constData(), [&] {
        FONTS::SetFonts(this);
        // The dialog's own texts are numbered consecutively from m_firstText: offset 0 is the
        // title, 1 to 6 the buttons and 7 the label.
        const auto text = [this](qint32 offset) { return Local::ResolveLocString(m_firstText + offset); };
        setWindowTitle(text(0));
        cmdEdit->setText(text(1));
        cmdDelete->setText(text(2));
        cmdUp->setText(text(3));
        cmdDown->setText(text(4));
        m_setStartup->setText(text(5));
        m_clearStartup->setText(text(6));
        Label1->setText(text(7));
        cmdClose->setText(Local::ResolveLocString(10602));

        for (const QString& name : SavedNames())
            m_list->AddItem(name);
        const qint32 count = m_list->ListCount();
        if (count > 0)
            m_list->setListIndex(0);
        // The first entry is selected, so it cannot move up, and it can move down only when there
        // is a second one.
        cmdUp->setEnabled(false);
        cmdDown->setEnabled(count > 1);
        cmdDelete->setEnabled(count > 0);
        cmdEdit->setEnabled(count > 0);
        m_setStartup->setEnabled(count > 0);
        setStartup(SavedStartup());
        adjustSize();
    });
}

// m_startup holds the real name, empty for none, while the box then shows a localized text. Code
// that needs the name must read m_startup, not the box.
void ManageListDialog::setStartup(const QString& name)
{
    m_startup = name;
    m_startupBox->setText(name.isEmpty() ? Local::ResolveLocString(4234) : name);
}

void ManageListDialog::ListClick()
{
    const qint32 i = m_list->ListIndex();
    cmdUp->setEnabled(i > 0);
    // With three entries, index 2 turns Down off because 2 + 1 equals the count. With no selection
    // the index is negative and both buttons are off.
    cmdDown->setEnabled(i >= 0 && i + 1 != m_list->ListCount());
}

void ManageListDialog::cmdEdit_Click()
{
    ErrorLog::EndOfChain(Tag(QStringLiteral("cmdEdit_Click")).constData(), [&] { Edit(); });
}

void ManageListDialog::Renamed(const QString& oldName, const QString& newName)
{
    if (newName == oldName)
        return;
    UTIL::ReplaceListItem(oldName, newName, *m_list);
    UTIL::SelectListItemExact(newName, *m_list);
    // The startup choice follows the rename; otherwise closing would hand CloseSaved a name no
    // longer in the list.
    if (m_startup == oldName)
        setStartup(newName);
}

// Agrees to every deletion; an answer of false makes cmdDelete_Click stop before anything is
// changed.
bool ManageListDialog::ConfirmDelete(const QString&)
{
    return true;
}

void ManageListDialog::cmdDelete_Click()
{
    ErrorLog::EndOfChain(Tag(QStringLiteral("cmdDelete_Click")).constData(), [&] {
        const qint32 i = m_list->ListIndex();
        if (i < 0)
            return;
        // Read before the row is removed, since the name is still needed for RemoveSaved and the
        // startup check.
        const QString name = m_list->Text();
        if (!ConfirmDelete(name))
            return;
        const QString file = RemoveSaved(name);
        m_list->RemoveItem(i);
        const qint32 count = m_list->ListCount();
        if (count == 0) {
            // Without entries nothing can be edited, moved or made the startup; Close and Clear
            // Startup stay usable.
            for (QPushButton* b : {cmdUp, cmdDown, cmdDelete, cmdEdit, m_setStartup})
                b->setEnabled(false);
        } else if (count == 1) {
            m_list->setListIndex(0);
            cmdUp->setEnabled(false);
            cmdDown->setEnabled(false);
        } else if (i < count - 1) {
            // The entry after the deleted one has moved into its place: deleting index 1 of four
            // leaves three, and index 1 is selected again. Deleting index 3 takes the branch below
            // and selects index 2, now the last.
            m_list->setListIndex(i);
        } else {
            m_list->setListIndex(count - 1);
            cmdDown->setEnabled(false);
        }
        // A deleted entry cannot remain the startup.
        if (m_startup == name)
            setStartup(QString());
        m_list->setFocus();
        // Last, so a file that cannot be deleted leaves the list and the
        // saved list in step.
        SavedListRules::DeleteSavedFile(file);
    });
}

// Takes -1 for up and +1 for down, then returns the focus from the button to the list.
void ManageListDialog::move(int by)
{
    UTIL::MoveSelectedListItem(*m_list, by);
    m_list->setFocus();
}

void ManageListDialog::cmdUp_Click()
{
    ErrorLog::EndOfChain(Tag(QStringLiteral("cmdUp_Click")).constData(), [&] { move(-1); });
}

void ManageListDialog::cmdDown_Click()
{
    ErrorLog::EndOfChain(Tag(QStringLiteral("cmdDown_Click")).constData(), [&] { move(+1); });
}

void ManageListDialog::SetStartupClick()
{
    ErrorLog::EndOfChain(Tag(m_setStartup->objectName() + QStringLiteral("_Click")).constData(), [&] {
        if (m_list->ListIndex() < 0)
            return;
        const QString name = m_list->Text();
        setStartup(name);
        // The startup entry also goes to the top of the list, and the selection follows it there.
        UTIL::MoveListItem(name, *m_list, 0);
        m_list->setListIndex(0);
        m_list->setFocus();
    });
}

// Only the choice is cleared; the entry keeps its position.
void ManageListDialog::ClearStartupClick()
{
    setStartup(QString());
}

void ManageListDialog::cmdClose_Click()
{
    ErrorLog::EndOfChain(Tag(QStringLiteral("cmdClose_Click")).constData(), [&] {
        // The startup entry may have been moved down since it was chosen, so it is put first again
        // before the order is read.
        if (!m_startup.isEmpty())
            UTIL::MoveListItem(m_startup, *m_list, 0);
        QStringList order;
        for (qint32 i = 0; i < m_list->ListCount(); ++i)
            order << m_list->List(i);
        // Comes before done, so an error raised while saving leaves the dialog open.
        CloseSaved(order, m_startup);
        done(QDialog::Accepted);
    });
}

// Escape ends in reject, so it saves and closes just like the Close button; the dialog has no way
// to discard changes.
void ManageListDialog::reject()
{
    cmdClose_Click();
}
