#pragma once

#include <QString>

#include <optional>

// Message-box style flags and answers, as callers combine and compare them.
namespace Vb {
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
constexpr int vbDefaultButton1 = 0;
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;

constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

// The answer of a style's default button (what Enter gives).
int DefaultAnswer(int style);
} // namespace Vb

// The one door through which code below the windows asks the user anything or
// shows feedback. The program installs the Qt implementation; tests install a
// scripted one. With none installed every question takes its default answer.
class UserPrompt {
public:
    virtual ~UserPrompt() = default;

    // The client's own message box: buttons is a ";"-list of one to three
    // captions ("&Yes;&No"); icon is 16, 32, 48, 64 or 0. Returns the caption
    // pressed with every "&" removed.
    virtual QString messageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                               const QString& helpTopic = {});

    // The platform message box: style is a sum of Vb flags; returns Vb::vbOK ... Vb::vbNo.
    virtual int msgBox(const QString& prompt, int style, const QString& title);

    // A one-line text; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText);

    // File and folder choosers; the empty text when cancelled.
    virtual QString openFileName(const QString& title, const QString& dir, const QString& filter);
    virtual QString saveFileName(const QString& title, const QString& dir, const QString& filter);
    virtual QString folderName(const QString& title, const QString& dir);

    // Feedback: the status-bar text of the active main window, and the wait pointer.
    virtual void statusText(const QString& text);
    virtual void waitPointer(bool busy);

    // The error window that ends an error chain; returns when the user closes it.
    virtual void displayError(qint32 number, const QString& source, const QString& description, const QString& title);

    // The modeless progress window with its Stop button: returns "Cancel" when
    // Stop was pressed since the previous call (the window is closed then),
    // else ""; an empty message closes the window.
    virtual QString progressMessage(const QString& message, const QString& title);

    // Opens a help topic page and returns at once.
    virtual void showHelp(const QString& topic);

    static UserPrompt& current();
    // Installs p (not owned); nullptr restores the default-answer prompt.
    static void install(UserPrompt* p);
};

// The wait pointer for as long as it lives, on every way out.
class WaitPointer {
public:
    WaitPointer() { UserPrompt::current().waitPointer(true); }
    ~WaitPointer() { UserPrompt::current().waitPointer(false); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};
