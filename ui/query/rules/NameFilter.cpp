/*
 * Strips the characters that names may not hold and keeps the cursor beside the same text while
 * doing so.
 */
#include "ui/query/rules/NameFilter.h"

bool NameFilter::IsRefused(QChar c)
{
    return RefusedCharacters.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

QString NameFilter::Filtered(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!IsRefused(c))
            out += c;
    return out;
}

QValidator::State NameValidator::validate(QString& input, int& pos) const
{
    // Counted before input is overwritten: "a:b" with the cursor at 2 becomes "ab" with the cursor
    // at 1.
    int removedBeforeCursor = 0;
    for (int i = 0; i < pos && i < input.size(); ++i)
        if (NameFilter::IsRefused(input.at(i)))
            ++removedBeforeCursor;
    const QString kept = NameFilter::Filtered(input);
    if (kept.size() != input.size()) {
        input = kept;
        pos -= removedBeforeCursor;
        emit dropped();
    }
    return Acceptable;
}
