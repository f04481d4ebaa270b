#include "server/ServerRequest.h"

#include "core/Codec.h"
#include "core/VanError.h"

std::optional<qint64> ReadNumber(QStringView text)
{
    if (text.isEmpty() || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (n > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

std::optional<QString> ServerRequest::optionalParam(const char* name) const
{
    const QString key = QString::fromLatin1(name);
    for (const auto& [k, v] : params)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

QString ServerRequest::param(const char* name) const
{
    auto v = optionalParam(name);
    if (!v)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("The parameter \"%1\" is missing.").arg(QLatin1String(name)));
    return *v;
}

qint64 ServerRequest::numberParam(const char* name, qint64 min, qint64 max) const
{
    const QString text = param(name);
    const std::optional<qint64> number = ReadNumber(text);
    if (!number)
        Raise(VbErr::InvalidProcedureCall,
              QStringLiteral("The parameter \"%1\" must be a whole number, not \"%2\".").arg(QLatin1String(name), text));
    const qint64 n = *number;
    if (n < min || n > max) {
        const QString range = max == std::numeric_limits<qint64>::max() ? QStringLiteral("at least %1").arg(min)
                                                                        : QStringLiteral("from %1 to %2").arg(min).arg(max);
        Raise(VbErr::InvalidProcedureCall,
              QStringLiteral("The parameter \"%1\" must be %2, not %3.").arg(QLatin1String(name), range).arg(n));
    }
    return n;
}

ServerReply ServerReply::text(const QString& text)
{
    ServerReply r;
    r.body = Codec::toCp1252(text);
    return r;
}

ServerReply ServerReply::bytes(QByteArray bytes)
{
    ServerReply r;
    r.body = std::move(bytes);
    r.contentType = "application/octet-stream";
    return r;
}

ServerReply ServerReply::error(qint32 number, const QString& text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return ServerReply::text(QStringLiteral("Error ") + QString::number(number).leftJustified(5, u' ') + line);
}
