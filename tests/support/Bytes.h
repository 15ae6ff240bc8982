#pragma once
// Byte strings as tests write them out by hand and compare them.
#include "util/CBuffer.h"

#include <cstdint>
#include <vector>

namespace testsupport {

/// A run of bytes.
using Bytes = std::vector<uint8_t>;

/// The bytes of a buffer.
inline Bytes bytesOf(const zelutil::CBuffer& buffer)
{
    return Bytes(buffer.getData(), buffer.getData() + buffer.getLength());
}

/// The bytes cut or zero-padded to a length, as a fixed-size report carries them.
inline Bytes padded(Bytes bytes, size_t length)
{
    bytes.resize(length, 0);
    return bytes;
}

} // namespace testsupport
