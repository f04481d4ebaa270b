#pragma once

#include "core/UserPrompt.h"

// The program's prompt: the client's own message box and error and progress
// windows, the platform's message box, input box and file dialogs, the folder
// chooser, the active main window's status bar and the help pages.
class QtUserPrompt : public UserPrompt {
public:
    QString messageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                       const QString& helpTopic = {}) override;
    int msgBox(const QString& prompt, int style, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString folderName(const QString& title, const QString& dir) override;
    void statusText(const QString& text) override;
    void waitPointer(bool busy) override;
    void displayError(qint32 number, const QString& source, const QString& description, const QString& title) override;
    QString progressMessage(const QString& message, const QString& title) override;
    void showHelp(const QString& topic) override;

    // Installs one program-wide instance.
    static void installForProgram();

    // The default arrow, however often the wait pointer was asked for.
    static void ResetScreenPointer();

    // A file-dialog filter in Qt's form; "Text (*.txt)|*.txt|All (*.*)|*.*" pairs become "Text (*.txt);;All (*.*)".
    static QString QtFilter(const QString& filter);
};
