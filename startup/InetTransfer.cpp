#include "startup/InetTransfer.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace {
int g_secondMs = 1000;
qint64 g_replyLimit = InetTransfer::MaxReplyBytes;

// What the network layer may hold of a body before it waits for us to take
// it: the body is kept once, in the transport, not twice.
constexpr qint64 ReadBufferBytes = 1024 * 1024;

// A request body that cannot be rewound: when a connection drops after the
// request went out, the network layer cannot send it again by itself and
// reports the loss instead.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    // One rewind is allowed after the server asked for credentials: it has
    // refused the request without carrying it out.
    void allowRewind() { m_rewindAllowed = true; }
    bool reset() override
    {
        if (!m_rewindAllowed)
            return false;
        m_rewindAllowed = false;
        m_pos = 0;
        return true;
    }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos; }
    bool atEnd() const override { return m_pos >= m_data.size(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = qMin(max, qint64(m_data.size()) - m_pos);
        if (n <= 0)
            return m_pos >= m_data.size() ? -1 : 0;
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
    bool m_rewindAllowed = false;
};

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

// A failure of the transfer itself, as opposed to a reply whose HTTP status
// says the server failed (its page is the reply then). A reply cut short
// after its headers is a failure too.
bool isTransferFailure(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    if (code == QNetworkReply::NoError)
        return false;
    if (code == QNetworkReply::ContentReSendError)
        return true;
    const bool httpStatus = (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
    return !httpStatus;
}

// Failures that leave no doubt that the request never reached the server.
bool neverLeft(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<InetTransfer>& transferSlot()
{
    static std::unique_ptr<InetTransfer> slot;
    return slot;
}
} // namespace

InetTransfer::InetTransfer()
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_timedOut = true;
            m_reply->abort();
        }
    });
    connect(&m_nam, &QNetworkAccessManager::authenticationRequired, this, &InetTransfer::onAuthenticationRequired);
}

InetTransfer::~InetTransfer()
{
    if (m_reply) {
        QNetworkReply* r = m_reply;
        m_reply = nullptr;
        r->abort();
    }
}

void InetTransfer::setSecondLength(int milliseconds)
{
    g_secondMs = milliseconds > 0 ? milliseconds : 1000;
}

int InetTransfer::secondLength()
{
    return g_secondMs;
}

void InetTransfer::setReplyLimit(qint64 bytes)
{
    g_replyLimit = bytes > 0 ? bytes : MaxReplyBytes;
}

qint64 InetTransfer::replyLimit()
{
    return g_replyLimit;
}

QString InetTransfer::DisplayUrl(const QString& url)
{
    QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid())
        return url;
    u.setUserInfo(QString());
    return u.toString(QUrl::FullyEncoded);
}

QString InetTransfer::WithoutUserInfo(const QString& address)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    // The host part ends at the path, the query or the fragment; user
    // information is everything before its last "@".
    qsizetype end = address.size();
    for (QChar c : {u'/', u'?', u'#'}) {
        const qsizetype at = address.indexOf(c, start);
        if (at >= 0 && at < end)
            end = at;
    }
    if (end <= start)
        return address;
    const qsizetype at = address.lastIndexOf(u'@', end - 1);
    if (at < start)
        return address;
    return address.left(start) + address.mid(at + 1);
}

void InetTransfer::applyCredentialChanges()
{
    // New login settings (a new Connect) must not be answered from the
    // network layer's cache of the old ones.
    const QByteArray key = QCryptographicHash::hash(
        (Settings().gstrLoginRequired + u'\n' + Settings().gstrLoginName + u'\n' + Settings().gstrPassword).toUtf8(),
        QCryptographicHash::Sha256).toHex();
    if (key != m_credentialKey) {
        if (!m_credentialKey.isEmpty())
            m_nam.clearAccessCache();
        m_credentialKey = QString::fromLatin1(key);
    }
}

