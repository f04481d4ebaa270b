#pragma once

#include "core/InetReservation.h"
#include "startup/InetTransfer.h"

#include <QString>

// Sending requests to the server page over the one transport.
namespace InetComm {

// Whether a request may be sent again after a failed attempt.
enum class Resend {
    Always,       // it only reads: every failure is retried
    IfNotSent,    // it changes data on the server: retried only when it never went out
};

// The request time-out of a GET, in seconds.
constexpr qint16 OpenUrlTimeout = 15;

// One synchronous GET with up to maxTries immediate retries; the reply body as
// text (possibly empty, or an HTML error page). After the last attempt the
// error is raised with "Inetcomm:OpenURL " before its source.
QString OpenURL(const QString& url, qint16 maxTries, Resend resend = Resend::Always);

// The visible text of an HTML reply.
QString HtmlToText(const QString& html);

} // namespace InetComm
