/*
 * Counts the bytes held by grants against one limit and queues larger requests until theirs fit.
 * acquire and grow both go through waitFor, then add to m_inUse under the same lock, so nobody
 * takes the room in between. Bytes come back through give, reached from a Grant's release or a
 * shrinking resize, which wakes the waiters. m_mutex guards the counts and both lines; a Grant's
 * own fields have no lock, so one thread at a time may use a grant.
 */
#include "server/MemoryBudget.h"

#include <algorithm>

#include <malloc.h>

namespace {

// A burst that held at least this much is followed by a trim of the heap:
// the allocator keeps freed pages of its many thread arenas otherwise.
constexpr std::int64_t kTrimAfter = 16 * 1024 * 1024;

} // namespace

// Emptying the source keeps its bytes from being given back twice. acquire relies on it: its
// temporary grant ends while m_mutex is held, and a give from there would lock the mutex again.
MemoryBudget::Grant::Grant(Grant&& other) noexcept : m_budget(other.m_budget), m_bytes(other.m_bytes)
{
    other.m_budget = nullptr;
    other.m_bytes = 0;
}

MemoryBudget::Grant& MemoryBudget::Grant::operator=(Grant&& other) noexcept
{
    if (this != &other) {
        release();
        m_budget = other.m_budget;
        m_bytes = other.m_bytes;
        other.m_budget = nullptr;
        other.m_bytes = 0;
    }
    return *this;
}

MemoryBudget::Grant::~Grant()
{
    release();
}

// Growing adds the bytes even past the limit; shrinking goes through give and so wakes waiters. An
// empty grant stays empty.
void MemoryBudget::Grant::resize(std::int64_t bytes)
{
    if (!m_budget || bytes == m_bytes)
        return;
    if (bytes > m_bytes) {
        std::lock_guard lock(m_budget->m_mutex);
        m_budget->m_inUse += bytes - m_bytes;
        if (m_budget->m_inUse > m_budget->m_peakSinceTrim)
            m_budget->m_peakSinceTrim = m_budget->m_inUse;
    } else {
        m_budget->give(m_bytes - bytes);
    }
    m_bytes = bytes;
}

void MemoryBudget::Grant::release()
{
    if (m_budget)
        m_budget->give(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

MemoryBudget::MemoryBudget(std::int64_t limit) : m_limit(limit) {}

// held is already part of m_inUse and counts for the size class: 60 KB held plus 10 KB more is
// above SmallRequest and waits in the medium line. stillWaiting runs with the mutex locked, so it
// must not call the budget.
bool MemoryBudget::waitFor(std::unique_lock<std::mutex>& lock, std::int64_t held, std::int64_t bytes,
                           const std::function<bool()>& stillWaiting, std::chrono::steady_clock::time_point deadline,
                           const std::function<void()>& waiting)
{
    const std::int64_t total = held + bytes;
    if (total <= SmallRequest)
        return true;
    // With a limit of 800 MB, large requests stop at 700 MB and medium ones at 800 MB.
    const bool medium = total < MediumRequest;
    // The large ones leave a share of the bound to the medium ones.
    const std::int64_t room = medium ? m_limit : m_limit - m_limit / MediumShareDivisor;
    std::list<std::uint64_t>& line = medium ? m_mediumWaiters : m_largeWaiters;
    const std::uint64_t me = m_nextWaiter++;
    line.push_back(me);
    // One larger than its room gets it when it alone holds memory.
    auto fits = [&] { return line.front() == me && (m_inUse + bytes <= room || m_inUse == held); };
    bool late = false;
    bool told = !waiting;
    while (!fits()) {
        if (!stillWaiting())
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            late = true;
            break;
        }
        if (!told) {
            told = true;
            lock.unlock();
            waiting();
            lock.lock();
            // The lock was open during the call, so everything is checked again before sleeping.
            continue;
        }
        // A change of stillWaiting does not signal m_freed, so it is polled every 200 ms.
        m_freed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(200)));
    }
    line.remove(me);
    // The next in line may fit as well.
    m_freed.notify_all();
    return !late;
}

std::optional<MemoryBudget::Grant> MemoryBudget::acquire(std::int64_t bytes, const std::function<bool()>& stillWaiting,
                                                        std::chrono::steady_clock::time_point deadline,
                                                        const std::function<void()>& waiting)
{
    std::unique_lock lock(m_mutex);
    if (!waitFor(lock, 0, bytes, stillWaiting, deadline, waiting))
        return std::nullopt;
    m_inUse += bytes;
    if (m_inUse > m_peakSinceTrim)
        m_peakSinceTrim = m_inUse;
    return Grant(this, bytes);
}

bool MemoryBudget::grow(Grant& grant, std::int64_t more, const std::function<bool()>& stillWaiting,
                        std::chrono::steady_clock::time_point deadline, const std::function<void()>& waiting)
{
    if (more <= 0)
        return true;
    if (grant.m_budget != this) {
        std::optional<Grant> fresh = acquire(grant.m_bytes + more, stillWaiting, deadline, waiting);
        if (!fresh)
            return false;
        grant = std::move(*fresh);
        return true;
    }
    std::unique_lock lock(m_mutex);
    if (!waitFor(lock, grant.m_bytes, more, stillWaiting, deadline, waiting))
        return false;
    m_inUse += more;
    grant.m_bytes += more;
    if (m_inUse > m_peakSinceTrim)
        m_peakSinceTrim = m_inUse;
    return true;
}

void MemoryBudget::give(std::int64_t bytes)
{
    bool trim = false;
    {
        std::lock_guard lock(m_mutex);
        m_inUse -= bytes;
        // After a peak of 20 MiB the trim comes once use is down to 4 MiB; clearing the peak keeps
        // it to one trim per burst.
        if (m_inUse <= kTrimAfter / 4 && m_peakSinceTrim >= kTrimAfter) {
            m_peakSinceTrim = 0;
            trim = true;
        }
    }
    m_freed.notify_all();
    if (trim)
        ::malloc_trim(0);
}
