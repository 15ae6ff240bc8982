#pragma once
#include <cstdint>

namespace zelutil {

/// Source of time and sleep behind currentMillis and sleepMicroseconds; tests replace it to run time-outs in
/// virtual time.
class MClock {
public:
    /// Virtual: the installed clock is used through this class.
    virtual ~MClock() = default;
    /// Milliseconds since 1970 plus the local standard offset; callers use only differences.
    virtual int64_t nowMillis() = 0;
    /// Suspends the caller (or, for a virtual clock, moves time on) by the given microseconds.
    virtual void sleepMicroseconds(unsigned int microseconds) = 0;
};

/// The clock in force: the real one unless a test installed another.
MClock& getClock();

/// Installs a clock, not owned; nullptr restores the real clock.
void setClock(MClock* clock);

} // namespace zelutil
