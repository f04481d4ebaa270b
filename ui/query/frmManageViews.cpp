#include "ui/query/frmManageViews.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListBox.h"
#include "model/SharedSubs.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/View.h"
#include "model/query/clsView.h"
#include "ui/query/SavedListRules.h"
#include "ui/query/frmMakeView.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(const char* name)
{
    auto* b = new QPushButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmManageViews::frmManageViews(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmManageViews"));
    lstViews = new ListBox;
    lstViews->setObjectName(QStringLiteral("lstViews"));
    lstViews->setMinimumSize(360, 220);
    cmdEdit = button("cmdEdit");
    cmdDelete = button("cmdDelete");
    cmdUp = button("cmdUp");
    cmdDown = button("cmdDown");
    cmdSetStartupView = button("cmdSetStartupView");
    Command1 = button("Command1");
    cmdClose = button("cmdClose");
    cmdClose->setDefault(true);
    Label1 = new QLabel;
    txtStartupView = new QLineEdit;
    txtStartupView->setObjectName(QStringLiteral("txtStartupView"));
    txtStartupView->setEnabled(false);

    auto* buttons = new QVBoxLayout;
    buttons->addSpacing(12);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addSpacing(12);
    buttons->addWidget(cmdUp);
    buttons->addWidget(cmdDown);
    buttons->addSpacing(12);
    buttons->addWidget(cmdSetStartupView);
    buttons->addWidget(Command1);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(lstViews, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(txtStartupView, 2, 0);
    grid->addWidget(cmdClose, 2, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(lstViews, &ListBox::Click, this, &frmManageViews::lstViews_Click);
    connect(lstViews, &QListWidget::itemDoubleClicked, this, [this] {
        ErrorLog::EndOfChain("frmManageViews:lstViews_DblClick ", [&] { EditView(); });
    });
    connect(cmdEdit, &QPushButton::clicked, this, [this] {
        ErrorLog::EndOfChain("frmManageViews:cmdEdit_Click ", [&] { EditView(); });
    });
    connect(cmdDelete, &QPushButton::clicked, this, &frmManageViews::cmdDelete_Click);
    connect(cmdUp, &QPushButton::clicked, this, &frmManageViews::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmManageViews::cmdDown_Click);
    connect(cmdSetStartupView, &QPushButton::clicked, this, &frmManageViews::cmdSetStartupView_Click);
    connect(Command1, &QPushButton::clicked, this, &frmManageViews::Command1_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmManageViews::cmdClose_Click);
    Form_Load();
}

void frmManageViews::ShowManageViews(QWidget* over)
{
    frmManageViews dialog(over);
    UTIL::CenterFormOnForm(&dialog, over);
    dialog.exec();
}

void frmManageViews::Form_Load()
{
    ErrorLog::EndOfChain("frmManageViews:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(5000));
        cmdEdit->setText(Local::ResolveLocString(5001));
        cmdDelete->setText(Local::ResolveLocString(5002));
        cmdUp->setText(Local::ResolveLocString(5003));
        cmdDown->setText(Local::ResolveLocString(5004));
        cmdSetStartupView->setText(Local::ResolveLocString(5005));
        Command1->setText(Local::ResolveLocString(5006));
        Label1->setText(Local::ResolveLocString(5007));
        cmdClose->setText(Local::ResolveLocString(10602));

        const auto& saved = VIEW().gcolSavedViews;
        for (const auto& v : saved)
            lstViews->AddItem(v->Name);
        if (lstViews->ListCount() > 0)
            lstViews->setListIndex(0);
        cmdUp->setEnabled(false);
        cmdDown->setEnabled(lstViews->ListCount() > 1);
        cmdDelete->setEnabled(lstViews->ListCount() > 0);
        cmdEdit->setEnabled(lstViews->ListCount() > 0);
        cmdSetStartupView->setEnabled(lstViews->ListCount() > 0);
        const QString& startup = VIEW().gstrStartupViewName;
        setStartup(saved.Exists(startup) ? startup : QString());
        adjustSize();
    });
}

void frmManageViews::setStartup(const QString& name)
{
    m_startup = name;
    txtStartupView->setText(name.isEmpty() ? Local::ResolveLocString(4234) : name);
}

void frmManageViews::lstViews_Click()
{
    const qint32 i = lstViews->ListIndex();
    cmdUp->setEnabled(i > 0);
    cmdDown->setEnabled(i >= 0 && i + 1 != lstViews->ListCount());
}

void frmManageViews::EditView()
{
    withErrorTag("frmManageViews:EditView ", [&] {
        if (lstViews->ListIndex() < 0)
            return;
        const QString oldName = lstViews->Text();
        const auto view = VIEW().gcolSavedViews.Item(oldName);
        IProblemListWindow* list = FORMS().gfrmProblemList;
        if (!list || !list->ProjectConfiguration())
            Raise(VbErr::ObjectNotSet);
        QString message;
        if (!SharedSubs::ViewIsValid(*view, *list->ProjectConfiguration(), message)) {
            UserPrompt::current().msgBox(message, Vb::vbExclamation, Local::ResolveLocString(4613));
            return;
        }
        frmMakeView builder(this);
        builder.LoadView(view);
        builder.setWindowTitle(Local::ResolveLocString(4614));
        UTIL::CenterFormOnForm(&builder, this);
        builder.exec();
        if (builder.Tag == u"OK") {
            const QString newName = builder.txtViewName->text();
            if (newName != oldName) {
                UTIL::ReplaceListItem(oldName, newName, *lstViews);
                UTIL::SelectListItemExact(newName, *lstViews);
                if (m_startup == oldName)
                    setStartup(newName);
            }
        }
        lstViews->setFocus();
    });
}

void frmManageViews::cmdDelete_Click()
{
    ErrorLog::EndOfChain("frmManageViews:cmdDelete_Click ", [&] {
        const qint32 i = lstViews->ListIndex();
        if (i < 0)
            return;
        const QString name = lstViews->Text();
        QString queryNames;
        if (View::ViewIsUsedByQuery(name, queryNames) &&
            UserPrompt::current().msgBox(Local::ResolveLocString(5009, {QStringLiteral("$Queries"), queryNames}),
                                         Vb::vbYesNo | Vb::vbExclamation,
                                         Local::ResolveLocString(5008)) != Vb::vbYes)
            return;
        const QString file = SavedListRules::RemoveView(name);
        lstViews->RemoveItem(i);
        const qint32 count = lstViews->ListCount();
        if (count == 0) {
            for (QPushButton* b : {cmdUp, cmdDown, cmdDelete, cmdEdit, cmdSetStartupView})
                b->setEnabled(false);
        } else if (count == 1) {
            lstViews->setListIndex(0);
            cmdUp->setEnabled(false);
            cmdDown->setEnabled(false);
        } else if (i >= count - 1) {
            lstViews->setListIndex(count - 1);
            cmdDown->setEnabled(false);
        } else {
            lstViews->setListIndex(i);
        }
        if (m_startup == name)
            setStartup(QString());
        lstViews->setFocus();
        // Last, so a file that cannot be deleted leaves the list and the
        // saved views in step; one already gone is no failure.
        SavedListRules::DeleteSavedFile(file);
    });
}

void frmManageViews::move(int by)
{
    const qint32 i = lstViews->ListIndex();
    const qint32 to = i + by;
    if (i < 0 || to < 0 || to >= lstViews->ListCount())
        return;
    const QString text = lstViews->Text();
    lstViews->RemoveItem(i);
    lstViews->AddItem(text, to);
    lstViews->setListIndex(to);
    lstViews->setFocus();
}

void frmManageViews::cmdUp_Click()
{
    ErrorLog::EndOfChain("frmManageViews:cmdUp_Click ", [&] { move(-1); });
}

void frmManageViews::cmdDown_Click()
{
    ErrorLog::EndOfChain("frmManageViews:cmdDown_Click ", [&] { move(+1); });
}

void frmManageViews::cmdSetStartupView_Click()
{
    ErrorLog::EndOfChain("frmManageViews:cmdSetStartupView_Click ", [&] {
        if (lstViews->ListIndex() < 0)
            return;
        const QString name = lstViews->Text();
        setStartup(name);
        UTIL::MoveListItem(name, *lstViews, 0);
        lstViews->setListIndex(0);
        lstViews->setFocus();
    });
}

void frmManageViews::Command1_Click()
{
    setStartup(QString());
}

void frmManageViews::cmdClose_Click()
{
    ErrorLog::EndOfChain("frmManageViews:cmdClose_Click ", [&] {
        if (!m_startup.isEmpty())
            UTIL::MoveListItem(m_startup, *lstViews, 0);
        QStringList order;
        for (qint32 i = 0; i < lstViews->ListCount(); ++i)
            order << lstViews->List(i);
        SavedListRules::CloseViews(order, m_startup);
        done(QDialog::Accepted);
    });
}

void frmManageViews::reject()
{
    cmdClose_Click();
}
