#pragma once
#include "tests/sim/controller/CommandEntry.h"

#include <vector>

namespace vucansim {

/// Versions, datapack, temperature, output disabling and the three-wire configuration.
class DeviceCommands {
public:
    /// The commands of this family.
    static const std::vector<CommandEntry>& entries();
};

} // namespace vucansim
