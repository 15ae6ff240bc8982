#pragma once
#include "util/MClock.h"

#include <atomic>
#include <cstdint>

namespace testsupport {

/// A clock that only moves when told to (or when slept on): multi-second waits cost nothing.
class VirtualClock : public zelutil::MClock {
public:
    explicit VirtualClock(int64_t startMillis = 1'000'000) : now_(startMillis * 1000) {}

    int64_t nowMillis() override { return now_.load() / 1000; }
    void sleepMicroseconds(unsigned int microseconds) override { now_ += microseconds; }

    /// Moves time on by the given milliseconds.
    void advanceMillis(int64_t millis) { now_ += millis * 1000; }

private:
    std::atomic<int64_t> now_; // microseconds
};

/// Installs a VirtualClock for the lifetime of the object and restores the real clock after.
class ScopedVirtualClock {
public:
    ScopedVirtualClock() { zelutil::setClock(&clock_); }
    ~ScopedVirtualClock() { zelutil::setClock(nullptr); }
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

    VirtualClock& clock() { return clock_; }

private:
    VirtualClock clock_;
};

} // namespace testsupport
