#pragma once
// Holds the main window's connection timer for the life of a panel's nested event loop.

class VandorFrame;

/// Stops the connection timer if it runs and starts it again on destruction, so no tick can rebuild (delete)
/// the panels while a popup menu or box of theirs is up.
class TimerHold {
public:
    /// Stops the timer of frame (may be null).
    explicit TimerHold(VandorFrame* frame);
    /// Restarts the timer when this hold stopped it.
    ~TimerHold();

    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;

private:
    VandorFrame* frame;
    bool wasRunning;
};
