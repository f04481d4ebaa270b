// The program itself (its application object and start-up), driven as a user
// at the keyboard would drive it, for tests that watch how the process ends:
//   VT_DRIVER_KEYS          keys pressed in the list window once it is up,
//                           comma-separated ("Alt+S,A": Setup, Administrator Contact)
//   VT_DRIVER_GO_FILE       the keys wait until this file exists (the test
//                           sets up the server meanwhile)
//   VT_DRIVER_CANCEL_PROBE  "1": Cancel in the connection dialog while the
//                           connect probe runs
// Connect is pressed in the connection dialog, and every message box is
// answered with Enter; other windows that come up are named and left alone.
// Prints what it did ("list shown", "answered: <title>") on stdout, and
// "probe goes on" when the probe still runs after the Cancel.
// Ends with 3 when the program neither ends nor gets anywhere.
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "startup/InetTransfer.h"
#include "startup/ProgramEnd.h"
#include "core/gui/frmMessageBox.h"
#include "model/query/ProblemListWindow.h"
#include "startup/gui/ProgramApplication.h"
#include "startup/gui/ProgramMain.h"
#include "startup/gui/frmConnect.h"

#include <QFile>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

frmConnect* connectDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<frmConnect*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QMainWindow* listWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"frmProblemList" && w->isVisible())
            return qobject_cast<QMainWindow*>(w);
    return nullptr;
}

// The widget the keyboard goes to: an open menu, else the focus.
QWidget* keyboardTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return listWindow();
}

// Presses one key sequence. Alt and a letter opens a menu of the menu bar;
// where the window system has not let the window take it (it came up only
// highlighted), the menu is opened on its title instead, as a click would.
void press(const QKeySequence& sequence)
{
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination key = sequence[i];
        QWidget* target = keyboardTarget();
        if (!target)
            return;
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        if (!(key.keyboardModifiers() & Qt::AltModifier)
            || QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 1000))
            continue;
        QMainWindow* list = listWindow();
        if (!list)
            return;
        const QString mnemonic = u'&' + QKeySequence(key.key()).toString().toLower();
        for (QAction* title : list->menuBar()->actions())
            if (title->text().toLower().contains(mnemonic)) {
                say(QStringLiteral("menu opened on its title"));
                list->menuBar()->setActiveAction(title);
            }
        QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
    }
}

class Driver : public QObject {
public:
    Driver()
    {
        m_keys = qEnvironmentVariable("VT_DRIVER_KEYS").split(u',', Qt::SkipEmptyParts);
        m_goFile = qEnvironmentVariable("VT_DRIVER_GO_FILE");
        m_cancelProbe = qEnvironmentVariable("VT_DRIVER_CANCEL_PROBE") == u"1";
        // Answers what comes up, also while a command waits in a loop of its own.
        connect(&m_watch, &QTimer::timeout, this, [this] { look(); });
        m_watch.start(100);
        QTimer::singleShot(60000, [] {
            say(QStringLiteral("gave up"));
            std::_Exit(3);
        });
    }

private:
    void look()
    {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Both kinds of message box: Enter takes the first button.
            if (modal->isVisible() && (qobject_cast<QMessageBox*>(modal) || qobject_cast<frmMessageBox*>(modal))) {
                say(QStringLiteral("answered: ") + modal->windowTitle());
                QTest::keyClick(modal, Qt::Key_Return);
                return;
            }
            if (modal != m_lastModal) {
                m_lastModal = modal;
                say(QStringLiteral("window up: ") + QString::fromLatin1(modal->metaObject()->className()) + u' '
                    + modal->windowTitle());
            }
        }
        if (frmConnect* dialog = connectDialog()) {
            if (dialog->cmdConnect->isEnabled() && !m_connected) {
                m_connected = true;
                say(QStringLiteral("connect"));
                QTest::mouseClick(dialog->cmdConnect, Qt::LeftButton);
                return;
            }
            if (m_cancelProbe && !m_cancelled && RunState().gstrInetRequest == u"Connect") {
                m_cancelled = true;
                say(QStringLiteral("cancel"));
                QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
                if (InetComm::Inet().StillExecuting())
                    say(QStringLiteral("probe goes on"));
                return;
            }
        }
        // The list window is up once start-up has ended and left the transport free.
        if (QMainWindow* list = listWindow(); list && !m_listShown && ProgramEnd::Running() && !InetComm::InetInUse()) {
            m_listShown = true;
            say(QStringLiteral("list shown"));
            // The start-up was to end at the Cancel.
            if (m_cancelled)
                std::_Exit(5);
        }
        if (m_listShown && !m_keysPressed && !m_keys.isEmpty() && (m_goFile.isEmpty() || QFile::exists(m_goFile))) {
            m_keysPressed = true;
            // From a timer of its own: this one goes on answering meanwhile.
            QTimer::singleShot(0, this, [this] { pressKeys(); });
        }
    }

    void pressKeys()
    {
        // Keys go to the active window: the list window is made so first.
        if (QWidget* list = listWindow()) {
            list->activateWindow();
            if (!QTest::qWaitForWindowActive(list))
                say(QStringLiteral("list window not active"));
        }
        for (const QString& key : m_keys) {
            say(QStringLiteral("key ") + key);
            press(QKeySequence(key));
        }
        say(QStringLiteral("keys pressed"));
    }

    QTimer m_watch;
    QPointer<QWidget> m_lastModal;
    QStringList m_keys;
    QString m_goFile;
    bool m_keysPressed = false;
    bool m_cancelProbe = false;
    bool m_connected = false;
    bool m_cancelled = false;
    bool m_listShown = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramApplication app(argc, argv);
    Driver driver;
    const int status = ProgramMain::Run(app);
    say(QStringLiteral("ended: ") + QString::number(status));
    return status;
}