void InetTransfer::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    if (Settings().gstrLoginRequired != u"yes")
        return;
    // Answer once per request: refused credentials end the request with the
    // server's page instead of asking again and again.
    if (reply->property("vtCredentialsGiven").toBool())
        return;
    // Credentials go only to the server page's own origin, never to a host a
    // redirect leads to.
    if (!sameOrigin(reply->url(), reply->request().url()))
        return;
    reply->setProperty("vtCredentialsGiven", true);
    authenticator->setUser(Settings().gstrLoginName);
    authenticator->setPassword(Settings().gstrPassword);

}

void InetTransfer::emitState(State state)
{
    if (m_quiet)
        return;
    const QString& kind = RunState().gstrInetRequest;
    if (state == icResponseReceived && kind == InetRequestKinds::Connect)
        RunState().gblnConnectResponseReceived = true;
    if (state == icResponseCompleted && (kind == InetRequestKinds::GetFile || kind == InetRequestKinds::UpdateDatabaseDesign))
        RunState().gblnInetResponseComplete = true;
    emit StateChanged(int(state));
}

void InetTransfer::Execute(const QString& url, const QByteArray& operation, const QByteArray& body,
                           const Headers& headers, bool sendOnce)
{
    // Nothing could wait for the reply any more: the request is not sent.
    if (m_loopsEnded)
        Raise(ProgramErrorNumbers::ProgramEnding, QStringLiteral("The program is ending."));
    if (StillExecuting())
        Raise(ErrStillExecuting, QStringLiteral("Still executing last request"));
    // Past the end's bound a request would be cut before its answer, though
    // it might be carried out: it is not sent.
    if (const QDeadlineTimer& bound = endBound(m_givingBack > 0); !bound.isForever() && bound.hasExpired()) {
        m_lastError = ProgramErrorNumbers::ProgramEnding;
        m_lastErrorDescription = QStringLiteral("The program is ending.");
        m_lastSent = false;
        m_aborted = true;
        m_lastStatus = 0;
        RaiseLastError();
    }

    QUrl u(url, QUrl::TolerantMode);
    // Credentials travel only in the authentication exchange, never in a URL.
    u.setUserInfo(QString());
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        Raise(ErrTransferFailed, QStringLiteral("The server address is not a valid http or https address."));

    applyCredentialChanges();
    if (sendOnce)
        prepareSendOnce(u);
    start(u, operation, body, headers, sendOnce);
}

void InetTransfer::prepareSendOnce(const QUrl& url)
{
    if (Settings().gstrLoginRequired != u"yes") {
        // A fresh connection: an idle one the server has meanwhile closed
        // would lose the request without our knowing whether it arrived.
        m_nam.clearConnectionCache();
        return;
    }
    // With a login the request must go out on a connection that has just
    // answered and is authenticated, so the credentials travel with it and it
    // is never sent again for the challenge. A plain read of the page itself
    // makes sure of that.
    if (m_lastAnswer.isValid() && !m_lastAnswer.hasExpired(FreshConnectionMs) && sameOrigin(m_lastAnswerUrl, url))
        return;
    QUrl page = url;
    page.setQuery(QString());
    m_quiet = true;
    start(page, "GET", {}, {}, false);
    WaitWhileExecuting();
    m_quiet = false;
    if (m_lastError != 0) {
        m_lastSent = false;
        RaiseLastError();
    }
}

