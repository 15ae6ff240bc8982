#pragma once
#include "util/CBuffer.h"
#include "util/CZELObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorcode {

/// One link command: the code byte, the frame type that picks the device's command set, and the payload.
class Command : public zelutil::CZELObject {
public:
    /// A command whose payload is a copy of length bytes at payload (no storage when payload is null).
    Command(uint8_t code, const void* payload, size_t length, char type);
    /// A command with a copy of payload; the frame type defaults to the application's.
    explicit Command(uint8_t code, const std::vector<uint8_t>& payload = {}, char type = 'S');
    /// Copies code, type and the payload bytes.
    Command(const Command& other);
    /// Copies code, type and the payload bytes.
    Command& operator=(const Command& other);
    /// Frees the payload.
    ~Command() override;

    /// Replaces the payload with a copy of length bytes at bytes (null leaves no storage).
    void setPayload(const void* bytes, size_t length);

    /// Command code.
    uint8_t code;
    /// Frame type: 'S' for the application, 'T' for the bootloader.
    char type;
    /// The bytes that follow the code in the frame; may be empty.
    zelutil::CBuffer payload;
};

} // namespace qorcode
