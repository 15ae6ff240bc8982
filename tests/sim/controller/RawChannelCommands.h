#pragma once
#include "tests/sim/controller/CommandEntry.h"

#include <vector>

namespace vucansim {

/// Raw channel frames: device files on channel 4 (open 0x02, close 0x03, write 0x04, each answered
/// [operation][file-system result], a write also with the count taken) and channel 10, whose frames are kept and
/// answered with their first byte and the number of bytes after it (low byte first).
class RawChannelCommands {
public:
    /// The commands of this family.
    static const std::vector<CommandEntry>& entries();
};

} // namespace vucansim
