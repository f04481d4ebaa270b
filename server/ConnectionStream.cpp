/*
 * Feeds the HTTP library the bytes of one socket through a fixed buffer and checks them against
 * limits of time, size and syntax on the way. After waitForRequest has reset the state, read
 * passes head bytes through takeHead, which switches to the body phase at the empty line. Body
 * bytes pass the size cap and, after expectChunks, ChunkFraming. Waits for request bytes in fill
 * are measured against readDeadline. A limit that is passed sets m_fault, which is never cleared,
 * so the connection can't serve another request. Unread bytes lie between m_pos and m_end.
 */
#include "server/ConnectionStream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Gives the address of the far end when peer is set, else of the near end. When the socket call
// fails or the family is neither IPv4 nor IPv6, ip stays empty and port 0.
void addressOf(bool peer, socket_t sock, std::string& ip, int& port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    ip.clear();
    port = 0;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(sock, any, &length) : ::getsockname(sock, any, &length)) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
        port = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

} // namespace

ConnectionStream::ConnectionStream(socket_t sock, const Limits& limits) : m_sock(sock), m_limits(limits) {}

// Resets what belongs to one request. The buffer positions stay, since bytes of this request may
// have come along with the previous one; m_fault, m_abandoned and m_bytesSent stay because they
// belong to the whole connection.
void ConnectionStream::startHead()
{
    m_phase = Phase::Head;
    m_start = Clock::now();
    m_headStart = m_start;
    m_headBytes = 0;
    m_headLines = 0;
    m_lineLength = 0;
    m_lineStartsWithCR = false;
    m_lineName.clear();
    m_pastColon = false;
    m_inLength = false;
    m_declaredLengths.clear();
    m_bodyBytes = 0;
    m_chunked = false;
    m_lineCut = false;
    m_writeFailed = false;
    m_requestLine.clear();
}

// Has to be called before the first body byte is read: read shows the framing only the bytes it
// hands out from then on, and a fresh ChunkFraming expects a size line first.
void ConnectionStream::expectChunks()
{
    m_chunked = true;
    m_chunks = ChunkFraming();
}

// The state is kept between calls, so a chunk may be split anywhere, even within its size line.
// Running out of bytes before the end gives More.
ChunkFraming::Result ChunkFraming::take(const char* bytes, std::size_t n, std::uint64_t maxChunk)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        bool ok = true;
        switch (m_state) {
        case State::SizeStart:
        case State::Size:
            if (const int digit = hex(c); digit >= 0) {
                // For "1a" the size goes from 1 to 1 * 16 + 10 = 26. The check after each digit
                // stops a long row of digits before the multiplication can overflow, given the
                // small limit passed here.
                m_left = m_left * 16 + std::uint64_t(digit);
                m_state = State::Size;
                // No chunk is larger than a whole body may be.
                if (m_left > maxChunk)
                    return Result::TooLarge;
            } else if (m_state == State::Size && (c == ';' || c == '\r')) {
                m_state = c == ';' ? State::Extension : State::SizeLF;
            } else if (m_state == State::Size && (c == ' ' || c == '\t')) {
                m_state = State::ExtensionBlank;
            } else {
                ok = false;
            }
            break;
        case State::ExtensionBlank:
            // Blanks stand only before an extension.
            if (c == ';')
                m_state = State::Extension;
            else
                ok = c == ' ' || c == '\t';
            break;
        case State::Extension:
            if (c == '\r')
                m_state = State::SizeLF;
            else
                ok = c != '\n' && c != '\0';
            break;
        case State::SizeLF:
            ok = c == '\n';
            m_state = m_left == 0 ? State::LastCR : State::Data;
            break;
        case State::Data: {
            // The chunk's bytes, whatever they are.
            const std::size_t count = std::size_t(std::min<std::uint64_t>(m_left, n - i));
            // Takes as much of the chunk as this call holds. With 5 bytes left, i = 3 and n = 6,
            // count is 3: 2 bytes stay for the next call and i moves to 5, as the loop adds the
            // last step itself. m_left is above 0 in this state, so count - 1 can't wrap.
            m_left -= count;
            i += count - 1;
            if (m_left == 0)
                m_state = State::DataCR;
            break;
        }
        case State::DataCR:
            ok = c == '\r';
            m_state = State::DataLF;
            break;
        case State::DataLF:
            ok = c == '\n';
            m_state = State::SizeStart;
            break;
        case State::LastCR:
            // A trailer line would be taken for the next request.
            ok = c == '\r';
            m_state = State::LastLF;
            break;
        case State::LastLF:
            ok = c == '\n';
            m_state = State::Done;
            break;
        case State::Done:
        case State::Broken:
            ok = false; // nothing of the body is left
            break;
        }
        // Several states move on before their byte is judged; a bad byte overwrites that step
        // here, and Broken is never left.
        if (!ok) {
            m_state = State::Broken;
            return Result::Broken;
        }
    }
    return m_state == State::Done ? Result::Whole : Result::More;
}

