/*
 * Asks for a name and a start-up choice, then hands both to the derived dialog, which owns the
 * saved list. The constructor builds the widgets and ends with Form_Load, which needs only the
 * stored text numbers. Yes runs the checks in a fixed order through the virtual functions; Save
 * comes last, so a refused name never reaches the list. No and Esc share one exit.
 */
#include "ui/query/SaveToListDialog.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/gui/FONTS.h"
#include "ui/query/rules/NameFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SaveToListDialog::SaveToListDialog(QWidget* parent, const Names& names, const Texts& texts)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_nameBox(new QLineEdit)
    , m_startupBox(new QCheckBox)
    , m_texts(texts)
{
    // Set before Form_Load runs, because Tag builds the error tags from the object name.
    setObjectName(QString::fromLatin1(names.form));
    Label1 = new QLabel;
    m_nameBox->setObjectName(QString::fromLatin1(names.nameBox));
    auto* validator = new NameValidator(m_nameBox);
    connect(validator, &NameValidator::dropped, this, [] { QApplication::beep(); });
    m_nameBox->setValidator(validator);
    Label1->setBuddy(m_nameBox);
    m_startupBox->setObjectName(QString::fromLatin1(names.startupBox));
    Label2 = new QLabel;
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    cmdYes = new QPushButton;
    cmdYes->setObjectName(QStringLiteral("cmdYes"));
    // Without this, Yes would become the default button on taking the focus, and Enter would save
    // instead of leaving No.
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
    layout->addWidget(m_nameBox);
    layout->addSpacing(6);
    layout->addWidget(m_startupBox);
    layout->addSpacing(12);
    layout->addWidget(Label2);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    m_nameBox->setMinimumWidth(280);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdYes, &QPushButton::clicked, this, &SaveToListDialog::cmdYes_Click);
    connect(cmdNo, &QPushButton::clicked, this, &SaveToListDialog::cmdNo_Click);
    Form_Load();
}

// The error tag of one of the dialog's handlers: "frmSaveQuery:cmdYes_Click ".
QByteArray SaveToListDialog::Tag(const char* handler) const
{
    return objectName().toLatin1() + ':' + handler + ' ';
}

void SaveToListDialog::Form_Load()
{
    // The temporary byte array from Tag lives until the whole call ends, so the pointer stays
    // valid while the lambda runs.
    ErrorLog::EndOfChain(Tag("Form_Load").constData(), [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(m_texts.caption));
        Label1->setText(Local::ResolveLocString(m_texts.nameLabel));
        m_startupBox->setText(Local::ResolveLocString(m_texts.startupBox));
        Label2->setText(Local::ResolveLocString(m_texts.question));
        cmdYes->setText(Local::ResolveLocString(5903));
        cmdNo->setText(Local::ResolveLocString(2106));
        adjustSize();
    });
}

// Selects whatever name the caller put in before showing, so typing replaces it.
void SaveToListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_nameBox->selectAll();
    m_nameBox->setFocus();
}

// Esc arrives here. done does not call reject, so passing through cmdNo_Click cannot loop.
void SaveToListDialog::reject()
{
    cmdNo_Click();
}

void SaveToListDialog::cmdNo_Click()
{
    done(QDialog::Rejected);
}

void SaveToListDialog::cmdYes_Click()
{
    ErrorLog::EndOfChain(Tag("cmdYes_Click").constData(), [&] {
        // The trimmed name is used from here on, so a name of blanks only counts as empty.
        const QString name = UTIL::TrimBlanks(m_nameBox->text());
        UserPrompt& prompt = UserPrompt::current();
        const QString title = Local::ResolveLocString(m_texts.title);
        // The limit comes first: a full list refuses any name.
        if (SavedCount() >= MaxSaved) {
            // With 29 saved entries the dialog goes on and may add the thirtieth; with 30 it
            // closes, since no other name would help.
            prompt.msgBox(Local::ResolveLocString(m_texts.listFull, {QStringLiteral("$MaxNum"), QString::number(MaxSaved)}),
                          Vb::vbExclamation, title);
            done(QDialog::Rejected);
            return;
        }
        if (name.isEmpty()) {
            prompt.msgBox(Local::ResolveLocString(m_texts.emptyName), Vb::vbExclamation, title);
            m_nameBox->setFocus();
            return;
        }
        if (SavedExists(name)) {
            prompt.msgBox(Local::ResolveLocString(m_texts.nameTaken), Vb::vbExclamation, title);
            m_nameBox->setFocus();
            return;
        }
        if (const QString refusal = SaveRefusal(name); !refusal.isEmpty()) {
            prompt.msgBox(refusal, Vb::vbExclamation, title);
            m_nameBox->setFocus();
            return;
        }
        // A failed Save has already told the user, so only the focus moves back.
        if (!Save(name, m_startupBox->isChecked())) {
            m_nameBox->setFocus();
            return;
        }
        done(QDialog::Accepted);
    });
}
