/*
 * Remembers the main window activated last and passes status texts on. An installed handler takes
 * each text; without one it goes to the remembered window's status bar, or nowhere if there is no
 * such QMainWindow.
 */
#include "core/gui/ActiveForm.h"

#include "core/ProgramState.h"

#include <QMainWindow>
#include <QStatusBar>

namespace {
ActiveForm::StatusTextHandler& handler()
{
    static ActiveForm::StatusTextHandler h;
    return h;
}
} // namespace

QPointer<QWidget>& gfrmActiveForm()
{
    // The QPointer turns null by itself when the window is destroyed, so no dangling pointer stays
    // here.
    static QPointer<QWidget> form;
    return form;
}

void ActiveForm::setStatusTextHandler(StatusTextHandler h)
{
    handler() = std::move(h);
}

void ActiveForm::ShowStatusText(const QString& text)
{
    if (handler()) {
        handler()(text);
        return;
    }
    if (auto* main = qobject_cast<QMainWindow*>(gfrmActiveForm().data()))
        main->statusBar()->showMessage(text);
}

namespace {
// Empties both the handler and the window, as at program start.
const bool registered = ProgramState::AddReset([] {
    handler() = {};
    gfrmActiveForm() = nullptr;
});
} // namespace
