#pragma once
// UTF-8 as the program writes it: what the decoder accepts as a record and what it may show as it is.

#include <cstddef>

/// Bytes of the well-formed UTF-8 character that starts `text` (1 to 4), or 0 when none does (a stray or
/// overlong byte, a surrogate, a value above U+10FFFF, or a character cut off by `available`).
size_t utf8SequenceLength(const unsigned char* text, size_t available);

/// Length of the well-formed UTF-8 prefix of `text`.
size_t validUtf8Prefix(const unsigned char* text, size_t length);
