/*
 * Finds line breaks in typed text and words their refusal, naming the box by its cleaned caption.
 */
#include "core/OneLineText.h"

#include "core/Local.h"

bool OneLineText::HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

QString OneLineText::BoxName(const QString& caption)
{
    QString name = caption;
    name.remove(u'&');
    name = name.trimmed();
    // One colon goes: "&Name :" leaves "Name ", hence the second trim.
    if (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

QString OneLineText::LineBreakRefused(const QString& caption)
{
    return Local::ResolveLocString(LineBreakText, {QStringLiteral("$BoxName"), BoxName(caption)});
}
