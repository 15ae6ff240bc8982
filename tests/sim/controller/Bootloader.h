#pragma once
// The simulated controller's restarts and its bootloader mode on top of the simulator.
//
// Acknowledged 'S' 0x06 (start bootloader) restarts into the bootloader, acknowledged 'T' 0x01 (bootloader reset)
// into the application when a valid one is stored; a complete XMODEM image is stored and started the same way.
// A restart keeps the device off the bus for ControllerState::boot.rebootMillis. In bootloader mode the host's
// stream goes to the bootloader: 'T' frames are answered from the controller's table, other frames are ignored,
// and XMODEM blocks go to the receiver, which sends its start request every startIntervalMillis while idle.
//
// Preloaded, it reads these variables (numbers decimal or 0x hex):
//   VUCAN_SIM_BOOT            application (default), bootloader (with a valid application) or empty (bootloader
//                             without one)
//   VUCAN_SIM_REBOOT_MS       time off the bus after a restart
//   VUCAN_SIM_XMODEM_FAULT    nak, cancel[@blocks], nostart, noeot or unplug[@blocks] (blocks acknowledged first)
//   VUCAN_SIM_VERSIONS_AFTER_IMAGE  versions (as VUCAN_SIM_VERSIONS) of the firmware a complete image installs;
//                             the application then starts from its factory configuration

#include "tests/sim/Frame.h"
#include "tests/sim/controller/BootState.h"

#include <optional>
#include <string>
#include <vector>

namespace vucansim {

class Simulator;
struct ControllerState;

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

    /// Names of the bootloader's variables above.
    static const std::vector<std::string>& settingNames();
    /// Applies one of them to the state; false when the value does not parse.
    static bool applySetting(const std::string& name, const std::string& value, ControllerState& state);
    /// Carries out what an applied setting needs of the simulator (the mode, the restart time).
    static void settingApplied(Simulator& sim, const std::string& name);
};

} // namespace vucansim