void InetTransfer::start(const QUrl& u, const QByteArray& operation, const QByteArray& body, const Headers& headers,
                         bool sendOnce)
{
    // The last reply goes now, not when the event the caller runs in ends: a
    // synchronisation inside one window event makes hundreds of requests.
    // Started from a handler of the last one's end, it is still emitting.
    if (QNetworkReply* last = std::exchange(m_last, nullptr)) {
        if (m_finishing > 0)
            last->deleteLater();
        else
            delete last;
    }

    QNetworkRequest req(u);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& h : headers)
        req.setRawHeader(h.first, h.second);

    QNetworkReply* reply = nullptr;
    if (sendOnce) {
        auto* device = new OneShotBody(body);
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        req.setHeader(QNetworkRequest::ContentLengthHeader, qint64(body.size()));
        reply = m_nam.sendCustomRequest(req, operation, device);
        device->setParent(reply);
    } else if (operation == "GET" && body.isEmpty()) {
        reply = m_nam.get(req);
    } else {
        reply = m_nam.sendCustomRequest(req, operation, body);
    }

    m_reply = reply;
    m_runningGivesBack = m_givingBack > 0;
    m_timedOut = false;
    m_aborted = false;
    m_lastSent = false;
    m_lastError = 0;
    m_lastStatus = 0;
    m_lastErrorDescription.clear();
    m_body = QByteArray();
    m_bodyRead = 0;
    m_refusedLength = -1;
    reply->setReadBufferSize(ReadBufferBytes);

    connect(reply, &QNetworkReply::socketStartedConnecting, this, [this, reply] {
        if (reply == m_reply)
            emitState(icConnecting);
    });
    connect(reply, &QNetworkReply::requestSent, this, [this, reply] {
        if (reply != m_reply)
            return;
        m_lastSent = true;
        emitState(icRequestSent);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply != m_reply)
            return;
        emitState(icReceivingResponse);
        // A body announced too long is refused before any of it is read; one
        // within the limit gets its room at once.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > g_replyLimit)
            refuseLength(reply, length.toLongLong());
        else if (length.isValid() && length.toLongLong() > m_body.size())
            m_body.reserve(qsizetype(length.toLongLong()));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_reply)
            takeBody(reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });

    startTimer();
    emitState(icRequesting);
}

void InetTransfer::takeBody(QNetworkReply* reply)
{
    if (m_refusedLength >= 0)
        return;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    const qint64 had = m_body.size();
    if (had + available > g_replyLimit) {
        refuseLength(reply, had + available);
        return;
    }
    m_body.resize(qsizetype(had + available));
    const qint64 got = reply->read(m_body.data() + had, available);
    m_body.resize(qsizetype(had + qMax<qint64>(got, 0)));
}

void InetTransfer::refuseLength(QNetworkReply* reply, qint64 length)
{
    m_refusedLength = length;
    m_body = QByteArray();
    reply->abort();
}

void InetTransfer::finish(QNetworkReply* reply)
{
    if (reply != m_reply)
        return;
    ++m_finishing;
    const auto finished = qScopeGuard([this] { --m_finishing; });
    m_timer->stop();
    takeBody(reply);
    // The end's bound, not the server, cut it: stopped on purpose, and the
    // bound has passed (a timer may fire a little early).
    if (m_timedOut && m_timerIsEndBound) {
        m_aborted = true;
        (m_runningGivesBack ? m_giveBackBy : m_endBy) = QDeadlineTimer(0);
    }
    if (m_loopsEnded || (m_timedOut && m_aborted)) {
        m_lastError = ProgramErrorNumbers::ProgramEnding;
        m_lastErrorDescription = QStringLiteral("The program is ending.");
    } else if (m_refusedLength >= 0) {
        m_lastError = ErrTransferFailed;
        m_lastErrorDescription =
            QStringLiteral("The server's reply is longer than %1 bytes.").arg(g_replyLimit);
    } else if (m_timedOut) {
        m_lastError = ErrRequestTimedOut;
        m_lastErrorDescription = QStringLiteral("Request timed out");
    } else if (m_aborted) {
        m_lastError = ErrTransferFailed;
        m_lastErrorDescription = QStringLiteral("The transfer was stopped.");
    } else if (isTransferFailure(reply->error())) {
        m_lastError = ErrTransferFailed;
        m_lastErrorDescription = reply->error() == QNetworkReply::ContentReSendError
            ? QStringLiteral("The connection was closed before the server replied.")
            : reply->errorString();
    }
    // Unless the connection never came about, the request may have reached
    // the server.
    if (m_lastError != 0 && !neverLeft(reply->error()))
        m_lastSent = true;
    // The server asked for credentials: it refused the request without
    // carrying it out, and the next attempt carries them.
    if (reply->error() == QNetworkReply::ContentReSendError && reply->property("vtCredentialsGiven").toBool())
        m_lastSent = false;
    if (m_lastError == 0) {
        m_lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_lastAnswer.start();
        m_lastAnswerUrl = reply->url();
    }
    m_last = reply;
    m_reply = nullptr;
    if (m_lastError != 0) {
        emitState(icError);
    } else {
        emitState(icResponseReceived);
        emitState(icResponseCompleted);
    }
    emit RequestEnded();
}

