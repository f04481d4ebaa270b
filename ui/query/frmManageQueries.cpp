#include "ui/query/frmManageQueries.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListBox.h"
#include "model/query/Query.h"
#include "model/query/clsQuery.h"
#include "ui/query/SavedListRules.h"
#include "ui/query/frmMakeQuery.h"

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

frmManageQueries::frmManageQueries(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmManageQueries"));
    lstQueries = new ListBox;
    lstQueries->setObjectName(QStringLiteral("lstQueries"));
    lstQueries->setMinimumSize(360, 220);
    cmdEdit = button("cmdEdit");
    cmdDelete = button("cmdDelete");
    cmdUp = button("cmdUp");
    cmdDown = button("cmdDown");
    cmdSetStartupQuery = button("cmdSetStartupQuery");
    cmdClearStartupQuery = button("cmdClearStartupQuery");
    Label1 = new QLabel;
    txtStartupQuery = new QLineEdit;
    txtStartupQuery->setObjectName(QStringLiteral("txtStartupQuery"));
    txtStartupQuery->setEnabled(false);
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
    buttons->addWidget(cmdSetStartupQuery);
    buttons->addWidget(cmdClearStartupQuery);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(lstQueries, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(txtStartupQuery, 2, 0);
    grid->addWidget(cmdClose, 2, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(lstQueries, &ListBox::Click, this, &frmManageQueries::lstQueries_Click);
    connect(lstQueries, &QListWidget::itemDoubleClicked, this, &frmManageQueries::lstQueries_DblClick);
    connect(cmdEdit, &QPushButton::clicked, this, &frmManageQueries::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmManageQueries::cmdDelete_Click);
    connect(cmdUp, &QPushButton::clicked, this, &frmManageQueries::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmManageQueries::cmdDown_Click);
    connect(cmdSetStartupQuery, &QPushButton::clicked, this, &frmManageQueries::cmdSetStartupQuery_Click);
    connect(cmdClearStartupQuery, &QPushButton::clicked, this, &frmManageQueries::cmdClearStartupQuery_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmManageQueries::cmdClose_Click);
    Form_Load();
}

void frmManageQueries::ShowManageQueries(QWidget* over)
{
    frmManageQueries dialog(over);
    UTIL::CenterFormOnForm(&dialog, over);
    dialog.exec();
}

void frmManageQueries::Form_Load()
{
    ErrorLog::EndOfChain("frmManageQueries:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(4800));
        cmdEdit->setText(Local::ResolveLocString(4801));
        cmdDelete->setText(Local::ResolveLocString(4802));
        cmdUp->setText(Local::ResolveLocString(4803));
        cmdDown->setText(Local::ResolveLocString(4804));
        cmdSetStartupQuery->setText(Local::ResolveLocString(4805));
        cmdClearStartupQuery->setText(Local::ResolveLocString(4806));
        Label1->setText(Local::ResolveLocString(4807));
        cmdClose->setText(Local::ResolveLocString(10602));

        const auto& saved = QRY().gcolSavedQueries;
        for (const auto& q : saved)
            lstQueries->AddItem(q->Name);
        if (lstQueries->ListCount() > 0)
            lstQueries->setListIndex(0);
        cmdUp->setEnabled(false);
        cmdDown->setEnabled(lstQueries->ListCount() >= 2);
        cmdDelete->setEnabled(lstQueries->ListCount() > 0);
        cmdEdit->setEnabled(lstQueries->ListCount() > 0);
        cmdSetStartupQuery->setEnabled(lstQueries->ListCount() > 0);
        // Only a saved query can be chosen here; the built-in one shows as none.
        const QString& startup = QRY().gstrStartupQueryName;
        setStartup(startup != Query::ListAllProblemsName && saved.Exists(startup) ? startup : QString());
        adjustSize();
    });
}

void frmManageQueries::setStartup(const QString& name)
{
    m_startup = name;
    txtStartupQuery->setText(name.isEmpty() ? Local::ResolveLocString(4234) : name);
}

void frmManageQueries::lstQueries_Click()
{
    const qint32 i = lstQueries->ListIndex();
    cmdUp->setEnabled(i > 0);
    cmdDown->setEnabled(i >= 0 && i + 1 != lstQueries->ListCount());
}

void frmManageQueries::lstQueries_DblClick()
{
    ErrorLog::EndOfChain("frmManageQueries:lstQueries_DblClick ", [&] { EditQuery(); });
}

void frmManageQueries::cmdEdit_Click()
{
    ErrorLog::EndOfChain("frmManageQueries:cmdEdit_Click ", [&] { EditQuery(); });
}

void frmManageQueries::EditQuery()
{
    withErrorTag("frmManageQueries:EditQuery ", [&] {
        const QString oldName = lstQueries->Text();
        if (lstQueries->ListIndex() < 0)
            return;
        const auto query = QRY().gcolSavedQueries.Item(oldName);
        frmMakeQuery builder(this);
        builder.Initialize();
        builder.LoadQuery(query);
        UTIL::CenterFormOnForm(&builder, this);
        builder.exec();
        if (builder.Tag == u"OK") {
            const QString newName = builder.txtQueryName->text();
            if (newName != oldName) {
                UTIL::ReplaceListItem(oldName, newName, *lstQueries);
                UTIL::SelectListItemExact(newName, *lstQueries);
                if (m_startup == oldName)
                    setStartup(newName);
            }
        }
        lstQueries->setFocus();
    });
}

void frmManageQueries::cmdDelete_Click()
{
    ErrorLog::EndOfChain("frmManageQueries:cmdDelete_Click ", [&] {
        const qint32 i = lstQueries->ListIndex();
        if (i < 0)
            return;
        const QString name = lstQueries->Text();
        const QString file = SavedListRules::RemoveQuery(name);
        lstQueries->RemoveItem(i);
        const qint32 count = lstQueries->ListCount();
        if (count == 0) {
            for (QPushButton* b : {cmdUp, cmdDown, cmdDelete, cmdEdit, cmdSetStartupQuery})
                b->setEnabled(false);
        } else if (count == 1) {
            lstQueries->setListIndex(0);
            cmdUp->setEnabled(false);
            cmdDown->setEnabled(false);
        } else if (i < count - 1) {
            lstQueries->setListIndex(i);
        } else {
            lstQueries->setListIndex(count - 1);
            cmdDown->setEnabled(false);
        }
        if (m_startup == name)
            setStartup(QString());
        lstQueries->setFocus();
        // Last, so a file that cannot be deleted leaves the list and the
        // saved queries in step.
        SavedListRules::DeleteSavedFile(file);
    });
}

void frmManageQueries::move(int by)
{
    const qint32 i = lstQueries->ListIndex();
    const qint32 to = i + by;
    if (i < 0 || to < 0 || to >= lstQueries->ListCount())
        return;
    const QString text = lstQueries->Text();
    lstQueries->RemoveItem(i);
    lstQueries->AddItem(text, to);
    lstQueries->setListIndex(to);
    lstQueries->setFocus();
}

void frmManageQueries::cmdUp_Click()
{
    ErrorLog::EndOfChain("frmManageQueries:cmdUp_Click ", [&] { move(-1); });
}

void frmManageQueries::cmdDown_Click()
{
    ErrorLog::EndOfChain("frmManageQueries:cmdDown_Click ", [&] { move(+1); });
}

void frmManageQueries::cmdSetStartupQuery_Click()
{
    ErrorLog::EndOfChain("frmManageQueries:cmdSetStartupQuery_Click ", [&] {
        if (lstQueries->ListIndex() < 0)
            return;
        const QString name = lstQueries->Text();
        setStartup(name);
        UTIL::MoveListItem(name, *lstQueries, 0);
        lstQueries->setListIndex(0);
        lstQueries->setFocus();
    });
}

void frmManageQueries::cmdClearStartupQuery_Click()
{
    setStartup(QString());
}

void frmManageQueries::cmdClose_Click()
{
    ErrorLog::EndOfChain("frmManageQueries:cmdClose_Click ", [&] {
        if (!m_startup.isEmpty())
            UTIL::MoveListItem(m_startup, *lstQueries, 0);
        QStringList order;
        for (qint32 i = 0; i < lstQueries->ListCount(); ++i)
            order << lstQueries->List(i);
        SavedListRules::CloseQueries(order, m_startup);
        done(QDialog::Accepted);
    });
}

void frmManageQueries::reject()
{
    cmdClose_Click();
}
