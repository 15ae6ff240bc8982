/*
 * Implements the reply value. Construction copies the given bytes into the payload buffer, copying
 * duplicates code and payload, and at() reads one payload byte through the buffer's bounds check.
 */
#include "link/Response.h"

namespace qorcode {

Response::Response() : code(0) {}

Response::Response(uint8_t responseCode, const void* bytes, uint32_t length) : code(responseCode)
{
    payload.assign(bytes, length);
}

Response::Response(const Response& other) : zelutil::CZELObject(other), code(other.code), payload(other.payload) {}

Response& Response::operator=(const Response& other)
{
    if (this != &other) {
        code = other.code;
        payload = other.payload;
    }
    return *this;
}

Response::~Response() = default;

uint8_t Response::at(uint32_t index) const
{
    return payload.at(index);
}

} // namespace qorcode
