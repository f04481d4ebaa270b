#pragma once

#include <QWidget>

#include <functional>

// The support window with the administrator's contact lines. Start-up puts
// the window's opener here; until then the error window's Help button is off.
namespace SupportWindow {

// Shows the support window modally, centred over the given window.
using Opener = std::function<void(QWidget* centreOver)>;
void setOpener(Opener opener);
bool IsAvailable();
void Show(QWidget* centreOver);

} // namespace SupportWindow
