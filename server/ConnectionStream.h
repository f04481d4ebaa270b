#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>

// One client connection as the HTTP library reads its requests from it, with
// the limits the library has no option for. Its read time-out counts per read,
// so a head sent a byte at a time never ends; it counts no header lines and
// holds every line it is sent; and its body cap applies only to a body of
// declared length, so a chunked body, or one that runs until the connection
// closes, has none. Here a request's whole head must arrive within a time
// from its first byte and within a size and a number of lines, and no body
// may pass its cap (with room for the framing of a chunked one), fall behind
// a minimum rate or stall. While connections wait for a thread (crowded),
// the wait for a next request, a head and the start of a body get a short
// time only, so slow or idle clients give their threads up to the others.
// A header line the library would misread (a blank before its colon, a
// folded line, a line without a colon: it drops such lines, and a body they
// announce would be read as the next request) fails the head too.
// Once a limit is passed every later read fails, the library answers the
// request with an error status and the connection ends.
// A chunked body's framing read to the letter, a byte at a time as it
// comes: a size line of hex digits (blanks, then extensions, may follow)
// ended by CR LF, exactly that many bytes, CR LF; and a last chunk of size 0
// followed by CR LF alone (the library reads no trailer).
class ChunkFraming {
public:
    enum class Result { More, Whole, Broken, TooLarge };
    // Takes the bytes that follow those taken so far; once the body is whole
    // or broken, every further byte is out of place.
    Result take(const char* bytes, std::size_t n, std::uint64_t maxChunk);

private:
    enum class State { SizeStart, Size, ExtensionBlank, Extension, SizeLF, Data, DataCR, DataLF, LastCR, LastLF, Done, Broken };
    State m_state = State::SizeStart;
    std::uint64_t m_left = 0;
};

class ConnectionStream : public httplib::Stream {
public:
    enum class Fault { None, HeadTooSlow, LineTooLong, HeadTooLarge, MalformedHeader, BodyTooLarge, BodyStalled, MalformedChunk };

    struct Limits {
        std::chrono::milliseconds headTime{5000};
        std::size_t maxHeadBytes = 64 * 1024;
        std::size_t maxHeadLines = 100;
        std::size_t maxBodyBytes = 64 * 1024 * 1024;
        std::chrono::milliseconds readTimeout{5000};
        std::chrono::milliseconds writeTimeout{5000};
        // A body must arrive at this rate at least once its first bodyGrace
        // has passed: by any moment, at least this rate times the time past
        // the grace has arrived. A declared body is so done by its grace plus its size at
        // this rate.
        std::size_t minBodyBytesPerSecond = 1024 * 1024;
        std::chrono::milliseconds bodyGrace{5000};
        // While crowded: the wait for the next request, and the time a head
        // and the grace of a body have.
        std::chrono::milliseconds crowdedIdle{500};
        std::chrono::milliseconds crowdedGrace{1000};
        std::function<bool()> crowded;
    };

    ConnectionStream(socket_t sock, const Limits& limits);

    // Waits up to idle for the next request's first byte; false when none
    // comes, or when stillServing turns false meanwhile. Starts the head's
    // clock.
    template <class StillServing>
    bool waitForRequest(std::chrono::milliseconds idle, StillServing stillServing)
    {
        const auto start = Clock::now();
        while (m_pos == m_end) {
            const auto end = start + (crowded() ? std::min(idle, m_limits.crowdedIdle) : idle);
            if (!stillServing() || Clock::now() >= end)
                return false;
            if (waitFor(POLLIN, std::min(end, Clock::now() + kSlice)) != 0)
                break; // data, or the end of the connection: the first read tells
        }
        startHead();
        return true;
    }

