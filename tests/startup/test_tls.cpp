/*
 * Checks that the transport sends a request over TLS only when the certificate is vouched for, in
 * date and made out to the host, and that a login stays with the origin that asked for it. The
 * servers run on loopback ports, so a test can compare what the client got with what a server
 * received. The trusting fixture changes the process-wide default TLS configuration and puts the
 * old one back afterwards. That default has to be in place before a test builds its server or
 * opens a URL.
 */
#include "StartupFixture.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace {

// No test here waits for a time-out: the transport keeps its own, since the
// first TLS connection of a process reads the system's certificates, slow on
// a busy machine.
class Tls : public StartupFixture {
protected:
    // The base runs first, so the length set here is the one that stays, whatever the base chose.
    void SetUp() override
    {
        StartupFixture::SetUp();
        InetTransfer::setSecondLength(1000);
    }
};

// A TLS server whose certificate no one vouches for (a throwaway test
// certificate): the transport must refuse it and send nothing.
TEST_F(Tls, UntrustedCertificateIsNeverIgnored)
{
    // Without a TLS backend the handshake would fail for a reason that has nothing to do with the
    // certificate.
    if (!QSslSocket::supportsSsl()) {
        GTEST_SKIP() << "no TLS backend";
    }
    QFile crt(QStringLiteral(VT_TEST_DATA "/tls/selfsigned.crt"));
    QFile key(QStringLiteral(VT_TEST_DATA "/tls/selfsigned.key"));
    ASSERT_TRUE(crt.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(crt.readAll()));
    config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    QSslServer tls;
    tls.setSslConfiguration(config);
    // Port 0 lets the system choose a free port; serverPort() gives it for the URL below.
    ASSERT_TRUE(tls.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    // QSslServer queues a socket only after its handshake, so bytes collected here would be a
    // decrypted request. One signal may stand for several sockets, hence the loop.
    QObject::connect(&tls, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* s = tls.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, [&received, s] { received += s->readAll(); });
    });

    int attempts = 0;
    // Attempts are counted on the client's side, as a refused connection leaves nothing to count
    // at the server.
    QObject::connect(&InetComm::Inet(), &InetTransfer::StateChanged, [&](int s) {
        attempts += s == InetTransfer::icRequesting ? 1 : 0;
    });
    Settings().gstrLoginRequired = QStringLiteral("no");
    const QString url = QStringLiteral("https://127.0.0.1:%1/vantrel.asp?function=SaveProblemReport&filename=x").arg(tls.serverPort());
    // One first attempt and 5 repeats make the 6 expected below. IfNotSent allows repeats only
    // while the request has not gone out.
    const VanError e = raisedBy([&] { InetComm::OpenURL(url, 5, InetComm::Resend::IfNotSent); });
    EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed);
    EXPECT_TRUE(received.isEmpty());
    // The request never left, so even a change could be tried again.
    EXPECT_EQ(attempts, 6);
}

} // namespace

namespace {

// Gives a server the identity of that name: "host" reads tls/host.crt and tls/host.key under the
// test data. The key is parsed as RSA, so a test key of another type would not load.
QSslConfiguration serverTls(const QString& name)
{
    QFile crt(QStringLiteral(VT_TEST_DATA "/tls/") + name + QStringLiteral(".crt"));
    QFile key(QStringLiteral(VT_TEST_DATA "/tls/") + name + QStringLiteral(".key"));
    crt.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(crt.readAll()));
    config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    return config;
}

// The test certificate authority is trusted by this process while a test
// runs, so a refusal is for the reason the test gives and no other.
class TrustedTls : public Tls {
protected:
    // Saves the default configuration before changing it. A skip leaves m_saved null, which tells
    // TearDown that nothing was changed.
    void SetUp() override
    {
        Tls::SetUp();
        if (!QSslSocket::supportsSsl()) {
            GTEST_SKIP() << "no TLS backend";
        }
        m_saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = m_saved;
        ASSERT_TRUE(trusting.addCaCertificates(QStringLiteral(VT_TEST_DATA "/tls/test-ca.crt")));
        // Sockets made earlier keep their old configuration; only those made from now on trust the
        // test authority.
        QSslConfiguration::setDefaultConfiguration(trusting);
        Settings().gstrLoginRequired = QStringLiteral("no");
    }
    // GoogleTest calls this after a skipped SetUp too, so a null m_saved must not be installed as
    // the default.
    void TearDown() override
    {
        if (!m_saved.isNull())
            QSslConfiguration::setDefaultConfiguration(m_saved);
        Tls::TearDown();
    }

    static QString pageUrl(const QString& scheme, const QString& host, quint16 port)
    {
        return scheme + QStringLiteral("://") + host + u':' + QString::number(port) + QStringLiteral("/vantrel.asp");
    }

private:
    QSslConfiguration m_saved;
};

// The counterpart of the refusals below: with the same authority and a matching certificate, one
// request goes out and its reply comes back.
TEST_F(TrustedTls, AVouchedCertificateForTheHostIsTaken)
{
    LoopbackHttpServer tls(serverTls(QStringLiteral("host")));
    tls.handler = [](const HttpRequest&) { return HttpResponse::text("Connected"); };
    EXPECT_EQ(InetComm::OpenURL(pageUrl(QStringLiteral("https"), QStringLiteral("127.0.0.1"), tls.port()), 0),
              QStringLiteral("Connected"));
    EXPECT_EQ(tls.requests.size(), 1);
}