void ConnectionStream::startBody()
{
    if (m_phase == Phase::Body)
        m_start = Clock::now();
}

namespace {

// The held bytes begin a chunked body and hold all of it: its last chunk and
// the empty line after it. A framing that is no chunked body counts as whole
// too: nothing more need come for it to be refused.
bool holdsWholeChunkedBody(std::string_view held, std::uint64_t maxChunk)
{
    // Parses from the first held byte with a framing of its own, so m_chunks doesn't advance; read
    // will show it the same bytes later.
    return ChunkFraming().take(held.data(), held.size(), maxChunk) != ChunkFraming::Result::More;
}

} // namespace

bool ConnectionStream::waitForBody(std::size_t bytes, bool chunked)
{
    if (m_abandoned || m_fault != Fault::None)
        return false;
    if (m_phase != Phase::Body)
        return true;
    // More than the buffer holds could never arrive, and the loop below would not end by count.
    bytes = std::clamp<std::size_t>(bytes, 1, sizeof(m_buf));
    while (m_end - m_pos < bytes) {
        if (chunked && holdsWholeChunkedBody(std::string_view(m_buf + m_pos, m_end - m_pos), maxChunk()))
            return true;
        // Moves the unread bytes to the front so that recv has room. With a full buffer it would
        // be asked for 0 bytes and return 0, which fill takes for the end of the connection.
        if (m_pos > 0) {
            std::memmove(m_buf, m_buf + m_pos, m_end - m_pos);
            m_end -= m_pos;
            m_pos = 0;
        }
        if (!fill(true))
            // The connection ended: what came is the whole body.
            return m_fault == Fault::None && m_end > m_pos;
    }
    return true;
}

ConnectionStream::Clock::time_point ConnectionStream::readDeadline(Clock::time_point pauseFrom) const
{
    const bool busy = crowded();
    if (m_phase == Phase::Head)
        return m_start + (busy ? std::min(m_limits.headTime, m_limits.crowdedGrace) : m_limits.headTime);
    // The bytes come at the minimum rate once the grace has passed, and
    // none of the pauses is longer than a read time-out.
    const auto grace = busy ? std::min(m_limits.bodyGrace, m_limits.crowdedGrace) : m_limits.bodyGrace;
    // The time the bytes so far have earned. At 1 MiB a second, 2 MiB give 2000 ms, so with a
    // grace of 5 s the deadline is 7 s after the start, or sooner if the current pause reaches
    // readTimeout first. The max keeps a rate of 0 from dividing by zero.
    const auto paced = std::chrono::milliseconds(
        m_bodyBytes * 1000 / std::max<std::size_t>(1, m_limits.minBodyBytesPerSecond));
    return std::min(m_start + grace + paced, pauseFrom + m_limits.readTimeout);
}

