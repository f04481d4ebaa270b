/*
 * Keeps the one callback that opens the support window; while none is set, Show does nothing.
 */
#include "core/gui/SupportWindow.h"

#include "core/ProgramState.h"

namespace {
// Built on first use, so code running during static initialisation can already reach it.
SupportWindow::Opener& opener()
{
    static SupportWindow::Opener o;
    return o;
}
} // namespace

void SupportWindow::setOpener(Opener o)
{
    opener() = std::move(o);
}

bool SupportWindow::IsAvailable()
{
    return static_cast<bool>(opener());
}

void SupportWindow::Show(QWidget* centreOver)
{
    if (opener())
        opener()(centreOver);
}

namespace {
const bool registered = ProgramState::AddReset([] { opener() = {}; }) &&
                        ProgramState::AddHook("SupportWindow::setOpener", [] { return bool(opener()); });
} // namespace