    // The body's clock starts again: the request waited for memory before
    // its body was read.
    void startBody();
    // Waits, within the limits of a body's start, for the body's first
    // bytes, leaving them to be read: the first `bytes` of them (at most
    // BodyProbeBytes), or fewer when the body ends before (the last chunk
    // of a chunked body, with any trailer, or the end of the connection). A body that comes a byte
    // at a time so reaches its limit here, before any memory is set aside
    // for it. False when they did not come (a fault is set when the limit
    // passed, none when the connection ended first).
    bool waitForBody(std::size_t bytes = 1, bool chunked = false);
    static constexpr std::size_t BodyProbeBytes = 16 * 1024;
    // The body of the request being read is chunked: its framing is held to
    // the letter as the library reads it (a size line of hex digits, any
    // extensions, CR LF; that many bytes; CR LF; a last chunk of size 0 with
    // no trailer), and the first byte out of place fails the read, before
    // the library takes the rest for a request of its own.
    void expectChunks();
    // The connection ends without a reply: every later read and write fails.
    void abandon() { m_abandoned = true; }
    // When the head of the request being read began.
    std::chrono::steady_clock::time_point headStarted() const { return m_headStart; }
    // The values of the head's Content-Length lines as they came, without
    // the blanks around them: the library drops an empty one and reads any
    // other as some number.
    const std::vector<std::string>& declaredLengths() const { return m_declaredLengths; }
    // The start of the request line as it came (its first kRequestLineKept
    // bytes), for the log line of a request the library could not read.
    const std::string& requestLineStart() const { return m_requestLine; }
    static constexpr std::size_t kRequestLineKept = 1024;
    // A write of the reply to this request failed: the client read no more.
    bool replyCut() const { return m_writeFailed; }
    // The bytes the client was sent on this connection so far.
    std::uint64_t bytesSent() const { return m_bytesSent; }

    Fault fault() const { return m_fault; }
    // The reply to this request ends the connection (its body was not read).
    void closeAfterReply() { m_closeAfterReply = true; }
    bool closing() const { return m_closeAfterReply || m_abandoned || m_fault != Fault::None; }
    // The HTTP status that names a fault; 0 for none.
    int faultStatus() const;

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    using httplib::Stream::write;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_sock; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Head, Body };
    // How often a wait looks again whether the server is crowded.
    static constexpr std::chrono::milliseconds kSlice{200};

    bool crowded() const { return m_limits.crowded && m_limits.crowded(); }
    std::uint64_t maxChunk() const { return std::uint64_t(m_limits.maxBodyBytes) + 1; }
    // When the read now waited for fails, from the phase's limits.
    Clock::time_point readDeadline(Clock::time_point pauseFrom) const;

    void startHead();
    // How many of the n buffered bytes belong to the head; sets a fault when
    // the head passes its size.
    std::size_t takeHead(std::size_t n);
    // The read that fails on a fault: -1, but 0 (the end of the connection)
    // once while the request line is being read, so that the library takes
    // what came of it as the line and answers it, with the status that
    // names the fault, rather than closing without a word.
    ssize_t failedRead();
    // Reads what comes next into the buffer, after what it holds when
    // keep is set.
    bool fill(bool keep = false);
    // poll() for the events until the time: >0 ready, 0 time passed, <0 error.
    int waitFor(short events, Clock::time_point until) const;

    socket_t m_sock;
    Limits m_limits;
    Phase m_phase = Phase::Head;
    Fault m_fault = Fault::None;
    bool m_closeAfterReply = false;
    bool m_abandoned = false;
    bool m_lineCut = false;
    bool m_writeFailed = false;
    std::uint64_t m_bytesSent = 0;
    std::string m_requestLine;
    Clock::time_point m_start; // of the head, or of the body
    Clock::time_point m_headStart;
    std::size_t m_headBytes = 0;
    std::size_t m_headLines = 0;
    std::size_t m_lineLength = 0;
    bool m_lineStartsWithCR = false;
    std::string m_lineName;    // the start of a header line, lower case, until it is known
    bool m_pastColon = false;  // the header line's name has ended
    bool m_inLength = false;   // in the value of a Content-Length line
    std::vector<std::string> m_declaredLengths;
    std::size_t m_bodyBytes = 0;
    bool m_chunked = false;
    ChunkFraming m_chunks;
    char m_buf[BodyProbeBytes];
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};
