#pragma once
#include "tests/sim/controller/CommandEntry.h"

#include <vector>

namespace vucansim {

/// Commands the controller shares with the interface firmware: status byte, serial, info blocks, voltages,
/// encrypted values, device memory and the bootloader start.
class InterfaceCommands {
public:
    /// The commands of this family.
    static const std::vector<CommandEntry>& entries();
};

} // namespace vucansim
