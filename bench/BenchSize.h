#pragma once

// The sizes a benchmark program runs at. The test suite sets VT_BENCH_SMALL
// and runs each program once at small sizes, so a benchmark that no longer
// does what it names fails there; scripts/bench leaves it unset and gets the
// figures at full size.

#include <cstdlib>

namespace benchsize {

inline bool Small()
{
    static const bool small = [] {
        const char* value = std::getenv("VT_BENCH_SMALL");
        return value && *value && *value != '0';
    }();
    return small;
}

// The full size, or the small one under the test suite.
template <class T>
T Pick(T full, T small)
{
    return Small() ? small : full;
}

} // namespace benchsize
