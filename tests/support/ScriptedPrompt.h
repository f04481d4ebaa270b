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
        QString text;    // message or prompt; the start folder (or file) of a chooser
        QString title;
        QString buttons; // messageBox buttons, the msgBox style as a number, or a chooser's filter
        int icon = 0;
    };

    std::deque<QString> messageBoxAnswers; // captions without "&"
    std::deque<int> msgBoxAnswers;         // Vb::vbYes ...
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QString> fileAnswers;       // open, save and folder choosers

    std::deque<QString> progressAnswers;   // "" or "Cancel", one per progress call

    struct ShownError {
        qint32 number = 0;
        QString source;
        QString description;
        QString title;
    };

    QList<Asked> asked;
    QStringList statusTexts;
    int waitDepth = 0;
    QList<ShownError> errors;        // error windows shown
    QStringList progressTexts;       // every progress message, "" for a close
    QStringList helpTopics;          // topics opened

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

private:
    QString nextFile(const QString& kind, const QString& title, const QString& dir = {}, const QString& filter = {});
};
