#pragma once
#include <cstdint>

namespace vucansim {

/// The simulator's view of the installed clock (zelutil::getClock), virtual or real.
class SimClock {
public:
    /// Milliseconds of the installed clock.
    static int64_t nowMillis();
    /// True when the installed clock is a testsupport::VirtualClock, whose time moves only when told.
    static bool isVirtual();
    /// Lets this much time pass: moves a virtual clock on at once, sleeps on any other.
    static void pass(int64_t micros);
};

} // namespace vucansim
