#pragma once
// Byte strings as tests write them out by hand and compare them.
#include "util/CBuffer.h"

#include <cctype>
#include <cstdint>
#include <string>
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

/// Bytes written as hex digit pairs; blanks between pairs are skipped.
inline Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    std::string digits;
    for (char c : hex)
        if (!std::isspace(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

/// Bytes written as hex digit pairs, as a byte string (the form serialised messages take).
inline std::string wireFromHex(const std::string& hex)
{
    const Bytes bytes = fromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

/// A byte string as upper-case hex pairs separated by blanks, for readable comparisons.
inline std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace testsupport
