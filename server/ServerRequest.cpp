/*
 * Looks up a request's parameters, turns them into text or range-checked numbers, and builds the
 * reply bodies. paramBytes searches the decoded params first and then, while formBody is set, the
 * body itself; optionalParam, param and numberParam build on it, each adding a check that raises
 * an error. A ParamBytes only views bytes that params or body own, so it must not outlive a change
 * to either. dropBody therefore copies the wanted values into params before it frees the body.
 */
#include "server/ServerRequest.h"

#include "core/Codec.h"
#include "core/VanError.h"

#include <algorithm>

std::optional<qint64> ReadNumber(QStringView text)
{
    if (text.isEmpty() || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tested before the multiplication, as a signed overflow is undefined. At n =
        // 922337203685477580 a digit 7 still passes and gives the largest value; for a digit 8 the
        // bound falls to 922337203685477579, so the text is refused.
        if (n > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

QByteArray ParamBytes::decoded(qsizetype maxBytes) const
{
    QByteArray out;
    out.reserve(std::min(bytes.size(), maxBytes));
    forEachByte([&](char c) {
        if (out.size() < maxBytes)
            out.append(c);
    });
    return out;
}

namespace {

// The name is the key, compared without regard to case. The names of a
// request's parameters are ASCII letters, which compare so in the code page.
bool sameName(ParamBytes name, QByteArrayView key)
{
    qsizetype at = 0;
    bool same = true;
    name.forEachByte([&](char c) {
        auto lower = [](char l) { return l >= 'A' && l <= 'Z' ? char(l - 'A' + 'a') : l; };
        // The index test stands before key[at], so a name longer than the key is never compared
        // past the key's end. Escapes are decoded by then: "%75ser" matches "user".
        same = same && at < key.size() && lower(c) == lower(key[at]);
        ++at;
    });
    return same && at == key.size();
}

} // namespace

std::optional<ParamBytes> ServerRequest::paramBytes(const char* name) const
{
    const QByteArrayView key(name);
    // The first match wins, so a query parameter hides one of the same name in the body.
    for (const Param& p : params)
        if (p.name.compare(key, Qt::CaseInsensitive) == 0)
            return ParamBytes{p.value, false};
    if (!formBody)
        return std::nullopt;
    // Read where they lie, pair by pair: no copy of the body is made, and
    // a body of a million pairs holds no list of them.
    const QByteArrayView form(body);
    qsizetype at = 0;
    while (at < form.size()) {
        qsizetype end = form.indexOf('&', at);
        if (end < 0)
            end = form.size();
        const QByteArrayView pair = form.sliced(at, end - at);
        // Steps over the '&'; after the last pair this lies beyond the size and ends the loop. In
        // "a=1&b=2", at goes 0, 4, 8 against a size of 7.
        at = end + 1;
        // The first '=' parts name and value, so later ones belong to the value; a pair without
        // any is a name with an empty value.
        const qsizetype eq = pair.indexOf('=');
        // A name encoded takes at most three bytes a letter.
        const QByteArrayView encodedName = eq < 0 ? pair : pair.first(eq);
        if (encodedName.size() <= 3 * key.size() && sameName(ParamBytes{encodedName, true}, key))
            return ParamBytes{eq < 0 ? QByteArrayView() : pair.sliced(eq + 1), true};
    }
    return std::nullopt;
}

void ServerRequest::dropBody(std::initializer_list<const char*> keep)
{
    if (formBody) {
        QList<Param> kept;
        for (const char* name : keep) {
            const std::optional<ParamBytes> value = paramBytes(name);
            if (!value)
                continue;
            // Measured undecoded, as in optionalParam, so a body value is refused alike before and
            // after the drop: 30000 letters, all percent-encoded, are 90000 bytes and exceed the
            // 65536 allowed.
            const bool tooLong = value->bytes.size() > MaxTextParam;
            kept.append({QByteArray(name), tooLong ? QByteArray() : value->decoded(), tooLong});
        }
        params += kept;
        formBody = false;
    }
    body = QByteArray();
}

std::optional<QString> ServerRequest::optionalParam(const char* name) const
{
    auto tooLong = [name] {
        Raise(VbErr::InvalidProcedureCall,
              QStringLiteral("The parameter \"%1\" is longer than %2 bytes.").arg(QLatin1String(name)).arg(MaxTextParam));
    };
    // Searched here before paramBytes is asked, because a ParamBytes carries no tooLong flag.
    for (const Param& p : params) {
        if (p.name.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0) {
            if (p.tooLong)
                tooLong();
            return Codec::fromCp1252(p.value);
        }
    }
    const std::optional<ParamBytes> value = paramBytes(name);
    if (!value)
        return std::nullopt;
    if (value->bytes.size() > MaxTextParam)
        tooLong();
    return Codec::fromCp1252(value->decoded());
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
    // One arg call fills both places in a single pass, so a "%1" within the client's text stays as
    // it is.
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
    // The pair goes first, so a CR LF becomes one blank instead of two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return ServerReply::text(QStringLiteral("Error ") + QString::number(number).leftJustified(5, u' ') + line);
}
