/*
 * Shows the connection dialog and turns its buttons into an answer that a caller waits for. The
 * widgets are a view over m_form: toControls fills them from it, fromControls reads them back, and
 * the connect and offline checks run on m_form, not on the widgets. A caller shows the form and
 * waits in WaitForTag until a button sets the tag; the tagChanged signal ends the wait. State
 * changes of the shared transfer object arrive in Inet_StateChanged and are passed on by the kind
 * of request in RunState. Other code reaches the one window through the ConnectWindow object that
 * installForProgram installs.
 */
#include "startup/gui/frmConnect.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Status.h"
#include "startup/IdleTimer.h"
#include "startup/InetComm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the form is destroyed, so no stale address stays behind
// in this slot.
QPointer<frmConnect>& instanceSlot()
{
    static QPointer<frmConnect> form;
    return form;
}

// Forwards to whichever instance is loaded, loading one when needed.
class ProgramConnectWindow : public ConnectWindow {
public:
    ConnectForm& Form() override { return frmConnect::Instance().Form(); }
    void ShowForm() override { frmConnect::Instance().ShowForm(); }
    void WaitForTag() override { frmConnect::Instance().WaitForTag(); }
    void Unload() override
    {
        // Instance() would build a form just to unload it, so with none loaded nothing is done.
        if (frmConnect::IsLoaded())
            frmConnect::Instance().Unload();
    }
    void Hide() override { frmConnect::Instance().Hide(); }
};

QString text(qint32 number)
{
    return Local::ResolveLocString(number);
}

} // namespace

frmConnect& frmConnect::Instance()
{
    // Once Unload has cleared the slot, the next call builds a new form with a fresh m_form.
    if (!instanceSlot())
        instanceSlot() = new frmConnect;
    return *instanceSlot();
}

bool frmConnect::IsLoaded()
{
    return !instanceSlot().isNull();
}

void frmConnect::installForProgram()
{
    // Static, because ConnectWindow is given its address and the object has to outlive this call.
    static ProgramConnectWindow window;
    ConnectWindow::install(&window);
    // The instance is looked up for each text instead of being captured, so the line goes on
    // working after an Unload. A text that comes while no form is loaded creates a hidden one.
    ClientSubs::SetConnectionStatusLine([](const QString& t) { Instance().StatusBar->showMessage(t); });
}

