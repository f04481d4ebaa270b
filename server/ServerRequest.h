#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <limits>
#include <optional>
#include <utility>

// The number a text holds, written as the client writes numbers: decimal
// digits without sign, blank or leading zero ("0" itself is one), read whole.
// Nothing for any other text, nor for a number beyond 64 bits, which is
// outside every range a request may name. Every number a request names is
// read by it: parameters, the items of a report list, the lines of a copy
// list and the number of an upload's name.
std::optional<qint64> ReadNumber(QStringView text);

// One request to the server page, as the HTTP front end decoded it.
struct ServerRequest {
    QString method;   // "GET" or "POST"
    QString function; // the "function" parameter; empty for the bare page
    QList<std::pair<QString, QString>> params;
    QByteArray body;
    // The account the request authenticated with; empty when the server asks
    // for none.
    QString account;

    // Parameter names compare without regard to case, as the page's own
    // query-string lookup does. A missing required one is error 5.
    QString param(const char* name) const;
    std::optional<QString> optionalParam(const char* name) const;
    // A number parameter (ReadNumber) from min to max; anything else is
    // error 5.
    qint64 numberParam(const char* name, qint64 min = std::numeric_limits<qint64>::min(),
                       qint64 max = std::numeric_limits<qint64>::max()) const;
};

// A reply: text replies travel in Windows-1252.
struct ServerReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=windows-1252";

    static ServerReply text(const QString& text);
    static ServerReply bytes(QByteArray bytes);
    // "Error", a blank, the number left-aligned in five places and the text, so
    // that the number stands from character 7 and the text from character 12
    // for numbers of up to four digits ("Error 53   File not found").
    static ServerReply error(qint32 number, const QString& text);
};
