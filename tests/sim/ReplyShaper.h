#pragma once
#include "tests/sim/Frame.h"
#include "tests/sim/InputQueue.h"
#include "tests/sim/Injection.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vucansim {

/// Turns a handler's reply and the faults that hit it into what the device puts on the wire.
class ReplyShaper {
public:
    /// What the device sends for one request.
    struct Result {
        std::vector<InputQueue::Item> items;  ///< input queue items, in order
        bool late = false;                    ///< hold the items until the host's next frame
        int64_t absentMillisAfter = 0;        ///< drop off the bus for so long after queueing
        bool payloadTooLong = false;          ///< the handler's payload does not fit the length byte
    };

    /// Applies the faults, in order, to the reply of a request of this type.
    static Result shape(const std::optional<Frame>& reply, uint8_t requestType,
                        const std::vector<ReplyFault>& faults, int reportLength, int64_t nowMillis);
};

} // namespace vucansim