int ConnectionStream::faultStatus() const
{
    switch (m_fault) {
    case Fault::HeadTooSlow:
    case Fault::BodyStalled:
        return 408;
    case Fault::LineTooLong:
        return 414;
    case Fault::HeadTooLarge:
        return 431;
    case Fault::MalformedHeader:
    case Fault::MalformedChunk:
        return 400;
    case Fault::BodyTooLarge:
        return 413;
    case Fault::None:
        break;
    }
    return 0;
}

int ConnectionStream::waitFor(short events, Clock::time_point until) const
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return 0;
        pollfd p{m_sock, events, 0};
        // The cast above cuts off part of a millisecond, so one is added to keep poll from waking
        // just short of the deadline. An interrupted or timed-out poll goes round again with the
        // time that is left.
        const int r = ::poll(&p, 1, int(std::min<long long>(left + 1, 1000)));
        if (r > 0)
            return r;
        if (r < 0 && errno != EINTR)
            return -1;
    }
}

// Buffered bytes count as readable: poll sees only the socket and would wait for data that has
// already been taken from it.
bool ConnectionStream::is_readable() const
{
    return m_pos < m_end || waitFor(POLLIN, Clock::now() + m_limits.readTimeout) > 0;
}

bool ConnectionStream::is_writable() const
{
    return waitFor(POLLOUT, Clock::now() + m_limits.writeTimeout) > 0;
}

