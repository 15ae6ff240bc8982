// Tells whether any command of a change may have reached the controller.
#pragma once
#include <cstdint>

namespace qor {
class CHIDPort;
}

/// Marks how many output reports the port's device has taken when made; any it takes from then on may have
/// brought the controller part of the change that began at the mark, whatever became of the write it belonged
/// to. A copy keeps the mark, so a change that ends in a later handler can carry it there.
class DeliveryWatch {
public:
    /// Marks the port's output from now on; the port must outlive the watch.
    explicit DeliveryWatch(const qor::CHIDPort& port);

    /// Whether the device has taken an output report since the mark: something of the change may have reached
    /// the controller.
    bool AnythingMayHaveArrived() const;

private:
    const qor::CHIDPort* port;
    uint64_t mark;
};
