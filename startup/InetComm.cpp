#include "startup/InetComm.h"

#include "core/Codec.h"
#include "core/VanError.h"
#include "startup/OwedUnlocks.h"

QString InetComm::OpenURL(const QString& url, qint16 maxTries, Resend resend)
{
    qint16 attempts = 0;
    bool anySent = false;
    QString reply;
    for (;;) {
        try {
            InetTransfer& inet = Inet();
            inet.RequestTimeout = OpenUrlTimeout;
            reply = Codec::fromCp1252(inet.OpenUrl(url, resend == Resend::IfNotSent));
            break;
        } catch (VanError& e) {
            ++attempts;
            // A busy transport stays busy during immediate retries; a request
            // that changes data and may have arrived must not go out twice.
            // Nor is a request that was stopped on purpose.
            const bool mayResend = e.Number != InetTransfer::ErrStillExecuting && !Inet().LastRequestStopped()
                && (resend == Resend::Always || !Inet().LastRequestSent());
            anySent = anySent || (e.Number != InetTransfer::ErrStillExecuting && Inet().LastRequestSent());
            if (attempts > maxTries || !mayResend) {
                // A try that went out may have been carried out, though the
                // last found no server.
                if (anySent && !Inet().LastRequestSent()) {
                    InetTransfer::Outcome outcome = Inet().LastOutcome();
                    outcome.Sent = true;
                    Inet().RestoreOutcome(outcome);
                }
                e.prependSource(QStringLiteral("Inetcomm:OpenURL "));
                throw;
            }
        }
    }
    // The server is there: a lock an earlier step left on it goes back now.
    OwedUnlocks::GiveBack();
    return reply;
}

QString InetComm::HtmlToText(const QString& html)
{
    QString text = html;
    const qsizetype body = text.indexOf(QLatin1String("<body>"));
    if (body >= 0)
        text = text.mid(body + 6);
    text.remove(u'\r');
    text.remove(u'\n');
    text.replace(QLatin1String("</h2>"), QLatin1String("\r\n"));
    text.replace(QLatin1String("</p>"), QLatin1String("\r\n"));
    QString out;
    out.reserve(text.size());
    bool copying = true;
    for (QChar c : text) {
        if (c == u'<')
            copying = false;
        else if (c == u'>')
            copying = true;
        else if (copying)
            out.append(c);
    }
    return out;
}
