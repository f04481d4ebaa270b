#pragma once

#include <QString>

// The progress window of long loops.
namespace MSG {

// Shows or updates the progress window with its Stop button. Returns "Cancel"
// when the user pressed Stop since the previous call (the window is closed
// then), else "". An empty message closes the window. Callers let window
// events run between calls, so a click on Stop can take effect.
QString ShowProgressMessage(const QString& message, const QString& title);

} // namespace MSG
