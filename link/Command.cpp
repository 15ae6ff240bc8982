/*
 * Holds one link command's code, its frame type and a payload buffer. Each constructor and
 * setPayload fill the payload through the buffer's assign.
 */
#include "link/Command.h"

namespace qorcode {

Command::Command(uint8_t commandCode, const void* bytes, size_t length, char frameType)
    : code(commandCode), type(frameType)
{
    payload.assign(bytes, length);
}

// An empty vector passes null rather than data(), whose value for an empty vector may or may not
// be null.
Command::Command(uint8_t commandCode, const std::vector<uint8_t>& bytes, char frameType)
    : Command(commandCode, bytes.empty() ? nullptr : bytes.data(), bytes.size(), frameType)
{
}

Command::Command(const Command& other) : zelutil::CZELObject(other), code(other.code), type(other.type),
    payload(other.payload)
{
}

Command& Command::operator=(const Command& other)
{
    code = other.code;
    type = other.type;
    payload = other.payload;
    return *this;
}

Command::~Command() = default;

void Command::setPayload(const void* bytes, size_t length)
{
    payload.assign(bytes, length);
}

} // namespace qorcode
