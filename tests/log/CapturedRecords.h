#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <wx/log.h>

/// What the tests' stand-in for the toolkit's own log target received.
struct CapturedRecord {
    wxLogLevel level;
    std::string message;
};

/// The records that reached the target the toolkit creates on demand, in order.
std::vector<CapturedRecord>& capturedRecords();

/// The message boxes shown (text, caption, style), in order; none is really shown.
struct CapturedBox {
    std::string message;
    std::string caption;
    long style;
};

/// The message boxes captured since the last clear.
std::vector<CapturedBox>& capturedBoxes();
