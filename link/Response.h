#pragma once
#include "util/CBuffer.h"
#include "util/CZELObject.h"

#include <cstdint>

namespace qorcode {

/// One reply of the controller: the response code and the bytes that followed it.
class Response : public zelutil::CZELObject {
public:
    /// Code 0 and a payload without storage.
    Response();
    /// A response whose payload is a copy of length bytes at payload.
    Response(uint8_t code, const void* payload, uint32_t length);
    /// Copies code and payload.
    Response(const Response& other);
    /// Copies code and payload; assigning a response to itself changes nothing.
    Response& operator=(const Response& other);
    /// Frees the payload.
    ~Response() override;

    /// The payload byte at index; throws zelutil::Exception "buffer index out of range" past the end.
    uint8_t at(uint32_t index) const;

    /// Response code: 0xFF an error reply, 0xFE an acknowledgement, otherwise as the command defines.
    uint8_t code;
    /// The bytes that followed the code in the reply frame.
    zelutil::CBuffer payload;
};

} // namespace qorcode
