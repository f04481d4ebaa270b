/*
 * Turns names, texts and numbers into pieces of SQL. Names and texts that do not fit raise an
 * error, while an unreadable number comes back as nullopt for the caller to handle.
 */
#include "model/query/SqlText.h"

#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include <QRegularExpression>

QString SqlText::Identifier(const QString& name)
{
    bool ok = !name.isEmpty();
    // A square bracket inside the name would end the quoted identifier early.
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'[' || c == u']')
            ok = false;
    if (!ok)
        Raise(VbErr::InvalidProcedureCall, Local::ResolveLocString(8410, {QStringLiteral("$FieldName"), name}));
    return u'[' + name + u']';
}

QString SqlText::TextLiteral(const QString& value)
{
    if (value.contains(QChar(0)))
        Raise(VbErr::InvalidProcedureCall, Local::ResolveLocString(8414));
    QString quoted = value;
    // "it's" becomes 'it''s', so the quote does not close the literal.
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

std::optional<QString> SqlText::DecimalNumber(const QString& typed)
{
    QString v = typed;
    v.replace(u',', u'.');
    // "1.234,5" has become "1.234.5" and now turns into "1234.5". One point at most is dropped, so
    // "1.234.567,8" still has two and fails the pattern below.
    if (v.count(u'.') >= 2)
        v.remove(v.indexOf(u'.'), 1);
    v = UTIL::TrimBlanks(v);
    // Takes "5." and ".5" but neither a lone "." nor an exponent such as "1e5".
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!number.match(v).hasMatch())
        return std::nullopt;
    return v;
}

QString SqlText::DaySerial(double serial)
{
    return UTIL::NumberText(serial, 15, u'.');
}
