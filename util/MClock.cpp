/*
 * Serves the real wall clock unless another MClock was installed; the atomic pointer lets one
 * thread install a clock while others read it, and null falls back to realClock.
 */
#include "util/MClock.h"

#include <atomic>
#include <wx/time.h>
#include <wx/utils.h>

namespace zelutil {
namespace {

class RealClock : public MClock {
public:
    int64_t nowMillis() override { return wxGetLocalTimeMillis().GetValue(); }
    void sleepMicroseconds(unsigned int microseconds) override { wxMicroSleep(microseconds); }
};

RealClock realClock;
std::atomic<MClock*> installed{nullptr};

} // namespace

MClock& getClock()
{
    MClock* clock = installed.load();
    return clock ? *clock : realClock;
}

void setClock(MClock* clock)
{
    installed.store(clock);
}

} // namespace zelutil
