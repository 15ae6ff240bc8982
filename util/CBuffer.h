#pragma once
#include "util/CZELObject.h"

#include <cstddef>
#include <string>

namespace zelutil {

/// An owned heap array of bytes with its length; copies deeply, grows only by appending.
class CBuffer : public CZELObject {
public:
    /// No storage.
    CBuffer();
    /// Storage of `length` bytes with unspecified contents.
    explicit CBuffer(size_t length);
    /// Takes ownership of a new[]-allocated array without copying.
    CBuffer(unsigned char* bytes, size_t length);
    /// A deep copy; no storage when the other has none.
    CBuffer(const CBuffer& other);
    /// Frees the storage.
    ~CBuffer() override;

    /// Deep copy; nothing happens when both share the same storage.
    CBuffer& operator=(const CBuffer& other);
    /// Replaces the contents by a copy of `length` bytes; a null `bytes` leaves the buffer without storage, and
    /// the buffer's own data leaves it as it is.
    void assign(const void* bytes, size_t length);
    /// Frees the old storage and takes ownership of a new[]-allocated array.
    void attach(unsigned char* bytes, size_t length);
    /// Frees the storage.
    void clear();
    /// Sets every byte in use to 0.
    void zero();

    /// Number of bytes in use.
    size_t getLength() const { return length; }
    /// The bytes, or null without storage.
    unsigned char* getData() const { return data; }
    /// The byte at `index`; throws Exception("buffer index out of range", -1) past the end.
    unsigned char& at(unsigned int index);
    /// The byte at `index`; throws Exception("buffer index out of range", -1) past the end.
    const unsigned char& at(unsigned int index) const;
    /// Same length and either both without storage or both holding equal bytes.
    bool equals(const CBuffer& other) const;

    /// Copies `count` bytes to `offset` without growing the buffer.
    CBuffer& write(size_t offset, const void* bytes, size_t count);
    /// Appends `count` bytes (which may lie inside this buffer).
    CBuffer& append(const void* bytes, size_t count);
    /// Appends `count` bytes of `source` starting at `offset`.
    CBuffer& append(const CBuffer& source, size_t count, size_t offset);
    /// Appends the whole of `source`.
    CBuffer& append(const CBuffer& source);

private:
    unsigned char* data;
    size_t length;
};

/// The library's empty buffer.
extern const CBuffer emptyBuffer;

/// A new buffer holding a copy of the string's bytes (no terminating NUL).
CBuffer stringToBuffer(const std::string& text);

} // namespace zelutil
