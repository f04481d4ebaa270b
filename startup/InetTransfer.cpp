#include "startup/InetTransfer.h"

#include "core/Globals.h"
#include "core/VanError.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <memory>

namespace {
int g_secondMs = 1000;

// A request body that cannot be rewound: when a connection drops after the
// request went out, the network layer cannot send it again by itself and
// reports the loss instead.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return (m_data.size() - m_pos) + QIODevice::bytesAvailable(); }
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
};

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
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

QString InetTransfer::DisplayUrl(const QString& url)
{
    QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid())
        return url;
    u.setUserInfo(QString());
    return u.toString(QUrl::FullyEncoded);
}

void InetTransfer::applyCredentialChanges()
{
    // New login settings (a new Connect) must not be answered from the
    // network layer's cache of the old ones.
    const QByteArray key = QCryptographicHash::hash(
        (G().gstrLoginRequired + u'\n' + G().gstrLoginName + u'\n' + G().gstrPassword).toUtf8(),
        QCryptographicHash::Sha256).toHex();
    if (key != m_credentialKey) {
        if (!m_credentialKey.isEmpty())
            m_nam.clearAccessCache();
        m_credentialKey = QString::fromLatin1(key);
    }
}

void InetTransfer::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    if (G().gstrLoginRequired != u"yes")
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
    authenticator->setUser(G().gstrLoginName);
    authenticator->setPassword(G().gstrPassword);
}

void InetTransfer::emitState(State state)
{
    const QString& kind = G().gstrInetRequest;
    if (state == icResponseReceived && kind == u"Connect")
        G().gblnConnectResponseReceived = true;
    if (state == icResponseCompleted && (kind == u"GetFile" || kind == u"UpdateDatabaseDesign"))
        G().gblnInetResponseComplete = true;
    emit StateChanged(int(state));
}

void InetTransfer::Execute(const QString& url, const QByteArray& operation, const QByteArray& body,
                           const Headers& headers, bool sendOnce)
{
    if (StillExecuting())
        Raise(ErrStillExecuting, QStringLiteral("Still executing last request"));

    QUrl u(url, QUrl::TolerantMode);
    // Credentials travel only in the authentication exchange, never in a URL.
    u.setUserInfo(QString());
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        Raise(ErrTransferFailed, QStringLiteral("The server address is not a valid http or https address."));

    applyCredentialChanges();
    if (m_last) {
        m_last->deleteLater();
        m_last = nullptr;
    }

    QNetworkRequest req(u);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& h : headers)
        req.setRawHeader(h.first, h.second);

    QNetworkReply* reply = nullptr;
    if (sendOnce) {
        // A fresh connection: an idle one the server has meanwhile closed
        // would lose the request without our knowing whether it arrived.
        m_nam.clearConnectionCache();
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
    m_timedOut = false;
    m_lastSent = false;
    m_lastError = 0;
    m_lastErrorDescription.clear();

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
        if (reply == m_reply)
            emitState(icReceivingResponse);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });

    m_timer->start(qMax(1, int(RequestTimeout)) * g_secondMs);
    emitState(icRequesting);
}

void InetTransfer::finish(QNetworkReply* reply)
{
    if (reply != m_reply)
        return;
    m_timer->stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_timedOut) {
        m_lastError = ErrRequestTimedOut;
        m_lastErrorDescription = QStringLiteral("Request timed out");
    } else if (status == 0 && reply->error() != QNetworkReply::NoError) {
        m_lastError = ErrTransferFailed;
        m_lastErrorDescription = reply->error() == QNetworkReply::ContentReSendError
            ? QStringLiteral("The connection was closed before the server replied.")
            : reply->errorString();
        if (reply->error() == QNetworkReply::ContentReSendError)
            m_lastSent = true;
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

void InetTransfer::WaitWhileExecuting()
{
    while (m_reply) {
        QEventLoop loop;
        connect(this, &InetTransfer::RequestEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QByteArray InetTransfer::GetChunk(qint64 maxBytes)
{
    if (!m_last || maxBytes <= 0)
        return {};
    return m_last->read(maxBytes);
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
    return m_last ? m_last->readAll() : QByteArray();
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
    transferSlot().reset();
}
