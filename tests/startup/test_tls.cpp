#include "StartupFixture.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace {

class Tls : public StartupFixture {};

// A TLS server whose certificate no one vouches for (a throwaway test
// certificate): the transport must refuse it and send nothing.
TEST_F(Tls, UntrustedCertificateIsNeverIgnored)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QFile crt(QStringLiteral(VT_TEST_DATA "/tls/selfsigned.crt"));
    QFile key(QStringLiteral(VT_TEST_DATA "/tls/selfsigned.key"));
    ASSERT_TRUE(crt.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(crt.readAll()));
    config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
    QSslServer tls;
    tls.setSslConfiguration(config);
    ASSERT_TRUE(tls.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QObject::connect(&tls, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* s = tls.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, [&received, s] { received += s->readAll(); });
    });

    int attempts = 0;
    QObject::connect(&InetComm::Inet(), &InetTransfer::StateChanged, [&](int s) {
        attempts += s == InetTransfer::icRequesting ? 1 : 0;
    });
    G().gstrLoginRequired = QStringLiteral("no");
    const QString url = QStringLiteral("https://127.0.0.1:%1/vantrel.asp?function=SaveProblemReport&filename=x").arg(tls.serverPort());
    const VanError e = raisedBy([&] { InetComm::OpenURL(url, 5, InetComm::Resend::IfNotSent); });
    EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed);
    EXPECT_TRUE(received.isEmpty());
    // The request never left, so even a change could be tried again.
    EXPECT_EQ(attempts, 6);
}

} // namespace
