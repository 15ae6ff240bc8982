// Waiting for the controller to come back after a restart.
#include "update/WaitForReconnect.h"
#include "util/Exception.h"
#include "util/MPort.h"
#include "util/SystemUtils.h"

#include <wx/log.h>

namespace {

void waitMillis(unsigned int millis)
{
    zelutil::sleepMicroseconds(millis * 1000u);
}

} // namespace

bool WaitForReconnect(zelutil::MPort& port)
{
    wxLogMessage("Waiting for re-connection...");
    port.Close();
    waitMillis(3000);
    for (int attempt = 0; attempt < 7; ++attempt) {
        try {
            waitMillis(2000);
            port.Open();
            waitMillis(1000);
            // Open, pause, close and open again: the pattern the controller has been known to come back with.
            port.Close();
            port.Open();
        } catch (const zelutil::Exception&) {
            continue;
        }
        waitMillis(1000);
        return true;
    }
    wxLogError("Timeout while waiting to reconnect");
    return false;
}
