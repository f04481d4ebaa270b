#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QTimer;

// The one HTTP transfer component of the program: a single request at a time
// over one QNetworkAccessManager, a request time-out in seconds, standard HTTP
// authentication with the settings' login, and state events numbered as the
// connection window expects them. Waits run a local event loop, so window
// events go on while a request is under way.
class InetTransfer : public QObject {
    Q_OBJECT
public:
    // Published state numbers of the StateChanged event.
    enum State : qint16 {
        icNone = 0,
        icHostResolvingHost = 1,
        icHostResolved = 2,
        icConnecting = 3,
        icConnected = 4,
        icRequesting = 5,
        icRequestSent = 6,
        icReceivingResponse = 7,
        icResponseReceived = 8,
        icDisconnecting = 9,
        icDisconnected = 10,
        icError = 11,
        icResponseCompleted = 12,
    };

    // Error numbers of the transport.
    static constexpr qint32 ErrTransferFailed = 35758; // no reply: refused, unreachable, closed, TLS
    static constexpr qint32 ErrRequestTimedOut = 35761;
    static constexpr qint32 ErrStillExecuting = 35764;

    // The largest response body taken in, far above any reply to the
    // client's own requests; a longer one fails the transfer (35758) as soon
    // as it is announced or has arrived that far.
    static constexpr qint64 MaxReplyBytes = 256LL * 1024 * 1024;

    using Headers = QList<QPair<QByteArray, QByteArray>>;

    InetTransfer();
    ~InetTransfer() override;

    // Seconds a request may take before it is abandoned (error 35761).
    qint16 RequestTimeout = 60;

    bool StillExecuting() const { return !m_reply.isNull(); }

    // The program's end by the system: no request of a command, the one
    // under way included, waits past commandsBy, and no request that gives a
    // server lock back (GivingBack) waits past giveBackBy, a later bound: a
    // save the end cuts leaves the unlocks their own time, and a server that
    // does not answer cannot hold the end up. A request cut by its bound
    // fails with ProgramEnding (9040), as stopped, and once the bound has
    // passed none is sent.
    void EndBy(QDeadlineTimer commandsBy, QDeadlineTimer giveBackBy);

    // The requests made while one lives give a server lock back.
    class GivingBack {
    public:
        explicit GivingBack(InetTransfer& inet) : m_inet(&inet) { ++inet.m_givingBack; }
        ~GivingBack()
        {
            if (m_inet)
                --m_inet->m_givingBack;
        }
        GivingBack(const GivingBack&) = delete;
        GivingBack& operator=(const GivingBack&) = delete;

    private:
        // The component may be replaced meanwhile (InetComm::ResetInet).
        QPointer<InetTransfer> m_inet;
    };

    // Synchronous GET: the reply body, also that of an HTTP error page. Raises
    // 35761 on time-out, 35764 while another request runs, 35758 otherwise.
    QByteArray OpenUrl(const QString& url, bool sendOnce = false);

    // Starts a request ("GET" or "POST") and returns at once. With sendOnce the
    // request goes out on a fresh connection and is never sent a second time
    // by the network layer: a request that changes data on the server must not
    // be repeated when its reply is lost. Raises 35764 while another runs.
    void Execute(const QString& url, const QByteArray& operation, const QByteArray& body = {},
                 const Headers& headers = {}, bool sendOnce = false);

    // Stops the running request; its waiter gets error 35758.
    void Abort();

    // Waits, pumping events, until the running request has ended (answered,
    // failed or timed out). Once the application leaves its event loops (the
    // program ends), the request is stopped instead and fails with
    // ProgramEnding (9040), and no later request is sent.
    void WaitWhileExecuting();

    // At most maxBytes more bytes of the last response body.
    QByteArray GetChunk(qint64 maxBytes);

