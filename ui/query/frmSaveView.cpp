#include "ui/query/frmSaveView.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/gui/FONTS.h"
#include "model/query/View.h"
#include "model/query/clsView.h"
#include "ui/query/NameFilter.h"
#include "ui/query/SavedListRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmSaveView::frmSaveView(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSaveView"));
    Label1 = new QLabel;
    txtViewName = new QLineEdit;
    txtViewName->setObjectName(QStringLiteral("txtViewName"));
    auto* validator = new NameValidator(txtViewName);
    connect(validator, &NameValidator::dropped, this, [] { QApplication::beep(); });
    txtViewName->setValidator(validator);
    Label1->setBuddy(txtViewName);
    chkStartupView = new QCheckBox;
    chkStartupView->setObjectName(QStringLiteral("chkStartupView"));
    Label2 = new QLabel;
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    cmdYes = new QPushButton;
    cmdYes->setObjectName(QStringLiteral("cmdYes"));
    cmdYes->setAutoDefault(false);
    cmdNo = new QPushButton;
    cmdNo->setObjectName(QStringLiteral("cmdNo"));
    cmdNo->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdYes);
    buttons->addSpacing(12);
    buttons->addWidget(cmdNo);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(txtViewName);
    layout->addSpacing(6);
    layout->addWidget(chkStartupView);
    layout->addSpacing(12);
    layout->addWidget(Label2);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    txtViewName->setMinimumWidth(280);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdYes, &QPushButton::clicked, this, &frmSaveView::cmdYes_Click);
    connect(cmdNo, &QPushButton::clicked, this, &frmSaveView::cmdNo_Click);
    Form_Load();
}

void frmSaveView::Form_Load()
{
    ErrorLog::EndOfChain("frmSaveView:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(6000));
        Label1->setText(Local::ResolveLocString(4601));
        chkStartupView->setText(Local::ResolveLocString(6001));
        Label2->setText(Local::ResolveLocString(6002));
        cmdYes->setText(Local::ResolveLocString(5903));
        cmdNo->setText(Local::ResolveLocString(2106));
        adjustSize();
    });
}

void frmSaveView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    txtViewName->selectAll();
    txtViewName->setFocus();
}

void frmSaveView::reject()
{
    cmdNo_Click();
}

void frmSaveView::cmdNo_Click()
{
    done(QDialog::Rejected);
}

void frmSaveView::cmdYes_Click()
{
    ErrorLog::EndOfChain("frmSaveView:cmdYes_Click ", [&] {
        const QString name = UTIL::TrimBlanks(txtViewName->text());
        UserPrompt& prompt = UserPrompt::current();
        const QString title = Local::ResolveLocString(6004);
        if (VIEW().gcolSavedViews.Count() >= MaxSavedViews) {
            prompt.msgBox(Local::ResolveLocString(6003, {QStringLiteral("$MaxNum"), QString::number(MaxSavedViews)}),
                          Vb::vbExclamation, title);
            done(QDialog::Rejected);
            return;
        }
        if (name.isEmpty()) {
            prompt.msgBox(Local::ResolveLocString(6006), Vb::vbExclamation, title);
            txtViewName->setFocus();
            return;
        }
        if (View::ViewExists(name)) {
            prompt.msgBox(Local::ResolveLocString(6005), Vb::vbExclamation, title);
            txtViewName->setFocus();
            return;
        }
        NewView->Name = name;
        if (chkStartupView->isChecked()) {
            VIEW().gstrStartupViewName = name;
            VIEW().gobjStartupView = NewView;
            SavedListRules::StartupViewChosen(name);
        }
        View::AddToViewList(NewView);
        done(QDialog::Accepted);
    });
}
