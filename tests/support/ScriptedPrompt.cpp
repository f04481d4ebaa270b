/*
 * Answers the client's questions from queues and records them for the test to check. A question is
 * logged before its queue is looked at, so it shows up even when no answer was supplied; answers
 * are used up from the front, and the three file choosers share one queue.
 */
#include "ScriptedPrompt.h"

ScriptedPrompt::ScriptedPrompt()
{
    UserPrompt::install(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    // Installs null and does not put back an earlier prompt, so the lifetimes of two of these
    // should not overlap.
    UserPrompt::install(nullptr);
}

QString ScriptedPrompt::messageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                                   const QString& helpTopic)
{
    asked.append({QStringLiteral("messageBox"), message, title, buttons, icon});
    if (messageBoxAnswers.empty())
        return UserPrompt::messageBox(message, buttons, icon, title, helpTopic);
    QString a = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return a;
}

int ScriptedPrompt::msgBox(const QString& prompt, int style, const QString& title)
{
    // The mask leaves the icon bits of the style: 36, a question with Yes and No, is recorded with
    // icon 32.
    asked.append({QStringLiteral("msgBox"), prompt, title, QString::number(style), style & 0x70});
    if (msgBoxAnswers.empty())
        return Vb::DefaultAnswer(style);
    const int a = msgBoxAnswers.front();
    msgBoxAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedPrompt::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    // The default text is kept in the buttons member.
    asked.append({QStringLiteral("inputBox"), prompt, title, defaultText, 0});
    // An empty queue counts as a cancelled box; a test can also queue nullopt to cancel at a
    // chosen point.
    if (inputAnswers.empty())
        return std::nullopt;
    auto a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
}

QString ScriptedPrompt::nextFile(const QString& kind, const QString& title, const QString& dir, const QString& filter)
{
    asked.append({kind, dir, title, filter, 0});
    if (fileAnswers.empty())
        return {};
    QString a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

QString ScriptedPrompt::openFileName(const QString& title, const QString&, const QString&)
{
    return nextFile(QStringLiteral("openFileName"), title);
}

QString ScriptedPrompt::saveFileName(const QString& title, const QString& dir, const QString& filter)
{
    return nextFile(QStringLiteral("saveFileName"), title, dir, filter);
}

QString ScriptedPrompt::folderName(const QString& title, const QString& dir)
{
    return nextFile(QStringLiteral("folderName"), title, dir);
}

void ScriptedPrompt::statusText(const QString& text)
{
    statusTexts.append(text);
}

void ScriptedPrompt::waitPointer(bool busy)
{
    // Counts nesting, so balanced calls bring it back to 0.
    waitDepth += busy ? 1 : -1;
}

void ScriptedPrompt::displayError(qint32 number, const QString& source, const QString& description,
                                  const QString& title)
{
    errors.append({number, source, description, title});
}

QString ScriptedPrompt::progressMessage(const QString& message, const QString&)
{
    progressTexts.append(message);
    // An empty message takes no answer, so with "" and "Cancel" queued the second real message is
    // cancelled even if a close came between.
    if (message.isEmpty() || progressAnswers.empty())
        return {};
    QString a = progressAnswers.front();
    progressAnswers.pop_front();
    return a;
}

void ScriptedPrompt::showHelp(const QString& topic)
{
    helpTopics.append(topic);
}