    // The outcome of the last request: 0 when a response came (whatever its
    // HTTP status), else the transport's error number with its description.
    qint32 LastError() const { return m_lastError; }
    QString LastErrorDescription() const { return m_lastErrorDescription; }
    // True when the last request reached the wire.
    bool LastRequestSent() const { return m_lastSent; }
    // True when the last request was stopped (Abort, or the program's end).
    bool LastRequestStopped() const { return m_aborted; }
    // The HTTP status of the last response; 0 when none came.
    qint32 LastStatus() const { return m_lastStatus; }
    // What the caller of a request reads of it afterwards (LastError, its
    // description, LastRequestSent, LastRequestStopped, LastStatus), kept
    // across requests sent on the client's own behalf in between.
    struct Outcome {
        qint32 Error = 0;
        QString ErrorDescription;
        bool Sent = false;
        bool Stopped = false;
        qint32 Status = 0;
    };
    Outcome LastOutcome() const { return {m_lastError, m_lastErrorDescription, m_lastSent, m_aborted, m_lastStatus}; }
    void RestoreOutcome(const Outcome& outcome);
    // Raises the last request's error, if it had one.
    void RaiseLastError() const;

    // Tests shorten the transport's seconds (time-outs) with this.
    static void setSecondLength(int milliseconds);
    static int secondLength();
    // Tests lower the reply limit with this; 0 puts MaxReplyBytes back.
    static void setReplyLimit(qint64 bytes);
    static qint64 replyLimit();

    // The URL without any user information, as it may be shown.
    static QString DisplayUrl(const QString& url);
    // A server address, with or without its scheme ("user:password@host/page"),
    // without the user information in front of its host, as it may be kept.
    static QString WithoutUserInfo(const QString& address);

signals:
    void StateChanged(int state);
    // The running request has ended (answered, failed or timed out).
    void RequestEnded();

private:
    void finish(QNetworkReply* reply);
    // Moves what has arrived of the body out of the network layer, and
    // refuses a body that outgrows the limit.
    void takeBody(QNetworkReply* reply);
    void refuseLength(QNetworkReply* reply, qint64 length);
    void emitState(State state);
    void onAuthenticationRequired(QNetworkReply* reply, class QAuthenticator* authenticator);
    void applyCredentialChanges();
    void prepareSendOnce(const QUrl& url);
    void start(const QUrl& url, const QByteArray& operation, const QByteArray& body, const Headers& headers,
               bool sendOnce);

    // A connection that answered this recently is taken to be still open.
    static constexpr qint64 FreshConnectionMs = 1000;

    QNetworkAccessManager m_nam;
    QPointer<QNetworkReply> m_reply;  // the running request
    QPointer<QNetworkReply> m_last;   // the finished one
    int m_finishing = 0;              // inside finish(): its reply is still emitting
    QByteArray m_body;                // the body of the running or last request
    qint64 m_bodyRead = 0;            // bytes of m_body handed out by GetChunk
    qint64 m_refusedLength = -1;      // the length of a body too long to take in
    QTimer* m_timer = nullptr;
    QDeadlineTimer m_endBy{QDeadlineTimer::Forever};
    QDeadlineTimer m_giveBackBy{QDeadlineTimer::Forever};
    int m_givingBack = 0;             // GivingBack scopes alive
    bool m_runningGivesBack = false;  // the running request gives a lock back
    bool m_timerIsEndBound = false;   // the end's bound, not the time-out, set the timer
    // The end's bound of a request that gives a lock back, or of another.
    const QDeadlineTimer& endBound(bool givesBack) const { return givesBack ? m_giveBackBy : m_endBy; }
    // The running request's timer: its time-out, or the end's bound if sooner.
    void startTimer();
    bool m_timedOut = false;
    bool m_aborted = false;
    bool m_loopsEnded = false;        // the application left its event loops
    bool m_lastSent = false;
    qint32 m_lastError = 0;
    qint32 m_lastStatus = 0;
    QString m_lastErrorDescription;
    QString m_credentialKey; // a digest of the login settings last used
    QElapsedTimer m_lastAnswer;
    QUrl m_lastAnswerUrl;
    bool m_quiet = false; // no state events for the connection check
};

namespace InetComm {
// The program's transfer component.
InetTransfer& Inet();
// Replaces it with a fresh one (tests, and an unloaded connection window);
// while a request runs, that request is stopped instead.
void ResetInet();
} // namespace InetComm
