/*
 * Reads and advances whichever clock zelutil::getClock returns, and handles a
 * testsupport::VirtualClock separately from any other clock.
 */
#include "tests/sim/SimClock.h"

#include "tests/support/VirtualClock.h"
#include "util/MClock.h"

namespace vucansim {

int64_t SimClock::nowMillis()
{
    return zelutil::getClock().nowMillis();
}

bool SimClock::isVirtual()
{
    return dynamic_cast<testsupport::VirtualClock*>(&zelutil::getClock()) != nullptr;
}

void SimClock::pass(int64_t micros)
{
    if (micros <= 0)
        return;
    zelutil::MClock& clock = zelutil::getClock();
    if (auto* virtualClock = dynamic_cast<testsupport::VirtualClock*>(&clock)) {
        // The sub-millisecond remainder goes to sleepMicroseconds and the whole milliseconds to
        // advanceMillis; e.g. 2500 micros passes 500 and 2.
        virtualClock->sleepMicroseconds(static_cast<unsigned int>(micros % 1000));
        virtualClock->advanceMillis(micros / 1000);
        return;
    }
    // sleepMicroseconds takes an unsigned int: long waits go in chunks.
    constexpr int64_t kChunk = 1'000'000'000;
    for (; micros > kChunk; micros -= kChunk)
        clock.sleepMicroseconds(static_cast<unsigned int>(kChunk));
    clock.sleepMicroseconds(static_cast<unsigned int>(micros));
}

} // namespace vucansim
