#include "ui/query/frmSaveQuery.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/gui/FONTS.h"
#include "model/query/Query.h"
#include "ui/query/NameFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmSaveQuery::frmSaveQuery(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSaveQuery"));
    Label1 = new QLabel;
    txtQueryName = new QLineEdit;
    txtQueryName->setObjectName(QStringLiteral("txtQueryName"));
    auto* validator = new NameValidator(txtQueryName);
    connect(validator, &NameValidator::dropped, this, [] { QApplication::beep(); });
    txtQueryName->setValidator(validator);
    Label1->setBuddy(txtQueryName);
    chkStartupQuery = new QCheckBox;
    chkStartupQuery->setObjectName(QStringLiteral("chkStartupQuery"));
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
    layout->addWidget(txtQueryName);
    layout->addSpacing(6);
    layout->addWidget(chkStartupQuery);
    layout->addSpacing(12);
    layout->addWidget(Label2);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    txtQueryName->setMinimumWidth(280);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdYes, &QPushButton::clicked, this, &frmSaveQuery::cmdYes_Click);
    connect(cmdNo, &QPushButton::clicked, this, &frmSaveQuery::cmdNo_Click);
    Form_Load();
}

void frmSaveQuery::Form_Load()
{
    ErrorLog::EndOfChain("frmSaveQuery:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(5900));
        Label1->setText(Local::ResolveLocString(4501));
        chkStartupQuery->setText(Local::ResolveLocString(5901));
        Label2->setText(Local::ResolveLocString(5902));
        cmdYes->setText(Local::ResolveLocString(5903));
        cmdNo->setText(Local::ResolveLocString(2106));
        adjustSize();
    });
}

void frmSaveQuery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    txtQueryName->selectAll();
    txtQueryName->setFocus();
}

void frmSaveQuery::reject()
{
    cmdNo_Click();
}

void frmSaveQuery::cmdNo_Click()
{
    done(QDialog::Rejected);
}

void frmSaveQuery::cmdYes_Click()
{
    ErrorLog::EndOfChain("frmSaveQuery:cmdYes_Click ", [&] {
        const QString name = UTIL::TrimBlanks(txtQueryName->text());
        UserPrompt& prompt = UserPrompt::current();
        const QString title = Local::ResolveLocString(5905);
        if (QRY().gcolSavedQueries.Count() >= MaxSavedQueries) {
            prompt.msgBox(Local::ResolveLocString(5904, {QStringLiteral("$MaxNum"), QString::number(MaxSavedQueries)}),
                          Vb::vbExclamation, title);
            done(QDialog::Rejected);
            return;
        }
        if (name.isEmpty()) {
            prompt.msgBox(Local::ResolveLocString(5906), Vb::vbExclamation, title);
            txtQueryName->setFocus();
            return;
        }
        if (Query::QueryExists(name)) {
            prompt.msgBox(Local::ResolveLocString(4524), Vb::vbExclamation, title);
            txtQueryName->setFocus();
            return;
        }
        NewQuery->Name = name;
        if (chkStartupQuery->isChecked()) {
            QRY().gstrStartupQueryName = name;
            QRY().gobjStartupQuery = NewQuery;
        }
        Query::AddToQueryList(NewQuery);
        done(QDialog::Accepted);
    });
}
