// The program itself (its application object and start-up), driven as a user
// at the keyboard would drive it, for tests that watch how the process ends:
//   VT_DRIVER_KEYS          keys pressed in the list window once it is up,
//                           comma-separated ("Alt+S,A": Setup, Administrator
//                           Contact); "item:NAME" clicks the list window's
//                           menu item of that name, its menu opened first
//                           "select:N" selects report N's row in the list;
//                           "type:TEXT" types TEXT where the keyboard goes;
//                           "click:NAME" clicks the shown button of that
//                           name; "closebox" closes the active report window
//                           as its close box does; "windowclose" asks its
//                           window to close as the window manager does, with
//                           the close event that comes from outside
//   VT_DRIVER_GO_FILE       the keys wait until this file exists (the test
//                           sets up the server meanwhile)
//   VT_DRIVER_CANCEL_PROBE  "1": Cancel in the connection dialog while the
//                           connect probe runs
//   VT_DRIVER_WHILE_WAITING keys pressed in the list window, "item:NAME",
//                           "close" for its close box, "signal:N" for the
//                           signal N sent to the process, or "nothing" (the
//                           line only), once while a request of the keys'
//                           command has been under way for a second
//   VT_DRIVER_WHILE_STARTING the same as VT_DRIVER_WHILE_WAITING, watched
//                           from the start: a request of start-up's
//   VT_DRIVER_ACCEPT        the class of a dialog that is accepted with Enter
//   VT_DRIVER_SIGNAL_IN_PROGRESS  MS: SIGTERM to the process once a progress
//                           window (a print of the list, a text export) has
//                           been up that many milliseconds
//   VT_DRIVER_CONNECT       "0": the connection dialog is left up ("connection
//                           dialog up")
//   VT_DRIVER_LEAVE         the title of a message box that is left up, named
//                           as other windows are
//   VT_DRIVER_ESCAPE        the title of a message box answered with Escape
//                           (its Cancel) in place of Enter
//   VT_DRIVER_DIALOG_KEYS   "CLASS:KEYS": the keys pressed once in the first
//                           dialog of that class to come up, as VT_DRIVER_KEYS
//                           gives them, and "focus:NAME", which gives the
//                           keyboard to the dialog's widget of that name
//                           ("dialog keys pressed" once they have been)
//   VT_DRIVER_SHOT          a file the screen is saved to once the keys are pressed
//   VT_DRIVER_GIVE_UP       seconds before the driver gives up (60)
//   VT_DRIVER_STEPS         steps taken one after the other once the list
//                           window is up, "|"-separated, each from a timer of
//                           its own so that a step goes on inside a dialog an
//                           earlier one opened: the keys' "item:", "select:"
//                           and "type:", "key:SEQUENCE", "wait:MS",
//                           "focus:NAME" or "click:NAME" for the widget of
//                           that name in the front window, "tab:N" for the
//                           front window's first tabs, "rows" to say the
//                           list's report numbers ("rows: 3 7 12", in list
//                           order) and its caption ("caption: TEXT"),
//                           "shot:FILE" to save a picture of the
//                           screen, "clip:TEXT" to put TEXT on the
//                           clipboard (tabs and all), "header:TEXT" to click
//                           the list's column header of that text, "progress"
//                           to wait until a progress window shows a message
//                           it has not shown before ("progress gone" when
//                           none has been up for 3 seconds), "progress end" to
//                           wait until no progress window is up, "reports
//                           closed" until no report window and no box is up
//                           ("reports closed" once they are); the step
//                           after "header:" follows at once; "steps done" at
//                           the end
//   VT_DRIVER_CLOSE_ERRORS  "1": the error window is read ("error window:
//                           TEXT", its lines joined by " | ") and closed
// Connect is pressed in the connection dialog, and every message box is
// answered with Enter (its text said as "message: <text>"); other windows that come up are named and left alone,
// or closed again when they come up after the keys meant for the wait.
// Prints what it did ("list shown", "answered: <title>", "accepted:
// <class>" and "text: <its text>" for each text box in it, "while waiting:
// <keys>") on stdout, and "probe goes on" when the probe still runs after
// the Cancel.
// Ends with 3 when the program neither ends nor gets anywhere.
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "startup/InetTransfer.h"
#include "startup/ProgramEnd.h"
#include "core/gui/frmMessage.h"
#include "core/gui/frmDisplayError.h"
#include "core/gui/frmMessageBox.h"
#include "model/query/ProblemListWindow.h"
#include "startup/gui/ProgramApplication.h"
#include "startup/gui/ProgramMain.h"
#include "startup/gui/frmConnect.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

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

