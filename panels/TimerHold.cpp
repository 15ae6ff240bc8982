/*
 * Stops the frame's timer while alive; restarts it only if HoldTimer reported true.
 */
#include "panels/TimerHold.h"

#include "app/VandorFrame.h"

TimerHold::TimerHold(VandorFrame* frame) : frame(frame), wasRunning(frame && frame->HoldTimer())
{
}

TimerHold::~TimerHold()
{
    if (wasRunning)
        frame->RestartTimer();
}
