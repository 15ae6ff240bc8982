#pragma once
// The simulated controller's file storage behind channel 4, with the result codes it can be made to give.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vucansim {

/// Files on the controller's storage and the file-system result codes of the next operations.
struct DeviceFiles {
    /// File-system result of a handle that is not open.
    static constexpr uint8_t kInvalidObject = 9;
    /// File-system result of an empty name.
    static constexpr uint8_t kInvalidName = 6;

    std::map<std::string, std::vector<uint8_t>> files; ///< contents by name
    std::optional<std::string> open;                   ///< the file opened and not yet closed
    uint8_t openResult = 0;                            ///< result of every open (0 succeeds)
    uint8_t writeResult = 0;                           ///< result of every write
    uint8_t closeResult = 0;                           ///< result of every close
    std::optional<uint8_t> writeCount;                 ///< count reported for every write; at most that many kept
    std::vector<std::vector<uint8_t>> openRecords;     ///< the 56 name bytes of every open request
    unsigned writes = 0;                               ///< write requests received
};

} // namespace vucansim
