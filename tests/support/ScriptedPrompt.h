#pragma once

#include "core/UserPrompt.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

// A prompt for tests: answers come from queues filled by the test (the default
// answer when a queue is empty); every question asked is recorded. Installs
// itself for its lifetime.
class ScriptedPrompt : public UserPrompt {
public:
    ScriptedPrompt();
    ~ScriptedPrompt() override;

    struct Asked {
        QString kind;    // "messageBox", "msgBox", "inputBox", "openFileName", "saveFileName", "folderName"
        QString text;    // message or prompt
        QString title;
        QString buttons; // messageBox buttons, or the msgBox style as a number
        int icon = 0;
    };

    std::deque<QString> messageBoxAnswers; // captions without "&"
    std::deque<int> msgBoxAnswers;         // Vb::vbYes ...
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QString> fileAnswers;       // open, save and folder choosers

    QList<Asked> asked;
    QStringList statusTexts;
    int waitDepth = 0;

    QString messageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                       const QString& helpTopic = {}) override;
    int msgBox(const QString& prompt, int style, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& dir, const QString& filter) override;
    QString folderName(const QString& title, const QString& dir) override;
    void statusText(const QString& text) override;
    void waitPointer(bool busy) override;

private:
    QString nextFile(const QString& kind, const QString& title);
};
