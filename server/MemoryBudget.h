#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>

// One bound on the memory that request bodies and replies hold at once. A
// request takes its share before its body is read or its reply made, and
// waits, in the order they came, while that would pass the bound, up to a
// deadline; a request larger than the whole bound is let through when nothing
// else holds any.
// Small requests are counted but never wait, so a burst of large ones does not
// hold up the requests every client sends all the time. Requests under
// MediumRequest wait in a line of their own, and a share of the bound is kept
// for them: the large ones never take it, so a list of a hundred reports is
// not held up behind a crowd of lists of thousands. When the memory held
// drops back to little after a burst, the allocator gives its free pages
// back to the system.
class MemoryBudget {
public:
    // A share of the budget, given back when it ends.
    class Grant {
    public:
        Grant() = default;
        Grant(Grant&& other) noexcept;
        Grant& operator=(Grant&& other) noexcept;
        ~Grant();
        Grant(const Grant&) = delete;
        Grant& operator=(const Grant&) = delete;

        // What the request holds now that it knows (a reply made, a body let
        // go); never waits, so a request never blocks with memory in hand.
        void resize(std::int64_t bytes);
        void release();
        std::int64_t bytes() const { return m_bytes; }

    private:
        friend class MemoryBudget;
        Grant(MemoryBudget* budget, std::int64_t bytes) : m_budget(budget), m_bytes(bytes) {}
        MemoryBudget* m_budget = nullptr;
        std::int64_t m_bytes = 0;
    };

    // Requests of up to this many bytes never wait.
    static constexpr std::int64_t SmallRequest = 64 * 1024;
    // Requests under this many bytes may use the share of the bound that
    // larger ones leave free.
    static constexpr std::int64_t MediumRequest = 1024 * 1024;
    // The share kept for medium requests: this part of the bound.
    static constexpr std::int64_t MediumShareDivisor = 8;

    explicit MemoryBudget(std::int64_t limit);

    // Waits for the bytes until the deadline; nothing when it passed first.
    // When stillWaiting turns false first (the server stops) they are
    // granted at once, as the request would have been served without the
    // bound. waiting, when given, is called once (without the budget's
    // lock) when the request is about to wait, its place in line taken.
    std::optional<Grant> acquire(std::int64_t bytes, const std::function<bool()>& stillWaiting,
                                 std::chrono::steady_clock::time_point deadline,
                                 const std::function<void()>& waiting = {});
    // As acquire, for more bytes of a request that holds the grant already
    // (a reply reckoned once its body was read); false when the deadline
    // passed first, the grant left as it was.
    bool grow(Grant& grant, std::int64_t more, const std::function<bool()>& stillWaiting,
              std::chrono::steady_clock::time_point deadline, const std::function<void()>& waiting = {});

private:
    // Waits, with the lock held, until bytes more fit beside what the
    // request holds already; false when the deadline passed first.
    bool waitFor(std::unique_lock<std::mutex>& lock, std::int64_t held, std::int64_t bytes,
                 const std::function<bool()>& stillWaiting, std::chrono::steady_clock::time_point deadline,
                 const std::function<void()>& waiting);
    void give(std::int64_t bytes);

    const std::int64_t m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::int64_t m_inUse = 0;
    std::int64_t m_peakSinceTrim = 0;
    // The waiting requests, in the order they came: medium and large ones.
    std::list<std::uint64_t> m_mediumWaiters;
    std::list<std::uint64_t> m_largeWaiters;
    std::uint64_t m_nextWaiter = 0;
};
