#pragma once

#include <QString>

#include <optional>
#include <variant>

// A value that may be empty and holds either a number or the text it was read
// from, as a history entry keeps its report number, code and status: the text
// reader stores texts, the database reader numbers; both write as digits.
class NumberOrText {
public:
    NumberOrText() = default;
    NumberOrText(qint32 number) : m_value(number) {}
    NumberOrText(const QString& text) : m_value(text) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isNumber() const { return std::holds_alternative<qint32>(m_value); }

    // Decimal digits for a number, the text as read, "" when empty.
    QString text() const;
    // The value as a number: a number, or a text that is one whole number
    // after trimming; nullopt when empty or not numeric.
    std::optional<qint32> number() const;
    // The value as a number for arithmetic: empty is 0; a text that is no
    // number raises 13.
    qint32 toInt() const;

    bool operator==(const NumberOrText& other) const { return m_value == other.m_value; }

private:
    std::variant<std::monostate, qint32, QString> m_value;
};