TEST_F(TrustedTls, AWrongHostOrAnExpiredCertificateIsRefused)
{
    for (const char* name : {"wronghost", "expired"}) {
        SCOPED_TRACE(name);
        InetComm::ResetInet();
        LoopbackHttpServer tls(serverTls(QString::fromLatin1(name)));
        const QString url = pageUrl(QStringLiteral("https"), QStringLiteral("127.0.0.1"), tls.port())
                            + QStringLiteral("?function=SaveProblemReport&filename=x");
        // Repeats are allowed here, so an empty request list covers the first attempt and the 2
        // repeats.
        const VanError e = raisedBy([&] { InetComm::OpenURL(url, 2); });
        EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed);
        EXPECT_TRUE(tls.requests.isEmpty()) << "nothing is sent over a connection that is not trusted";
    }
}

TEST_F(TrustedTls, ARedirectFromHttpsToHttpIsRefused)
{
    LoopbackHttpServer plain;
    LoopbackHttpServer tls(serverTls(QStringLiteral("host")));
    tls.handler = [&](const HttpRequest&) {
        HttpResponse r = HttpResponse::text("moved", 302);
        r.headers.append({"Location", pageUrl(QStringLiteral("http"), QStringLiteral("127.0.0.1"), plain.port()).toLatin1()});
        return r;
    };
    const VanError e = raisedBy(
        [&] { InetComm::OpenURL(pageUrl(QStringLiteral("https"), QStringLiteral("127.0.0.1"), tls.port()) + QStringLiteral("?function=GetVersion"), 0); });
    EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed);
    // The one request here shows that the certificate was accepted and the redirect was received,
    // so the error comes from the step down to http.
    EXPECT_EQ(tls.requests.size(), 1);
    EXPECT_TRUE(plain.requests.isEmpty());
}

TEST_F(TrustedTls, CredentialsNeverFollowARedirectToAnotherHostOrScheme)
{
    Settings().gstrLoginRequired = QStringLiteral("yes");
    Settings().gstrLoginName = QStringLiteral("pat");
    Settings().gstrPassword = QStringLiteral("s3cret");
    // Basic authentication sends name, colon and password in Base64, so a header equal to this
    // carries the whole login.
    const QByteArray good = "Basic " + QByteArray("pat:s3cret").toBase64();
    // The WWW-Authenticate header names the scheme to answer with; a 401 without it would not ask
    // for a Basic login.
    auto challenge = [] {
        HttpResponse r = HttpResponse::text("<html><body><p>401</p></body></html>", 401);
        r.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Vantrel\"")});
        return r;
    };

    // Where the page's server sends the client once it has its credentials;
    // every target asks for credentials too.
    LoopbackHttpServer otherHost;
    // Its certificate is one the fixture trusts, so a failed handshake cannot hide credentials
    // that would have been sent.
    LoopbackHttpServer otherScheme(serverTls(QStringLiteral("host")));
    LoopbackHttpServer otherPort;
    struct Case {
        const char* what;
        LoopbackHttpServer* target;
        QString location;
    };
    // The servers have a port each, so the last row is the narrowest change: same scheme and host
    // as the page, another port.
    const Case cases[] = {
        {"another host", &otherHost, pageUrl(QStringLiteral("http"), QStringLiteral("localhost"), otherHost.port())},
        {"another scheme", &otherScheme, pageUrl(QStringLiteral("https"), QStringLiteral("127.0.0.1"), otherScheme.port())},
        {"another port", &otherPort, pageUrl(QStringLiteral("http"), QStringLiteral("127.0.0.1"), otherPort.port())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InetComm::ResetInet();
        LoopbackHttpServer page;
        page.handler = [&](const HttpRequest& req) {
            if (req.header("Authorization") != good)
                return challenge();
            HttpResponse r = HttpResponse::text("moved", 302);
            r.headers.append({"Location", c.location.toLatin1()});
            return r;
        };
        c.target->requests.clear();
        c.target->handler = [&](const HttpRequest&) { return challenge(); };
        // Both outcomes pass, an error or a reply; what counts is what the target received.
        try {
            InetComm::OpenURL(pageUrl(QStringLiteral("http"), QStringLiteral("127.0.0.1"), page.port()), 0);
        } catch (const VanError&) {
            // Refusing the redirect altogether would do as well.
        }
        // Must be fatal, since last() needs a non-empty list.
        ASSERT_FALSE(page.requests.isEmpty());
        EXPECT_EQ(page.requests.last().header("Authorization"), good) << "the page's own server gets them";
        for (const HttpRequest& req : c.target->requests)
            EXPECT_TRUE(req.header("Authorization").isEmpty()) << req.header("Authorization").toStdString();
    }

    // The same server under the same address does get them after a redirect:
    // the check above can see credentials sent.
    InetComm::ResetInet();
    LoopbackHttpServer page;
    // The login is checked before the path, so "Connected" can only be the answer to a /moved/
    // request that carried the credentials.
    page.handler = [&](const HttpRequest& req) {
        if (req.header("Authorization") != good)
            return challenge();
        if (req.target.startsWith("/moved/"))
            return HttpResponse::text("Connected");
        HttpResponse r = HttpResponse::text("moved", 302);
        r.headers.append({"Location", "http://127.0.0.1:" + QByteArray::number(page.port()) + "/moved/vantrel.asp"});
        return r;
    };
    EXPECT_EQ(InetComm::OpenURL(pageUrl(QStringLiteral("http"), QStringLiteral("127.0.0.1"), page.port()), 0),
              QStringLiteral("Connected"));
}

} // namespace
