/*
 * Shows the stored e-mail settings in a fixed-size dialog and lets the user see how they look
 * under each of three system types. The constructor creates and lays out the widgets, wires their
 * signals and then runs Form_Load, which fills in the captions and the current values from
 * KEY::State(). The first display and a click on a type button both go through applyOption, which
 * takes the texts and enabled states from BoxesFor. The boxes are filled but not read back, so
 * what is typed in them goes no further than the dialog.
 */
#include "ui/config/frmEmailNotificationSetup.h"

#include "core/ClientSubs_Messages.h"
#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/Registry.h"
#include "model/system/KEY.h"
#include "ui/config/rules/EmailNotificationRules.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace EmailNotification;

namespace {

// Hands the widget back with its own type, so that creating, naming and storing it fit in one
// expression.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString T(qint32 number)
{
    return Local::ResolveLocString(number);
}

} // namespace

frmEmailNotificationSetup::frmEmailNotificationSetup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmEmailNotificationSetup"));
    fraEmailSystem = named(new QGroupBox(QStringLiteral("Email System Type")), "fraEmailSystem");
    auto* options = new QHBoxLayout(fraEmailSystem);
    auto* group = new QButtonGroup(this);
    const char* captions[3] = {"MAPI", "SMTP", "Extended SMTP"};
    // The loop index serves as button id, as the "Index" property and as the number applyOption
    // casts to EmailSystem, so the order of the captions must follow that enum. A click on "SMTP",
    // for example, passes 1.
    for (int i = 0; i < 3; ++i) {
        auto* o = named(new QRadioButton(QString::fromLatin1(captions[i])), "optEmailSystem");
        o->setProperty("Index", i);
        group->addButton(o, i);
        options->addWidget(o);
        optEmailSystem[size_t(i)] = o;
        // Qt emits clicked for a user's click but not for setChecked, so code that ticks a button
        // must call applyOption itself, as Form_Load does.
        connect(o, &QRadioButton::clicked, this, [this, i] { optEmailSystem_Click(i); });
    }

    // This and the widgets below start without a parent. The layouts give them to the dialog,
    // which then deletes them.
    cmbEmailProfile = named(new ComboBox, "cmbEmailProfile");
    cmbEmailProfile->setEditable(true);
    auto line = [](const char* name) {
        auto* e = named(new QLineEdit, name);
        e->setMinimumWidth(260);
        return e;
    };
    txtHost = line("txtHost");
    txtFromAddress = line("txtFromAddress");
    txtLogon = line("txtLogon");
    txtEmailPassword = line("txtEmailPassword");
    // Whatever it holds, the placeholders included, shows as "*".
    txtEmailPassword->setEchoMode(QLineEdit::Password);
    auto label = [](const char* name, const char* text, QWidget* buddy) {
        auto* l = named(new QLabel(QString::fromLatin1(text)), name);
        l->setBuddy(buddy);
        return l;
    };
    lblProfile = label("lblProfile", "MAPI Profile", cmbEmailProfile);
    lblHost = label("lblHost", "Email Host", txtHost);
    lblFromAddress = label("lblFromAddress", "Email Address", txtFromAddress);
    lblLogon = label("lblLogon", "Logon Name", txtLogon);
    lblPassword = label("lblPassword", "Password", txtEmailPassword);
    chkReadEmail = named(new QCheckBox(QStringLiteral("Read email to check for incoming problem reports")), "chkReadEmail");

    cmdOK = named(new QPushButton, "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = named(new QPushButton, "cmdCancel");
    cmdHelp = named(new QPushButton, "cmdHelp");
    cmdInstallEmailNotifier = named(new QPushButton, "cmdInstallEmailNotifier");
    lblEmailComputer = named(new QLabel, "lblEmailComputer");
    lblEmailComputer->setWordWrap(true);
    // Plain text keeps Qt from reading a character such as "<" in the note as markup.
    lblEmailComputer->setTextFormat(Qt::PlainText);
    QPalette blue = lblEmailComputer->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblEmailComputer->setPalette(blue);

    auto* grid = new QGridLayout;
    QLabel* labels[] = {lblProfile, lblHost, lblFromAddress, lblLogon, lblPassword};
    QWidget* boxes[] = {cmbEmailProfile, txtHost, txtFromAddress, txtLogon, txtEmailPassword};
    // The two arrays run in parallel: label i and box i share grid row i, so an entry added to one
    // needs its partner in the other and a higher loop bound.
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(labels[i], i, 0);
        grid->addWidget(boxes[i], i, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraEmailSystem);
    layout->addLayout(grid);
    layout->addWidget(chkReadEmail);
    layout->addLayout(buttons);
    layout->addWidget(cmdInstallEmailNotifier);
    layout->addWidget(lblEmailComputer);
    // Ties the dialog to the size its layout asks for, so it adapts to the texts and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmEmailNotificationSetup::cmdOK_Click);
    connect(cmdInstallEmailNotifier, &QPushButton::clicked, this, &frmEmailNotificationSetup::cmdInstallEmailNotifier_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEmailNotificationSetup::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmEmailNotificationSetup::cmdHelp_Click);
    // Must come last, because it writes to widgets that are null until created above.
    Form_Load();
}

