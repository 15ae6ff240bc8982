// Well-formed UTF-8, character by character.
#include "tools/logdecode/Utf8.h"

size_t utf8SequenceLength(const unsigned char* text, size_t available)
{
    if (available == 0)
        return 0;
    const unsigned char c = text[0];
    size_t extra;
    unsigned int value;
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0x80 to 0xBF are continuation
    // bytes, so neither can start a character.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        value = c & 0x07;
    } else {
        return 0;
    }
    // The character needs extra + 1 bytes, so it is cut off when extra >= available.
    if (extra >= available)
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        if ((text[k] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (text[k] & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, which is overlong; ED A0 80 decodes to U+D800, a surrogate;
    // both give 0.
    const bool overlong = (extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return extra + 1;
}

size_t validUtf8Prefix(const unsigned char* text, size_t length)
{
    size_t i = 0;
    while (i < length) {
        // A 0 marks the first byte that does not start a well-formed character, and its index is
        // returned.
        const size_t character = utf8SequenceLength(text + i, length - i);
        if (character == 0)
            return i;
        i += character;
    }
    return length;
}