// Builds and connects the widgets without captions, then lets Form_Load fill in the texts.
// makeButtonKeys has to come after that, because it reads the access keys out of the button
// captions.
frmConnect::frmConnect()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmConnect"));

    tabConnect = new QTabWidget(this);
    auto* server = new QWidget;
    auto* update = new QWidget;
    tabConnect->addTab(server, QString());
    tabConnect->addTab(update, QString());

    auto line = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto label = [](const char* name, QLineEdit* buddy) {
        auto* l = new QLabel;
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    txtVantrelAsp = line("txtVantrelAsp");
    txtVantrelAsp->setMinimumWidth(320);
    lblVantrelAsp = label("lblVantrelAsp", txtVantrelAsp);
    chkDontLogin = new QCheckBox;
    chkDontLogin->setObjectName(QStringLiteral("chkDontLogin"));
    txtUserName = line("txtUserName");
    Label3 = label("Label3", txtUserName);
    txtLoginName = line("txtLoginName");
    Label4 = label("Label4", txtLoginName);
    txtPassword = line("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    Label5 = label("Label5", txtPassword);
    chkRememberPassword = new QCheckBox;
    chkRememberPassword->setObjectName(QStringLiteral("chkRememberPassword"));
    cmdConnect = new QPushButton;
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    cmdConnect->setDefault(true);
    cmdWorkOffline = new QPushButton;
    cmdWorkOffline->setObjectName(QStringLiteral("cmdWorkOffline"));
    cmdCancel = new QPushButton;
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(server);
    grid->addWidget(lblVantrelAsp, 0, 0, 1, 2);
    grid->addWidget(txtVantrelAsp, 1, 0, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(txtUserName, 2, 1);
    grid->addWidget(chkDontLogin, 3, 0, 1, 2);
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(txtLoginName, 4, 1);
    grid->addWidget(Label5, 5, 0);
    grid->addWidget(txtPassword, 5, 1);
    grid->addWidget(chkRememberPassword, 6, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdConnect);
    buttons->addWidget(cmdWorkOffline);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 7, 0, 1, 2);

    optUpdateActive = new QRadioButton;
    optUpdateActive->setObjectName(QStringLiteral("optUpdateActive"));
    // Checked before the toggled signals are connected, so optUpdate_Click does not run yet. The
    // three options exclude each other because the layout gives them the same parent.
    optUpdateActive->setChecked(true);
    optUpdateOpen = new QRadioButton;
    optUpdateOpen->setObjectName(QStringLiteral("optUpdateOpen"));
    optUpdateRefresh = new QRadioButton;
    optUpdateRefresh->setObjectName(QStringLiteral("optUpdateRefresh"));
    txtUpdateInterval = line("txtUpdateInterval");
    txtUpdateInterval->setAlignment(Qt::AlignRight);
    Label2 = label("Label2", txtUpdateInterval);
    txtAttachmentAlertSize = line("txtAttachmentAlertSize");
    txtAttachmentAlertSize->setAlignment(Qt::AlignRight);
    Label6 = label("Label6", txtAttachmentAlertSize);
    auto* options = new QGridLayout(update);
    options->addWidget(optUpdateActive, 0, 0, 1, 2);
    options->addWidget(optUpdateOpen, 1, 0, 1, 2);
    options->addWidget(optUpdateRefresh, 2, 0, 1, 2);
    options->addWidget(Label2, 3, 0);
    options->addWidget(txtUpdateInterval, 3, 1);
    options->addWidget(Label6, 4, 0);
    options->addWidget(txtAttachmentAlertSize, 4, 1);
    options->setRowStretch(5, 1);

    StatusBar = new QStatusBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // The status line takes room only while it has something to say: empty,
    // it would be a blank band under the tabs.
    StatusBar->setVisible(false);
    connect(StatusBar, &QStatusBar::messageChanged, this,
            [this](const QString& message) { StatusBar->setVisible(!message.isEmpty()); });
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(tabConnect);
    outer->addWidget(StatusBar);
    // Ties the window to its size hint: it grows and shrinks as the status line comes and goes,
    // and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(chkDontLogin, &QCheckBox::toggled, this, &frmConnect::chkDontLogin_Click);
    connect(cmdConnect, &QPushButton::clicked, this, &frmConnect::cmdConnect_Click);
    connect(cmdWorkOffline, &QPushButton::clicked, this, &frmConnect::cmdWorkOffline_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmConnect::cmdCancel_Click);
    // A change of option toggles two buttons, the old and the new, so the handler runs twice. That
    // does no harm, as it just reads the state of optUpdateRefresh.
    for (QRadioButton* option : {optUpdateActive, optUpdateOpen, optUpdateRefresh})
        connect(option, &QRadioButton::toggled, this, &frmConnect::optUpdate_Click);
    // The transfer object is shared and not owned by the form. With the form as receiver, Qt drops
    // the connection when the form is deleted.
    connect(&InetComm::Inet(), &InetTransfer::StateChanged, this, &frmConnect::Inet_StateChanged);
    connect(tabConnect, &QTabWidget::currentChanged, this, &frmConnect::buttonKeysFollowTab);

    Form_Load();
    makeButtonKeys();
}

frmConnect::~frmConnect() = default;

void frmConnect::Form_Load()
{
    ErrorLog::EndOfChain("frmConnect:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(text(9830));
        tabConnect->setTabText(0, text(9800));
        tabConnect->setTabText(1, text(9806));
        lblVantrelAsp->setText(text(ConnectForm::AddressCaption));
        chkDontLogin->setText(text(9802));
        Label3->setText(text(ConnectForm::UserNameCaption));
        Label4->setText(text(ConnectForm::LoginNameCaption));
        Label5->setText(text(9832));
        chkRememberPassword->setText(text(9803));
        cmdConnect->setText(text(9804));
        cmdWorkOffline->setText(text(9805));
        cmdCancel->setText(text(705));
        optUpdateActive->setText(text(9823));
        optUpdateOpen->setText(text(9824));
        optUpdateRefresh->setText(text(9825));
        Label2->setText(text(9827));
        Label6->setText(text(9828));
        // Working offline is offered only if the system configuration file exists under the
        // database home. A VanError while the path is worked out counts as no file, and the rest
        // of the form still loads.
        bool keyFile = false;
        try {
            keyFile = QFileInfo(Paths::Resolve(Settings().gstrDatabaseHome, KEY::SystemConfigurationFileName())).isFile();
        } catch (const VanError&) {
        }
        cmdWorkOffline->setEnabled(keyFile);
        // The captions set above change the size, so the form is sized before it is centred.
        adjustSize();
        UTIL::CenterForm(this);
    });
}

