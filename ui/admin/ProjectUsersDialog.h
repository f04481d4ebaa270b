#pragma once

#include <QString>

#include <functional>

class QWidget;

// The project users dialog, reached through this hook until it is part of
// the program: modal over `over`, with its caption, the project's cache
// folder and its subdirectory. Empty: the command ends after its checks.
using ProjectUsersDialogHook =
    std::function<void(QWidget* over, const QString& caption, const QString& projectPath, const QString& projectSubdir)>;
ProjectUsersDialogHook& ProjectUsersDialog();