// Clicks a menu item of the list window by its name, its menu opened first
// so that it is offered as the menu's opening decides.
void clickItem(const QString& name)
{
    QMainWindow* list = listWindow();
    QAction* item = list ? list->findChild<QAction*>(name) : nullptr;
    if (!item) {
        say(QStringLiteral("no item ") + name);
        return;
    }
    for (QObject* holder : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder))
            emit menu->aboutToShow();
    if (!item->isEnabled())
        say(QStringLiteral("item off ") + name);
    item->trigger();
}

// Selects a report's row in the list window.
void selectReport(qint32 number)
{
    auto* list = qobject_cast<frmProblemList*>(listWindow());
    const qint32 row = list ? list->FindQxListIndex(number) : -1;
    if (row <= 0) {
        say(QStringLiteral("no row ") + QString::number(number));
        return;
    }
    list->lstProblems()->SetRow(row);
}

// Types a text where the keyboard goes. A character outside Latin-1 (an
// Arabic digit), which no key of the test keyboard gives, comes as the text
// of a key event, as a keyboard of its own script or an input method sends it.
void typeText(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = keyboardTarget();
        if (!target)
            return;
        if (c.unicode() <= 0xff) {
            QTest::keyClicks(target, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// The report numbers the list window shows, in list order.
void sayRows()
{
    auto* list = qobject_cast<frmProblemList*>(listWindow());
    if (!list) {
        say(QStringLiteral("no list"));
        return;
    }
    const ProblemListModel& model = list->lstProblems()->Model();
    QStringList numbers;
    for (qint32 row = 0; row < model.RowCount(); ++row)
        numbers << QString::number(model.Number(row));
    say(QStringLiteral("rows: ") + numbers.join(u' '));
    say(QStringLiteral("caption: ") + list->windowTitle());
}

// Clicks the list window's column header of that text, as the mouse does.
void clickHeader(const QString& text)
{
    auto* list = qobject_cast<frmProblemList*>(listWindow());
    QHeaderView* header = list ? list->lstProblems()->horizontalHeader() : nullptr;
    for (int column = 0; header && column < header->count(); ++column) {
        if (header->isSectionHidden(column)
            || header->model()->headerData(column, Qt::Horizontal).toString() != text)
            continue;
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        return;
    }
    say(QStringLiteral("no header ") + text);
}

// Clicks the shown button of that name, in the active window if it has one.
void clickButton(const QString& name)
{
    QWidgetList windows = QApplication::topLevelWidgets();
    if (QWidget* active = QApplication::activeWindow())
        windows.prepend(active);
    for (QWidget* window : windows)
        if (auto* button = window->findChild<QAbstractButton*>(name); button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    say(QStringLiteral("no button ") + name);
}

// The active report window, else the one shown; said when there is none.
frmProblemReport* frontReport()
{
    auto* report = qobject_cast<frmProblemReport*>(QApplication::activeWindow());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<frmProblemReport*>(w); !report && shown && shown->isVisible())
            report = shown;
    if (!report)
        say(QStringLiteral("no report window"));
    return report;
}

// Closes the front report window as its close box does.
void closeReportAsUser()
{
    if (frmProblemReport* report = frontReport())
        report->CloseAsUser();
}

// Closes the front report window as the window manager does when its close
// box is clicked: the close event comes to its window from outside, not
// through a close the program asked for.
void closeReportWindow()
{
    if (frmProblemReport* report = frontReport(); report && report->windowHandle()) {
        QCloseEvent event;
        QCoreApplication::sendEvent(report->windowHandle(), &event);
    }
}

// Gives the keyboard to a widget of the active modal window by its name.
void focusOn(const QString& name)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (QWidget* widget = modal ? modal->findChild<QWidget*>(name) : nullptr)
        widget->setFocus();
    else
        say(QStringLiteral("no widget ") + name);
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
        // Whether a menu opened shows in what the keys do next.
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
    }
}

class Driver : public QObject {
public:
    Driver()
    {
        m_keys = qEnvironmentVariable("VT_DRIVER_KEYS").split(u',', Qt::SkipEmptyParts);
        m_goFile = qEnvironmentVariable("VT_DRIVER_GO_FILE");
        m_cancelProbe = qEnvironmentVariable("VT_DRIVER_CANCEL_PROBE") == u"1";
        m_whileWaiting = qEnvironmentVariable("VT_DRIVER_WHILE_WAITING");
        if (const QString starting = qEnvironmentVariable("VT_DRIVER_WHILE_STARTING"); !starting.isEmpty()) {
            m_whileWaiting = starting;
            m_watchFromStart = true;
        }
        m_accept = qEnvironmentVariable("VT_DRIVER_ACCEPT");
        bool given = false;
        m_signalInProgress = qEnvironmentVariableIntValue("VT_DRIVER_SIGNAL_IN_PROGRESS", &given);
        if (!given)
            m_signalInProgress = -1;
        m_connect = qEnvironmentVariable("VT_DRIVER_CONNECT") != u"0";
        m_leave = qEnvironmentVariable("VT_DRIVER_LEAVE");
        m_escape = qEnvironmentVariable("VT_DRIVER_ESCAPE");
        if (const QString keys = qEnvironmentVariable("VT_DRIVER_DIALOG_KEYS"); !keys.isEmpty())
            m_dialogKeys = {keys.section(u':', 0, 0), keys.section(u':', 1).split(u',', Qt::SkipEmptyParts)};
        m_steps = qEnvironmentVariable("VT_DRIVER_STEPS").split(u'|', Qt::SkipEmptyParts);
        m_closeErrors = qEnvironmentVariable("VT_DRIVER_CLOSE_ERRORS") == u"1";
        // Answers what comes up, also while a command waits in a loop of its own.
        connect(&m_watch, &QTimer::timeout, this, [this] { look(); });
        m_watch.start(100);
        const int giveUp = qEnvironmentVariableIntValue("VT_DRIVER_GIVE_UP");
        QTimer::singleShot((giveUp > 0 ? giveUp : 60) * 1000, [] {
            say(QStringLiteral("gave up"));
            std::_Exit(3);
        });
    }

private:
    void look()
    {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Both kinds of message box: Enter takes the first button.
            const bool box = qobject_cast<QMessageBox*>(modal) || qobject_cast<frmMessageBox*>(modal);
            if (modal->isVisible() && box && (m_leave.isEmpty() || modal->windowTitle() != m_leave)) {
                say(QStringLiteral("answered: ") + modal->windowTitle());
                if (auto* qbox = qobject_cast<QMessageBox*>(modal))
                    say(QStringLiteral("message: ") + qbox->text());
                else if (auto* own = qobject_cast<frmMessageBox*>(modal))
                    say(QStringLiteral("message: ") + own->lblMessage->text());
                QTest::keyClick(modal, !m_escape.isEmpty() && modal->windowTitle() == m_escape ? Qt::Key_Escape : Qt::Key_Return);
                return;
            }
            const QString className = QString::fromLatin1(modal->metaObject()->className());
            if (modal->isVisible() && !m_accept.isEmpty() && className == m_accept && modal != m_accepted) {
                m_accepted = modal;
                say(QStringLiteral("accepted: ") + className);
                // What it told, on one line.
                for (const QPlainTextEdit* shown : modal->findChildren<QPlainTextEdit*>())
                    say(QStringLiteral("text: ") + shown->toPlainText().replace(u'\n', u' '));
                // From a timer of its own: what the dialog's work brings up
                // is looked at meanwhile.
                QTimer::singleShot(0, modal, [modal] { QTest::keyClick(modal, Qt::Key_Return); });
                return;
            }
            if (modal != m_lastModal) {
                m_lastModal = modal;
                say(QStringLiteral("window up: ") + className + u' ' + modal->windowTitle());
                if (m_dialogKeys.first == className) {
                    // Once, from a timer of its own: this one goes on answering.
                    QTimer::singleShot(0, this, [keys = std::exchange(m_dialogKeys, {}).second] {
                        for (const QString& key : keys)
                            pressKey(key);
                        say(QStringLiteral("dialog keys pressed"));
                    });
                }
                if (auto* error = qobject_cast<frmDisplayError*>(modal); error && m_closeErrors) {
                    say(QStringLiteral("error window: ") + error->ErrorText().replace(QStringLiteral("\r\n"), QStringLiteral(" | ")));
                    QTimer::singleShot(0, error->cmdClose, &QPushButton::click);
                    return;
                }
                // One that comes up after the close meant for the wait is
                // closed again, so that the program can end.
                if (m_whileWaitingDone)
                    QTimer::singleShot(500, modal, [modal] { modal->close(); });
            }
        }
        watchTheWait();
        watchTheProgress();
        if (frmConnect* dialog = connectDialog()) {
            if (!m_connect && !m_connected) {
                m_connected = true;
                say(QStringLiteral("connection dialog up"));
                return;
            }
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
        if (m_listShown && !m_stepsStarted && !m_steps.isEmpty() && (m_goFile.isEmpty() || QFile::exists(m_goFile))) {
            m_stepsStarted = true;
            QTimer::singleShot(0, this, [this] { nextStep(); });
        }
        if (m_listShown && !m_keysPressed && !m_keys.isEmpty() && (m_goFile.isEmpty() || QFile::exists(m_goFile))) {
            m_keysPressed = true;
            // From a timer of its own: this one goes on answering meanwhile.
            QTimer::singleShot(0, this, [this] { pressKeys(); });
        }
    }

    // Once a request of the keys' command has been under way for a second
    // (the server delays it), the keys or the close meant for that wait.
    void watchTheWait()
    {
        if ((!m_keysPressed && !m_watchFromStart) || m_whileWaiting.isEmpty() || m_whileWaitingDone)
            return;
        InetTransfer& inet = InetComm::Inet();
        if (!m_watchingRequests) {
            m_watchingRequests = true;
            connect(&inet, &InetTransfer::RequestEnded, this, [this] { m_underWay.invalidate(); });
        }
        if (!inet.StillExecuting()) {
            m_underWay.invalidate();
            return;
        }
        if (!m_underWay.isValid()) {
            m_underWay.start();
            return;
        }
        if (m_underWay.elapsed() < 1000)
            return;
        m_whileWaitingDone = true;
        QTimer::singleShot(0, this, [this] {
            say(QStringLiteral("while waiting: ") + m_whileWaiting);
            if (m_whileWaiting.startsWith(u"signal:")) {
                ::kill(::getpid(), m_whileWaiting.mid(7).toInt());
                return;
            }
            if (m_whileWaiting == u"nothing")
                return;
            QMainWindow* list = listWindow();
            if (!list)
                return;
            if (m_whileWaiting == u"close") {
                list->close();
                return;
            }
            if (m_whileWaiting.startsWith(u"item:")) {
                clickItem(m_whileWaiting.mid(5));
                return;
            }
            // To the window itself: a text box with the focus would take
            // Ctrl+X as Cut. Its shortcuts work while it is the active window.
            list->activateWindow();
            if (!QTest::qWaitForWindowActive(list))
                say(QStringLiteral("list window not active"));
            const QKeySequence sequence(m_whileWaiting);
            for (int i = 0; i < sequence.count(); ++i)
                QTest::keyClick(list, sequence[i].key(), sequence[i].keyboardModifiers());
        });
    }

    // The signal once a progress window has been up for a while.
    void watchTheProgress()
    {
        if (m_signalInProgress < 0 || m_progressSignalled)
            return;
        frmMessage* progress = frmMessage::Instance();
        if (!progress || !progress->isVisible())
            return;
        if (!m_progressUp.isValid())
            m_progressUp.start();
        if (m_progressUp.elapsed() < m_signalInProgress)
            return;
        m_progressSignalled = true;
        say(QStringLiteral("signal in progress: ") + progress->lblMessage->text());
        ::kill(::getpid(), SIGTERM);
    }

    static void pressKey(const QString& key)
    {
        say(QStringLiteral("key ") + key);
        if (key.startsWith(u"item:"))
            clickItem(key.mid(5));
        else if (key.startsWith(u"select:"))
            selectReport(key.mid(7).toInt());
        else if (key.startsWith(u"type:"))
            typeText(key.mid(5));
        else if (key.startsWith(u"click:"))
            clickButton(key.mid(6));
        else if (key.startsWith(u"focus:"))
            focusOn(key.mid(6));
        else if (key == u"closebox")
            closeReportAsUser();
        else if (key == u"windowclose")
            closeReportWindow();
        else
            press(QKeySequence(key));
    }

    void pressKeys()
    {
        // Keys go to the active window: the list window is made so first.
        if (QWidget* list = listWindow()) {
            list->activateWindow();
            if (!QTest::qWaitForWindowActive(list))
                say(QStringLiteral("list window not active"));
        }
        for (const QString& key : m_keys)
            pressKey(key);
        // A picture of the screen for a look at the windows (VT_DRIVER_SHOT).
        if (const QString shot = qEnvironmentVariable("VT_DRIVER_SHOT"); !shot.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        say(QStringLiteral("keys pressed"));
    }

    // One step, the next one set off first: a step that opens a dialog
    // returns only once it is closed, and the next steps go on inside it.
    void nextStep()
    {
        if (m_step >= m_steps.size()) {
            say(QStringLiteral("steps done"));
            return;
        }
        const QString step = m_steps.at(m_step++);
        if (step == u"progress end") {
            // The run over, its window gone.
            frmMessage* progress = frmMessage::Instance();
            if (progress && progress->isVisible()) {
                --m_step;
                QTimer::singleShot(10, this, [this] { nextStep(); });
                return;
            }
            say(QStringLiteral("progress ended"));
            QTimer::singleShot(100, this, [this] { nextStep(); });
            return;
        }
        if (step == u"reports closed") {
            // Every report window gone and no box up: a save over, its
            // messages answered.
            const auto reportShown = [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<frmProblemReport*>(w) && w->isVisible())
                        return true;
                return QApplication::activeModalWidget() != nullptr;
            };
            if (reportShown()) {
                --m_step;
                QTimer::singleShot(10, this, [this] { nextStep(); });
                return;
            }
            say(QStringLiteral("reports closed"));
            QTimer::singleShot(100, this, [this] { nextStep(); });
            return;
        }
        if (step == u"progress") {
            // Looked at whenever events run, also between two reports of a
            // run over the list; a box the run brought up hides its window
            // for a while.
            if (!m_progressWait.isValid())
                m_progressWait.start();
            frmMessage* progress = frmMessage::Instance();
            const bool shown = progress && progress->isVisible();
            if (shown && progress->lblMessage->text() != m_progressSeen) {
                m_progressSeen = progress->lblMessage->text();
                say(QStringLiteral("progress: ") + m_progressSeen);
            } else if (!shown && m_progressWait.elapsed() > 3000) {
                say(QStringLiteral("progress gone"));
            } else {
                --m_step;
                QTimer::singleShot(shown ? 0 : 10, this, [this] { nextStep(); });
                return;
            }
            m_progressWait.invalidate();
            QTimer::singleShot(0, this, [this] { nextStep(); });
            return;
        }
        say(QStringLiteral("step ") + step);
        // A header's click is taken during a run over the list: the next
        // step goes on inside it.
        const int delay = step.startsWith(u"wait:") ? step.mid(5).toInt() : step.startsWith(u"header:") ? 0 : 100;
        QTimer::singleShot(delay, this, [this] { nextStep(); });
        QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                            : QApplication::activeWindow();
        const auto named = [&](const QString& name) -> QWidget* {
            for (QWidget* top : {front, static_cast<QWidget*>(listWindow())})
                if (top)
                    for (QWidget* w : top->findChildren<QWidget*>(name))
                        if (w->isVisible())
                            return w;
            say(QStringLiteral("no widget ") + name);
            return nullptr;
        };
        if (step.startsWith(u"item:"))
            clickItem(step.mid(5));
        else if (step.startsWith(u"select:"))
            selectReport(step.mid(7).toInt());
        else if (step.startsWith(u"type:"))
            typeText(step.mid(5));
        else if (step.startsWith(u"key:"))
            press(QKeySequence(step.mid(4)));
        else if (step.startsWith(u"focus:")) {
            if (QWidget* w = named(step.mid(6))) {
                w->window()->activateWindow();
                w->setFocus(Qt::OtherFocusReason);
            }
        } else if (step.startsWith(u"click:")) {
            if (QWidget* w = named(step.mid(6)))
                QTest::mouseClick(w, Qt::LeftButton);
        } else if (step == u"rows") {
            sayRows();
        } else if (step.startsWith(u"clip:")) {
            QGuiApplication::clipboard()->setText(step.mid(5));
        } else if (step.startsWith(u"shot:")) {
            QGuiApplication::primaryScreen()->grabWindow(0).save(step.mid(5));
        } else if (step.startsWith(u"header:")) {
            clickHeader(step.mid(7));
        } else if (step.startsWith(u"tab:")) {
            if (QTabWidget* tabs = front ? front->findChild<QTabWidget*>() : nullptr)
                tabs->setCurrentIndex(step.mid(4).toInt());
        }
    }

    QTimer m_watch;
    QStringList m_steps;
    qsizetype m_step = 0;
    QString m_progressSeen; // the progress message a "progress" step saw last
    QElapsedTimer m_progressWait;
    bool m_stepsStarted = false;
    QPointer<QWidget> m_lastModal;
    QPointer<QWidget> m_accepted;
    QStringList m_keys;
    QString m_goFile;
    QString m_whileWaiting;
    QString m_accept;
    QString m_leave;
    QString m_escape;
    std::pair<QString, QStringList> m_dialogKeys; // a dialog's class and the keys pressed in it
    QElapsedTimer m_underWay;
    QElapsedTimer m_progressUp;
    int m_signalInProgress = -1;
    bool m_progressSignalled = false;
    bool m_watchingRequests = false;
    bool m_whileWaitingDone = false;
    bool m_watchFromStart = false;
    bool m_connect = true;
    bool m_keysPressed = false;
    bool m_cancelProbe = false;
    bool m_closeErrors = false;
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