// Copies m_form into the widgets, overwriting what was typed since the last fromControls.
void frmConnect::toControls()
{
    txtVantrelAsp->setText(m_form.txtVantrelAsp);
    txtUserName->setText(m_form.txtUserName);
    txtLoginName->setText(m_form.txtLoginName);
    txtPassword->setText(m_form.txtPassword);
    chkRememberPassword->setChecked(m_form.chkRememberPassword);
    txtUpdateInterval->setText(m_form.txtUpdateInterval);
    txtAttachmentAlertSize->setText(m_form.txtAttachmentAlertSize);
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so the choice
    // moves through the button that is set true, which unchecks the others. If all three flags
    // were false, the former choice would stay.
    optUpdateActive->setChecked(m_form.optUpdateActive);
    optUpdateOpen->setChecked(m_form.optUpdateOpen);
    optUpdateRefresh->setChecked(m_form.optUpdateRefresh);
    chkDontLogin->setChecked(m_form.chkDontLogin);
    // Setting the boxes runs their Click, as the user's click would.
    chkDontLogin_Click();
    // The toggled signal comes only on a change, so both handlers are called outright; otherwise
    // the enabled states would not be set when the values stay as they were.
    optUpdate_Click();
}

// m_form does not follow the typing, so this has to run before a method of m_form that judges or
// saves the input.
void frmConnect::fromControls()
{
    m_form.txtVantrelAsp = txtVantrelAsp->text();
    m_form.chkDontLogin = chkDontLogin->isChecked();
    m_form.txtUserName = txtUserName->text();
    m_form.txtLoginName = txtLoginName->text();
    m_form.txtPassword = txtPassword->text();
    m_form.chkRememberPassword = chkRememberPassword->isChecked();
    m_form.optUpdateActive = optUpdateActive->isChecked();
    m_form.optUpdateOpen = optUpdateOpen->isChecked();
    m_form.optUpdateRefresh = optUpdateRefresh->isChecked();
    m_form.txtUpdateInterval = txtUpdateInterval->text();
    m_form.txtAttachmentAlertSize = txtAttachmentAlertSize->text();
}

void frmConnect::ShowForm()
{
    // A successful cmdConnect_Click leaves the button disabled; a new showing needs it again.
    cmdConnect->setEnabled(true);
    toControls();
    show();
    raise();
    activateWindow();
    // Comes after toControls, which disables the login boxes when no login is wanted; the search
    // passes over disabled boxes.
    focusFirstEmptyBox();
}

// What the user is to type first takes the keys at once; a dialog whose
// boxes are all filled waits for Return or a button as it stands.
void frmConnect::focusFirstEmptyBox()
{
    // The address box shows the scheme before an address: a scheme alone is
    // no address yet, and what is typed goes after it.
    const auto empty = [this](const QLineEdit* box) {
        const QString text = box->text().trimmed();
        return text.isEmpty()
               || (box == txtVantrelAsp
                   && (text.compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0
                       || text.compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0));
    };
    for (QLineEdit* box : {txtVantrelAsp, txtUserName, txtLoginName, txtPassword}) {
        if (box->isEnabled() && empty(box)) {
            tabConnect->setCurrentIndex(0); // the boxes stand on the Server tab
            box->setFocus(Qt::OtherFocusReason);
            box->end(false);
            return;
        }
    }
}