namespace {
// Whole milliseconds, rounded up, to a bound that has not passed.
int msTo(const QDeadlineTimer& bound)
{
    return int(qMax<qint64>(1, (bound.remainingTimeNSecs() + 999999) / 1000000));
}
} // namespace

void InetTransfer::startTimer()
{
    const qint64 ms = qint64(qMax(1, int(RequestTimeout))) * g_secondMs;
    const QDeadlineTimer& bound = endBound(m_runningGivesBack);
    m_timerIsEndBound = !bound.isForever() && msTo(bound) < ms;
    m_timer->start(m_timerIsEndBound ? msTo(bound) : int(ms));
}

void InetTransfer::EndBy(QDeadlineTimer commandsBy, QDeadlineTimer giveBackBy)
{
    m_endBy = commandsBy;
    m_giveBackBy = giveBackBy;
    const QDeadlineTimer& bound = endBound(m_runningGivesBack);
    if (m_reply && m_timer->isActive() && !bound.isForever() && m_timer->remainingTime() > msTo(bound)) {
        m_timerIsEndBound = true;
        m_timer->start(msTo(bound));
    }
}

void InetTransfer::Abort()
{
    if (!m_reply)
        return;
    m_aborted = true;
    m_reply->abort();
}

void InetTransfer::WaitWhileExecuting()
{
    while (m_reply) {
        QEventLoop loop;
        connect(this, &InetTransfer::RequestEnded, &loop, &QEventLoop::quit);
        // A loop that cannot start (-1): the application has been told to
        // leave its event loops, as the program's end does, and from now on
        // every loop returns at once. Waiting on would spin for good, so the
        // request is stopped and fails.
        if (loop.exec() >= 0 || !m_reply)
            continue;
        m_loopsEnded = true;
        QNetworkReply* reply = m_reply;
        m_aborted = true;
        reply->abort();
        if (reply == m_reply)
            finish(reply);
    }
}

QByteArray InetTransfer::GetChunk(qint64 maxBytes)
{
    if (m_reply || maxBytes <= 0 || m_bodyRead >= m_body.size())
        return {};
    const qint64 n = qMin(maxBytes, qint64(m_body.size()) - m_bodyRead);
    QByteArray out = m_bodyRead == 0 && n == m_body.size() ? std::exchange(m_body, QByteArray()) : m_body.mid(m_bodyRead, n);
    m_bodyRead = m_body.isEmpty() ? 0 : m_bodyRead + n;
    return out;
}

void InetTransfer::RestoreOutcome(const Outcome& outcome)
{
    m_lastError = outcome.Error;
    m_lastErrorDescription = outcome.ErrorDescription;
    m_lastSent = outcome.Sent;
    m_aborted = outcome.Stopped;
    m_lastStatus = outcome.Status;
}

void InetTransfer::RaiseLastError() const
{
    if (m_lastError != 0)
        Raise(m_lastError, m_lastErrorDescription);
}

QByteArray InetTransfer::OpenUrl(const QString& url, bool sendOnce)
{
    Execute(url, "GET", {}, {}, sendOnce);
    WaitWhileExecuting();
    RaiseLastError();
    return GetChunk(std::numeric_limits<qint64>::max());
}

InetTransfer& InetComm::Inet()
{
    auto& slot = transferSlot();
    if (!slot) {
        slot = std::make_unique<InetTransfer>();
        // The network objects must go before the application object does.
        static bool registered = false;
        if (!registered && QCoreApplication::instance()) {
            registered = true;
            qAddPostRoutine(InetComm::ResetInet);
        }
    }
    return *slot;
}

void InetComm::ResetInet()
{
    auto& slot = transferSlot();
    // A request under way is stopped, and its waiter gets the error; the
    // component it waits on stays alive.
    if (slot && slot->StillExecuting())
        slot->Abort();
    else
        slot.reset();
}

namespace {
const bool registered = ProgramState::AddReset(&InetComm::ResetInet) && ProgramState::AddReset([] {
    g_secondMs = 1000;
    g_replyLimit = InetTransfer::MaxReplyBytes;
});
} // namespace
