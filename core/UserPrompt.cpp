/*
 * Supplies the answers given while no user interface is installed, so that code asking the user
 * goes on without one. The base class methods pick the default button or report a cancelled
 * dialog, and an interface overrides them. Callers reach whichever object is in force through
 * current, which install switches.
 */
#include "core/UserPrompt.h"

#include "core/ProgramState.h"

#include <QDebug>
#include <QStringList>

int Vb::DefaultAnswer(int style)
{
    // One row for each button set, one column for each default button; sets with fewer than three
    // buttons repeat their last one.
    static const int answers[6][3] = {
        {vbOK, vbOK, vbOK},
        {vbOK, vbCancel, vbCancel},
        {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel},
        {vbYes, vbNo, vbNo},
        {vbRetry, vbCancel, vbCancel},
    };
    // The low three bits choose the buttons, bits 256 and 512 the default: 260 gives row 4 and
    // column 1, vbNo.
    const int kind = style & 7;
    const int def = (style & 768) / 256;
    if (kind > 5)
        return vbOK;
    return answers[kind][def > 2 ? 0 : def];
}

QString UserPrompt::messageBox(const QString&, const QString& buttons, int, const QString&, const QString&)
{
    QString first = buttons.section(u';', 0, 0);
    first.remove(u'&');
    return first;
}

int UserPrompt::msgBox(const QString&, int style, const QString&)
{
    return Vb::DefaultAnswer(style);
}

std::optional<QString> UserPrompt::inputBox(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

QString UserPrompt::openFileName(const QString&, const QString&, const QString&)
{
    return {};
}

QString UserPrompt::saveFileName(const QString&, const QString&, const QString&)
{
    return {};
}

QString UserPrompt::folderName(const QString&, const QString&)
{
    return {};
}

void UserPrompt::statusText(const QString&) {}

void UserPrompt::waitPointer(bool) {}

void UserPrompt::displayError(qint32 number, const QString& source, const QString& description, const QString& title)
{
    // Nobody to show it to: keep it visible on the console at least.
    qWarning("%s", qPrintable(QStringLiteral("%1 Error %2: %3 [%4]").arg(title).arg(number).arg(description, source)));
}

QString UserPrompt::progressMessage(const QString&, const QString&)
{
    return {};
}

void UserPrompt::showHelp(const QString&) {}

namespace {
UserPrompt* g_installed = nullptr;
}

// The pointer is not owned: an installed object must be uninstalled with null before it is
// destroyed.
UserPrompt& UserPrompt::current()
{
    static UserPrompt fallback;
    return g_installed ? *g_installed : fallback;
}

void UserPrompt::install(UserPrompt* p)
{
    g_installed = p;
}

namespace {
const bool registered = ProgramState::AddReset([] { g_installed = nullptr; }) &&
                        ProgramState::AddHook("UserPrompt", [] { return g_installed != nullptr; });
} // namespace
