#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The main window activated last (a problem list or a problem report window),
// or none before the first is activated. Each main window stores itself here
// when it is activated; dialogs centre over it and status texts go to it.
QPointer<QWidget>& gfrmActiveForm();

namespace ActiveForm {

// How a status-bar text reaches the main windows. Until the list window puts
// its own here, the text goes to the status bar of the active window when it
// is a QMainWindow.
using StatusTextHandler = std::function<void(const QString&)>;
void setStatusTextHandler(StatusTextHandler handler);
void ShowStatusText(const QString& text);

} // namespace ActiveForm
