#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

struct ListedReports;

// The number a text holds, written as the client writes numbers: decimal
// digits without sign, blank or leading zero ("0" itself is one), read whole.
// Nothing for any other text, nor for a number beyond 64 bits, which is
// outside every range a request may name. Every number a request names is
// read by it: parameters, the items of a report list, the lines of a copy
// list and the number of an upload's name.
std::optional<qint64> ReadNumber(QStringView text);

// The bytes of a parameter's value, in the client's code page: percent-
// encoded as they came ("%3B", "+" for a blank) when encoded is set, so a
// value of a form body is read where it lies, never copied whole.
struct ParamBytes {
    QByteArrayView bytes;
    bool encoded = false;

    // Calls f(char) with every byte of the value, decoded.
    template <class F>
    void forEachByte(F&& f) const
    {
        const qsizetype n = bytes.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char c = bytes[i];
            if (!encoded) {
                f(c);
            } else if (c == '+') {
                f(' ');
            } else if (c == '%' && i + 2 < n && HexDigit(bytes[i + 1]) >= 0 && HexDigit(bytes[i + 2]) >= 0) {
                f(char(HexDigit(bytes[i + 1]) * 16 + HexDigit(bytes[i + 2])));
                i += 2;
            } else {
                f(c);
            }
        }
    }
    // The value decoded, up to maxBytes of it.
    QByteArray decoded(qsizetype maxBytes = std::numeric_limits<qsizetype>::max()) const;
    static int HexDigit(char c)
    {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    }
};

// One request to the server page, as the HTTP front end decoded it.
struct ServerRequest {
    QString method;   // "GET" or "POST"
    QString function; // the "function" parameter; empty for the bare page
    // The parameters of the query, decoded; those of a form body are read
    // where they lie in the body, when asked for.
    struct Param {
        QByteArray name;
        QByteArray value;
        bool tooLong = false; // a value over MaxTextParam, kept without its bytes
    };
    QList<Param> params;
    QByteArray body;
    bool formBody = false; // the body holds parameters ("a=1&b=2", percent-encoded)
    // The account the request authenticated with; empty when the server asks
    // for none.
    QString account;
    // The report list as the page read it while reckoning the reply's size,
    // so the list is read once.
    std::shared_ptr<const ListedReports> listed;
    // Called as the request makes a new report store, before any of its
    // files: where a fault rule kills the server in the middle of a request.
    std::function<void()> atNewStore;

    // Lets go of the body, once the parameters read from it alone are read:
    // those of the names given are kept apart first.
    void dropBody(std::initializer_list<const char*> keep);

    // The longest value a text parameter has: no name, user or number
    // comes near it.
    static constexpr qsizetype MaxTextParam = 64 * 1024;

    // Parameter names compare without regard to case, as the page's own
    // query-string lookup does. A missing required one is error 5, and so
    // is a value over MaxTextParam.
    QString param(const char* name) const;
    std::optional<QString> optionalParam(const char* name) const;
    // A value's bytes, however long, for a list read as it lies.
    std::optional<ParamBytes> paramBytes(const char* name) const;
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
