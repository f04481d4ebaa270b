// An error that a window event handler lets through reaches the error window
// from the program's application object, whatever kind of event raised it,
// and the program goes on; an error of the program's end passes silently.
#include "ScriptedPrompt.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/gui/ProgramApplication.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

// A box whose key and focus handlers raise what the test gives them.
class RaisingBox : public QLineEdit {
public:
    // Empty by default, so the box behaves as a plain line edit until a test sets it; whatever it
    // throws leaves through the event handler below.
    std::function<void()> onKey;
    std::function<void()> onFocusOut;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The hook runs before the base class, so when it throws the key is never typed into the
        // box.
        if (onKey)
            onKey();
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        // Here the base class goes first, so the line edit has finished losing the focus before
        // the hook may throw.
        QLineEdit::focusOutEvent(event);
        if (onFocusOut)
            onFocusOut();
    }
};

} // namespace

class EventErrorsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<QWidget> window;
    // The window owns all three widgets, so these pointers are good only from init to the window's
    // reset in cleanup.
    QPushButton* button = nullptr;
    RaisingBox* box = nullptr;
    QLineEdit* other = nullptr;

    static void raise(qint32 number) { Raise(number, QStringLiteral("Raised by the handler"), QStringLiteral("Test:Handler ")); }

    // The program still answers: a queued call and a key still arrive.
    void expectProgramGoesOn()
    {
        // Set by the queued call; QTRY_VERIFY runs the event loop until it turns true or its time
        // is up.
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        QTRY_VERIFY(ran);
        // This takes the focus from the box if it had it, which would run a focus hook still set
        // there.
        other->setFocus(Qt::OtherFocusReason);
        other->clear();
        QTest::keyClicks(other, "ok");
        QCOMPARE(other->text(), QStringLiteral("ok"));
    }

private slots:
    void init()
    {
        ProgramState::Reset();
        prompt = std::make_unique<ScriptedPrompt>();
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("frmTest"));
        auto* layout = new QVBoxLayout(window.get());
        button = new QPushButton(QStringLiteral("Go"), window.get());
        // Made without a parent: adding it to the layout hands it to the window.
        box = new RaisingBox;
        other = new QLineEdit;
        layout->addWidget(button);
        layout->addWidget(box);
        layout->addWidget(other);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Keys and focus changes need an active window; without one setFocus would not make the
        // box the application's focus widget.
        QApplication::setActiveWindow(window.get());
    }

    void cleanup()
    {
        // The window goes before the prompt, the reverse of init, so the prompt is still there
        // while the widgets are destroyed.
        window.reset();
        prompt.reset();
        ProgramState::Reset();
    }

    void eachKindOfHandlerReachesTheErrorWindow_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::newRow("button") << "button";
        QTest::newRow("key") << "key";
        QTest::newRow("focus") << "focus";
        QTest::newRow("timer") << "timer";
    }

    void eachKindOfHandlerReachesTheErrorWindow()
    {
        QFETCH(QString, handler);
        // A constant known at compile time, which is why the lambdas below can use it without
        // capturing it.
        const qint32 number = VbErr::Overflow;
        if (handler == u"button") {
            connect(button, &QPushButton::clicked, this, [] { raise(number); });
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (handler == u"key") {
            box->onKey = [] { raise(number); };
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(box, Qt::Key_A);
        } else if (handler == u"focus") {
            box->setFocus(Qt::OtherFocusReason);
            // The Tab key moves the focus away only if the box really has it, so this is checked
            // before the hook is set.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
            box->onFocusOut = [] { raise(number); };
            QTest::keyClick(box, Qt::Key_Tab);
        } else {
            // No widget is involved: the call comes straight from the event loop, so the error
            // appears only once the loop runs, in the QTRY_COMPARE below.
            QTimer::singleShot(0, this, [] { raise(number); });
        }
        QTRY_COMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].number, number);
        QCOMPARE(prompt->errors[0].description, QStringLiteral("Raised by the handler"));
        // Only the end is compared, since callers on the way up may put their own names in front.
        QVERIFY2(prompt->errors[0].source.endsWith(QStringLiteral("Test:Handler ")), qPrintable(prompt->errors[0].source));
        // Both hooks are cleared first, because the check that follows moves the focus and would
        // otherwise raise a second error.
        box->onKey = nullptr;
        box->onFocusOut = nullptr;
        expectProgramGoesOn();
        QCOMPARE(prompt->errors.size(), 1);
    }

    // The program's end unwinds quietly through the handlers.
    void theProgramsEndPassesSilently()
    {
        connect(button, &QPushButton::clicked, this, [] { raise(ProgramErrorNumbers::ProgramEnding); });
        QTest::mouseClick(button, Qt::LeftButton);
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            // Set before the throw, so the flag proves the slot was reached even though it never
            // returns normally.
            ran = true;
            raise(ProgramErrorNumbers::ProgramEnding);
        });
        QTRY_VERIFY(ran);
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(prompt->asked.isEmpty());
        expectProgramGoesOn();
    }
};

int main(int argc, char** argv)
{
    // The platform must be chosen before the application object is made; one already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramApplication app(argc, argv);
    EventErrorsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_event_errors.moc"
