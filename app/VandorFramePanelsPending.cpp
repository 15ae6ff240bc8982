// Stand-ins until the channel panels land: no panels, so no fuses to apply and no hint to refresh.
#include "app/VandorFrame.h"

void VandorFrame::ApplyDefaultFuses() {}

void VandorFrame::RefreshBrakeModeHint() {}

bool VandorFrame::HoldTimer()
{
    const bool running = connectionTimer.IsRunning();
    connectionTimer.Stop();
    return running;
}
