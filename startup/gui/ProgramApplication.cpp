/*
 * Delivers the program's Qt events and catches the exceptions that leave a handler. notify() marks
 * the receiver as in use, passes the event to Qt and turns what is thrown into an error message
 * whose source eventSource() builds. event() takes the application's own quit request and hands it
 * to the orderly end.
 */
#include "startup/gui/ProgramApplication.h"

#include "core/ErrorLog.h"
#include "core/VanError.h"
#include "core/gui/WindowsInUse.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/gui/OrderlyEnd.h"

#include <QWidget>

namespace {

// "frmProblemReport:Event ": the window the event was for, as a source.
QString eventSource(const QObject* receiver)
{
    const QObject* owner = receiver;
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        owner = widget->window();
    return QString::fromLatin1(owner ? owner->metaObject()->className() : "Vanterm") + QStringLiteral(":Event ");
}

} // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event)
{
    // A true from DeferDeletion ends the event here, so Qt does not delete the receiver now.
    if (event->type() == QEvent::DeferredDelete && WindowsInUse::DeferDeletion(receiver))
        return true;
    // Declared outside the try so that it lasts through the catch blocks, where eventSource still
    // reads the receiver.
    const WindowsInUse::Scope inUse(receiver);
    try {
        return QApplication::notify(receiver, event);
    } catch (const VanError& e) {
        if (e.Number != ProgramErrorNumbers::ProgramEnding)
            ErrorLog::DisplayError(e.Number, eventSource(receiver) + e.Source, e.Description);
    } catch (const std::bad_alloc&) {
        ErrorLog::DisplayError(VbErr::OutOfMemory, eventSource(receiver), VbErr::Description(VbErr::OutOfMemory));
    } catch (const std::exception& e) {
        ErrorLog::DisplayError(VbErr::InternalError, eventSource(receiver), QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool ProgramApplication::event(QEvent* event)
{
    if (event->type() == QEvent::Quit) {
        // The quit is not passed on to Qt, which would leave the event loop at once with windows
        // still open. Called without a signal, so no timer forces the process out.
        OrderlyEnd::EndBySystem();
        return true;
    }
    return QApplication::event(event);
}