// Holds the caller in a nested event loop while the window goes on working. A tag that is already
// set returns at once, since its signal is past and the loop would wait for another. Unload sends
// the signal too, so the tag can still be empty on return.
void frmConnect::WaitForTag()
{
    if (!m_form.Tag.isEmpty())
        return;
    QEventLoop loop;
    connect(this, &frmConnect::tagChanged, &loop, &QEventLoop::quit);
    loop.exec();
}

void frmConnect::Unload()
{
    IdleTimer::Timer1().Stop();
    // From here on closeEvent accepts a close.
    m_unloading = true;
    hide();
    // A wait for the tag goes on after the window is gone.
    emit tagChanged();
    // Cleared by hand, because the QPointer turns null only when the deferred deletion runs; until
    // then Instance() would hand out the form that is going away. The deletion is deferred because
    // a slot of the form, or its WaitForTag, may still be on the call stack.
    instanceSlot() = nullptr;
    deleteLater();
}

// The instance stays loaded, with its fields and its connection to the transfer states; Unload is
// what ends it.
void frmConnect::Hide()
{
    hide();
}

// The tag is stored before the signal goes out, so whoever waits finds it set. The signal is sent
// even if the tag is the same as before.
void frmConnect::setTag(const QString& tag)
{
    m_form.Tag = tag;
    emit tagChanged();
}

void frmConnect::refuse(const ConnectForm::Refusal& refusal)
{
    UserPrompt::current().msgBox(Local::ResolveLocString(refusal.message, refusal.pairs), Vb::vbInformation, text(4520));
    // The control is found by its object name, so the names set in the constructor have to match
    // those in the refusals. Its tab is brought to the front first, as a box on a hidden tab could
    // not show the focus. If no control has the name, the message is all the user gets.
    if (auto* control = findChild<QWidget*>(refusal.control)) {
        for (int i = 0; i < tabConnect->count(); ++i)
            if (tabConnect->widget(i)->isAncestorOf(control))
                tabConnect->setCurrentIndex(i);
        control->setFocus();
    }
}

// Ticked means no login: login becomes false, and the name, password and remember boxes are
// disabled. Their contents stay and come back into use when the tick is removed.
void frmConnect::chkDontLogin_Click()
{
    ErrorLog::EndOfChain("frmConnect:chkDontLogin_Click ", [&] {
        const bool login = !chkDontLogin->isChecked();
        for (QLineEdit* box : {txtLoginName, txtPassword}) {
            box->setEnabled(login);
            box->setBackgroundRole(login ? QPalette::Base : QPalette::Button);
        }
        chkRememberPassword->setEnabled(login);
    });
}

// The interval can be edited with the first two options; the third disables it.
void frmConnect::optUpdate_Click()
{
    txtUpdateInterval->setEnabled(!optUpdateRefresh->isChecked());
}

void frmConnect::cmdConnect_Click()
{
    ErrorLog::EndOfChain("frmConnect:cmdConnect ", [&] {
        fromControls();
        // On a refusal the tag is not signalled, so the caller goes on waiting and the user can
        // correct the field.
        if (const auto refusal = m_form.Connect()) {
            refuse(*refusal);
            return;
        }
        // Connect works on m_form, so its login name and password are copied back to keep the
        // boxes in step with it.
        txtLoginName->setText(m_form.txtLoginName);
        txtPassword->setText(m_form.txtPassword);
        if (m_form.TimerEnabled) {
            IdleTimer::Timer1().Start(IdleTimer::ConnectedInterval);
            // The idle count starts from zero together with the timer, so time spent in this
            // dialog is not counted.
            IDLE().glngIdleSeconds = 0;
        } else {
            IdleTimer::Timer1().Stop();
        }
        // Keeps a second click from starting another attempt while this one runs; Cancel stays
        // enabled.
        cmdConnect->setEnabled(false);
        cmdWorkOffline->setEnabled(false);
        // The tag is in m_form already; the call is made for its signal. It comes last, so that
        // the timer and the buttons are settled when the wait ends.
        setTag(m_form.Tag);
    });
}

