#pragma once
#include "tests/sim/controller/CommandEntry.h"

#include <vector>

namespace vucansim {

/// Fault code, untriggered filters, last EEPROM error and the status word.
class StatusCommands {
public:
    /// The commands of this family.
    static const std::vector<CommandEntry>& entries();
};

} // namespace vucansim
