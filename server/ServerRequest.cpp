#include "server/ServerRequest.h"

#include "core/Codec.h"
#include "core/VanError.h"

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
    const QString text = param(name).trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        Raise(VbErr::InvalidProcedureCall,
              QStringLiteral("The parameter \"%1\" must be a whole number, not \"%2\".").arg(QLatin1String(name), text));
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