// Takes the same course as cmdConnect_Click, with the offline check: a refusal keeps the wait
// going, and success signals the tag.
void frmConnect::cmdWorkOffline_Click()
{
    ErrorLog::EndOfChain("frmConnect:cmdWorkOffline_Click ", [&] {
        fromControls();
        if (const auto refusal = m_form.WorkOffline()) {
            refuse(*refusal);
            return;
        }
        IdleTimer::Timer1().Stop();
        setTag(m_form.Tag);
    });
}

void frmConnect::cmdCancel_Click()
{
    // The tag goes first, so that whatever CancelConnect sets off already finds "Cancel". The
    // boxes are not read, so unsaved typing does not reach m_form.
    setTag(QStringLiteral("Cancel"));
    InetComm::CancelConnect();
}

// QDialog::reject is not called, so the key does not hide the window; that is left to Hide or
// Unload.
void frmConnect::reject()
{
    // Escape is the Cancel button.
    if (cmdCancel->isEnabled())
        cmdCancel_Click();
}

// The buttons stand on the Server tab, and Qt gives its access keys and
// Return only to a button that shows: from the Updates tab the dialog
// presses them itself.
void frmConnect::makeButtonKeys()
{
    for (QPushButton* button : {cmdConnect, cmdWorkOffline, cmdCancel}) {
        // A caption such as "&Connect" gives Alt+C; one without an ampersand gives an empty
        // sequence and gets no shortcut.
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        if (key.isEmpty())
            continue;
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        m_buttonKeys << shortcut;
    }
    // currentChanged comes only when the tab changes, so the first state is set here.
    buttonKeysFollowTab();
}

// On the Server tab the buttons' own keys work; two shortcuts of one key
// would only be ambiguous.
void frmConnect::buttonKeysFollowTab()
{
    // Asked by tab and not by visibility, because the first call comes from the constructor, when
    // nothing is visible yet.
    const bool buttonsShown = tabConnect->currentWidget()->isAncestorOf(cmdConnect);
    for (QShortcut* shortcut : std::as_const(m_buttonKeys))
        shortcut->setEnabled(!buttonsShown);
}

void frmConnect::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier; with it masked out, the key counts as a
    // plain Enter.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && !modifiers && !cmdConnect->isVisible()) {
        if (cmdConnect->isEnabled())
            cmdConnect->click();
        // The key is used up even while Connect is disabled, so it does not reach QDialog's own
        // handling of Return.
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmConnect::closeEvent(QCloseEvent* event)
{
    // No control box: the window closes through its buttons only.
    if (m_unloading)
        event->accept();
    else
        event->ignore();
}

void frmConnect::SaveConnectionSettings()
{
    fromControls();
    m_form.SaveConnectionSettings();
    // Shown again after saving, so that the boxes match what m_form holds then.
    toControls();
}

void frmConnect::InetConnect(qint16 intState)
{
    // The address comes from the stored settings, not from the address box, which may hold text
    // not yet taken over.
    ConnectForm::InetConnect(intState, Settings().gstrHttp + Settings().gstrServerAddress);
}

void frmConnect::CheckInetState(qint16 intState)
{
    ConnectForm::CheckInetState(intState);
}

void frmConnect::Inet_StateChanged(int state)
{
    ErrorLog::EndOfChain("frmConnect:Inet_StateChanged ", [&] {
        // States of other kinds of request are passed over.
        const QString& kind = RunState().gstrInetRequest;
        if (kind == u"Connect")
            InetConnect(qint16(state));
        else if (kind == u"GetFile" || kind == u"UpdateDatabaseDesign")
            CheckInetState(qint16(state));
        // Lets the new status text be painted at once. It also lets clicks in, so a handler such
        // as cmdCancel_Click can run before this returns.
        QCoreApplication::processEvents();
    });
}