// Without keep the buffer is emptied first, so read calls it only when nothing unread is left. A
// false return with no fault set means the connection ended or failed.
bool ConnectionStream::fill(bool keep)
{
    if (!keep)
        m_pos = m_end = 0;
    const auto pauseFrom = Clock::now();
    for (;;) {
        // The limit is looked at again every slice: the server may have
        // become crowded meanwhile.
        const auto until = readDeadline(pauseFrom);
        const auto now = Clock::now();
        if (now >= until) {
            m_fault = m_phase == Phase::Head ? Fault::HeadTooSlow : Fault::BodyStalled;
            return false;
        }
        const int ready = waitFor(POLLIN, std::min(until, now + kSlice));
        if (ready == 0)
            continue;
        if (ready < 0)
            return false;
        const ssize_t got = ::recv(m_sock, m_buf + m_end, sizeof(m_buf) - m_end, 0);
        if (got > 0) {
            m_end += std::size_t(got);
            return true;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
    }
}

// Works a byte at a time with all its state in members, because a line may be spread over several
// reads. Returns n, or fewer when the head ends within these bytes, so that what follows is
// handled as body.
std::size_t ConnectionStream::takeHead(std::size_t n)
{
    static constexpr std::string_view kLengthName = "content-length:";
    for (std::size_t i = 0; i < n; ++i) {
        const char c = m_buf[m_pos + i];
        ++m_headBytes;
        ++m_lineLength;
        if (m_lineLength == 1)
            m_lineStartsWithCR = c == '\r';
        if (m_inLength) {
            if (c != '\r' && c != '\n')
                m_declaredLengths.back() += c;
        } else if (m_headLines > 0 && m_lineName.size() < kLengthName.size()) {
            // ASCII only: std::tolower follows the locale (a Turkish one keeps "I").
            m_lineName += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            if (!kLengthName.starts_with(m_lineName)) {
                // Fills the name up to full length, so the size test above skips the rest of this
                // line. The colon is part of the compared name, so a longer header name doesn't
                // match.
                m_lineName.assign(kLengthName.size(), ' '); // another header
            } else if (m_lineName.size() == kLengthName.size()) {
                m_inLength = true;
                m_declaredLengths.emplace_back();
            }
        }
        if (m_headLines == 0 && c != '\r' && c != '\n' && m_requestLine.size() < kRequestLineKept)
            m_requestLine += c;
        // A header's name ends at its colon, without a blank before it.
        const bool headerLine = m_headLines > 0 && !(m_lineStartsWithCR && m_lineLength <= 2);
        // "Host : x" fails at the blank, a folded line at its first byte, and a line without a
        // colon at its LF.
        if (headerLine && !m_pastColon && (c == ' ' || c == '\t' || c == '\n')) {
            m_fault = Fault::MalformedHeader;
            return 0;
        }
        if (c == ':')
            m_pastColon = true;
        if (c == '\n') {
            ++m_headLines;
            if (m_inLength) {
                std::string& value = m_declaredLengths.back();
                // A value of blanks alone becomes an empty string but keeps its entry, so the
                // caller can still tell that the line was there.
                value.erase(0, value.find_first_not_of(" \t"));
                value.erase(value.find_last_not_of(" \t") + 1);
            }
            m_inLength = false;
            m_lineName.clear();
            m_pastColon = false;
            // A line of CR LF alone after the request line ends the head.
            if (m_headLines > 1 && m_lineLength == 2 && m_lineStartsWithCR) {
                m_phase = Phase::Body;
                m_start = Clock::now();
                return i + 1;
            }
            m_lineLength = 0;
        }
        // Tested after each byte, so the head fails at the first one over the limit. The request
        // line counts as a line too. While it is unfinished the fault is LineTooLong (414), later
        // HeadTooLarge (431).
        if (m_headBytes > m_limits.maxHeadBytes || m_headLines > m_limits.maxHeadLines) {
            m_fault = m_headLines == 0 ? Fault::LineTooLong : Fault::HeadTooLarge;
            return 0;
        }
    }
    return n;
}

ssize_t ConnectionStream::failedRead()
{
    if (m_fault != Fault::None && !m_abandoned && !m_lineCut && m_phase == Phase::Head && m_headLines == 0
        && m_headBytes > 0) {
        m_lineCut = true;
        return 0;
    }
    return -1;
}

ssize_t ConnectionStream::read(char* ptr, std::size_t size)
{
    if (m_abandoned || m_fault != Fault::None)
        return failedRead();
    // After a plain fill that failed, m_end is 0; with no fault set this is reported as the end of
    // the connection, not as an error.
    if (m_pos == m_end && !fill())
        return m_fault == Fault::None && m_end == 0 ? 0 : failedRead();
    std::size_t n = std::min(size, m_end - m_pos);
    if (m_phase == Phase::Head) {
        n = takeHead(n);
    } else {
        // Chunk sizes and line ends come on top of a chunked body's bytes.
        m_bodyBytes += n;
        // The allowance for framing is a sixteenth plus 64 KiB: a cap of 64 MiB lets 68 MiB and 64
        // KiB through.
        if (m_bodyBytes > m_limits.maxBodyBytes + m_limits.maxBodyBytes / 16 + 64 * 1024)
            m_fault = Fault::BodyTooLarge;
        if (m_chunked && m_fault == Fault::None) {
            const ChunkFraming::Result framing = m_chunks.take(m_buf + m_pos, n, maxChunk());
            if (framing == ChunkFraming::Result::Broken)
                m_fault = Fault::MalformedChunk;
            else if (framing == ChunkFraming::Result::TooLarge)
                m_fault = Fault::BodyTooLarge;
        }
    }
    // Comes before the copy, so the library gets none of the bytes in which a limit was passed or
    // the framing broke.
    if (m_fault != Fault::None)
        return failedRead();
    std::memcpy(ptr, m_buf + m_pos, n);
    m_pos += n;
    return ssize_t(n);
}

ssize_t ConnectionStream::write(const char* ptr, std::size_t size)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE,
    // which would end the process by default. Fewer bytes than size may be sent; the count
    // returned tells how many.
    const ssize_t sent = m_abandoned || !is_writable() ? -1 : ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    if (sent < 0)
        m_writeFailed = true;
    else
        m_bytesSent += std::uint64_t(sent);
    return sent;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    addressOf(true, m_sock, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    addressOf(false, m_sock, ip, port);
}
