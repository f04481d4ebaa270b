#pragma once

#include <QString>
#include <QValidator>

// Query and view names become file names, so they never hold ";", ".", "\",
// "/", ":", "*", "?", the double quote, "<", ">" or "|" (nor control
// characters such as line breaks).
namespace NameFilter {

inline const QString RefusedCharacters = QStringLiteral(";.\\/:*?\"<>|");

bool IsRefused(QChar c);
// The text without its refused characters.
QString Filtered(const QString& text);

} // namespace NameFilter

// Keeps a name box free of the refused characters on every way text comes in
// (typing, pasting, dropping, setting it from code): they are dropped, and
// dropped() is emitted so the window can beep.
class NameValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;

signals:
    void dropped() const;
};
