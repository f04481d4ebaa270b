#pragma once

#include <QByteArray>

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback socket of a test's own, for what no HTTP client sends: heads a byte at
// a time or without end, bodies in any framing.
class Wire {
public:
    explicit Wire(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Wire()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;

    bool connected() const { return m_fd >= 0; }

    // Sends the bytes; false when the server answered, closed the connection
    // or stopped reading (nothing went for waitMs) before all of them went.
    bool send(const QByteArray& bytes, int waitMs = 5000)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            pollfd p{m_fd, POLLOUT | POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)))
                return false;
            const ssize_t n = ::send(m_fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            at += std::max<ssize_t>(n, 0);
        }
        return true;
    }
    void endSending() { ::shutdown(m_fd, SHUT_WR); }

    // True when the server has answered or closed the connection within
    // waitMs; by default it does not wait.
    bool endedByServer(int waitMs = 0)
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, waitMs) > 0;
    }

    // The status of the reply, its body in *body; 0 when the connection
    // ended without a reply, -1 when nothing came for waitMs.
    int reply(QByteArray* body = nullptr, int waitMs = 10000, QByteArray* head = nullptr)
    {
        QByteArray in;
        qsizetype end = -1;
        qsizetype length = -1;
        for (;;) {
            if (end < 0 && (end = in.indexOf("\r\n\r\n")) >= 0) {
                if (head)
                    *head = in.left(end);
                for (const QByteArray& line : in.left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
            }
            if (end >= 0 && length >= 0 && in.size() >= end + 4 + length)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0)
                return end >= 0 ? statusOf(in, end, length, body) : -1;
            char buf[16384];
            const ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
            if (n <= 0)
                return end >= 0 ? statusOf(in, end, length, body) : 0;
            in.append(buf, n);
        }
        return statusOf(in, end, length, body);
    }
    int status(int waitMs = 10000) { return reply(nullptr, waitMs); }

    // Reads what comes, up to count bytes, as a client that reads no more
    // after them; fewer when the connection ends or nothing comes for waitMs.
    QByteArray receive(qsizetype count, int waitMs = 10000)
    {
        QByteArray in;
        while (in.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            char buf[16384];
            const ssize_t n = ::poll(&p, 1, waitMs) <= 0
                                  ? 0
                                  : ::recv(m_fd, buf, size_t(std::min<qsizetype>(count - in.size(), sizeof(buf))), 0);
            if (n <= 0)
                break;
            in.append(buf, n);
        }
        return in;
    }

private:
    static int statusOf(const QByteArray& in, qsizetype end, qsizetype length, QByteArray* body)
    {
        if (body)
            *body = in.mid(end + 4, length);
        return in.startsWith("HTTP/1.") ? in.mid(9, 3).toInt() : 0;
    }

    int m_fd = -1;
};