void frmEmailNotificationSetup::Form_Load()
{
    ErrorLog::EndOfChain("frmEmailNotificationSetup:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowIcon(QApplication::windowIcon());
        setWindowTitle(T(4100));
        cmdOK->setText(T(714));
        cmdCancel->setText(T(705));
        cmdHelp->setText(T(3902));
        // The profiles go in before applyOption runs, since that looks the stored profile up in
        // this list.
        UTIL::FillListFromSemicolonString(Registry::GetMailProfileNames(), *cmbEmailProfile);
        const KeyState& s = KEY::State();
        // The enum value doubles as the index into the three buttons.
        const int option = int(EmailSystemOf(s.gstrEmailSystem));
        optEmailSystem[size_t(option)]->setChecked(true);
        applyOption(option);
        // applyOption can clear this box but does not tick it, so the stored "yes" is applied
        // here, after that call.
        if (s.gstrReadEmail == u"yes")
            chkReadEmail->setChecked(true);
        SetEmailComputerMessage();
        UTIL::CenterForm(this);
    });
}

// Refills each box from the stored settings for the given type, so switching types discards what
// was typed. The index must be a valid EmailSystem number, 0 to 2.
void frmEmailNotificationSetup::applyOption(int index)
{
    const Boxes b = BoxesFor(EmailSystem(index), KEY::State());
    // A profile missing from the list gives index -1, which empties the edit text. Setting the
    // text afterwards still shows the stored name, so these two lines must keep their order.
    cmbEmailProfile->setCurrentIndex(cmbEmailProfile->findText(b.Profile, Qt::MatchExactly | Qt::MatchCaseSensitive));
    cmbEmailProfile->setEditText(b.Profile);
    cmbEmailProfile->setEnabled(b.ProfileEnabled);
    txtHost->setText(b.Host);
    txtFromAddress->setText(b.FromAddress);
    txtLogon->setText(b.Logon);
    // The stored password never comes here: a placeholder shows one is set.
    txtEmailPassword->setText(b.Password);
    for (QLineEdit* e : {txtHost, txtFromAddress, txtLogon, txtEmailPassword})
        e->setEnabled(b.SmtpEnabled);
    // A type that cannot read mail also loses the tick, and switching back to another type does
    // not restore it.
    if (!b.ReadEmailEnabled)
        chkReadEmail->setChecked(false);
    chkReadEmail->setEnabled(b.ReadEmailEnabled);
}

void frmEmailNotificationSetup::optEmailSystem_Click(int index)
{
    applyOption(index);
}

// The note and the button caption come from one result, computed from the stored computer, the
// stored service and this machine's name, so the two agree.
void frmEmailNotificationSetup::SetEmailComputerMessage()
{
    const KeyState& s = KEY::State();
    const ComputerMessage m = EmailComputerMessage(s.gstrEmailComputer, s.gstrEmailService, UTIL::GetLocalComputerName());
    lblEmailComputer->setText(m.Note);
    cmdInstallEmailNotifier->setText(m.InstallCaption);
}

void frmEmailNotificationSetup::cmdOK_Click()
{
    UserPrompt::current().msgBox(T(4107), Vb::vbExclamation, T(4108));
    accept();
}

void frmEmailNotificationSetup::cmdInstallEmailNotifier_Click()
{
    UserPrompt::current().msgBox(T(4107), Vb::vbExclamation, T(4108));
    accept();
}

void frmEmailNotificationSetup::cmdCancel_Click()
{
    reject();
}

void frmEmailNotificationSetup::cmdHelp_Click()
{
    ErrorLog::EndOfChain("frmEmailNotificationSetup:cmdHelp_Click ", [] {
        ClientSubs::ShowHelp(QStringLiteral("EmailNotification.htm"));
    });
}
