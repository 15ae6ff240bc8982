#pragma once
// The simulated controller's restarts and its bootloader mode on top of the simulator.
//
// Acknowledged 'S' 0x06 (start bootloader) restarts into the bootloader, acknowledged 'T' 0x01 (bootloader reset)
// into the application when a valid one is stored; a complete XMODEM image is stored and started the same way.
// A restart keeps the device off the bus for ControllerState::boot.rebootMillis. In bootloader mode the host's
// stream goes to the bootloader: 'T' frames are answered from the controller's table, other frames are ignored,
// and XMODEM blocks go to the receiver, which sends its start request every startIntervalMillis while idle.

#include "tests/sim/Frame.h"
#include "tests/sim/controller/BootState.h"

#include <optional>

namespace vucansim {

class Simulator;

/// Restarts and the bootloader mode of the one simulated controller; holds no state of its own.
class Bootloader {
public:
    /// Wraps the restarting commands' handlers; called by the controller's attach after its own handlers.
    static void attach(Simulator& sim);
    /// Switches to the mode at once, without the time off the bus (a test's starting point).
    static void enter(Simulator& sim, BootState::Mode mode);
    /// Restarts: off the bus for the reboot time, then in the mode (the bootloader when the application is
    /// wanted but none is valid).
    static void restart(Simulator& sim, BootState::Mode mode);
    /// Answers a request from the controller's table and restarts after an acknowledged reset or start.
    static std::optional<Frame> command(Simulator& sim, const Frame& request);
};

} // namespace vucansim
