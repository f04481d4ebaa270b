/*
 * Passes progress messages to the current UserPrompt and returns its answer.
 */
#include "core/MSG.h"

#include "core/UserPrompt.h"

QString MSG::ShowProgressMessage(const QString& message, const QString& title)
{
    return UserPrompt::current().progressMessage(message, title);
}
