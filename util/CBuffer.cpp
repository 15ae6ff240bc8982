#include "util/CBuffer.h"
#include "util/Exception.h"

#include <cstring>
#include <limits>

namespace zelutil {

namespace {

const char* const indexOutOfRange = "buffer index out of range";
const char* const appendedToItself = "buffer cannot be appended to itself";
const char* const invalidSpace = "invalid buffer space";
const char* const invalidLength = "invalid buffer length specified";

// A fresh array holding a copy of `count` bytes; the caller owns it.
unsigned char* copyOf(const void* bytes, size_t count)
{
    unsigned char* copy = new unsigned char[count];
    if (count > 0)
        std::memcpy(copy, bytes, count);
    return copy;
}

} // namespace

const CBuffer emptyBuffer;

CBuffer::CBuffer() : data(nullptr), length(0) {}

CBuffer::CBuffer(size_t length) : data(new unsigned char[length]), length(length) {}

CBuffer::CBuffer(unsigned char* bytes, size_t length) : data(bytes), length(bytes ? length : 0) {}

CBuffer::CBuffer(const CBuffer& other)
    : CZELObject(other), data(other.data ? copyOf(other.data, other.length) : nullptr), length(other.length)
{
}

CBuffer::~CBuffer()
{
    delete[] data;
}

CBuffer& CBuffer::operator=(const CBuffer& other)
{
    if (data == other.data)
        return *this;
    // Copy before freeing so that an allocation failure leaves the buffer as it was.
    unsigned char* copy = other.data ? copyOf(other.data, other.length) : nullptr;
    delete[] data;
    data = copy;
    length = other.length;
    return *this;
}

void CBuffer::assign(const void* bytes, size_t count)
{
    if (bytes == data)
        return;
    const auto* source = static_cast<const unsigned char*>(bytes);
    if (source && data && source >= data && source <= data + length) {
        // The source lies in our own storage: it must stay inside it.
        if (count > static_cast<size_t>(data + length - source))
            throw Exception(invalidLength, -1);
    }
    // Copy before freeing: the source may lie inside the storage about to be freed.
    unsigned char* copy = source ? copyOf(source, count) : nullptr;
    delete[] data;
    data = copy;
    length = source ? count : 0;
}

void CBuffer::attach(unsigned char* bytes, size_t count)
{
    if (bytes && bytes == data) {
        // Our own array: keep it (freeing it would free it twice); it cannot grow.
        if (count > length)
            throw Exception(invalidLength, -1);
        length = count;
        return;
    }
    delete[] data;
    data = bytes;
    length = bytes ? count : 0;
}

void CBuffer::clear()
{
    delete[] data;
    data = nullptr;
    length = 0;
}

void CBuffer::zero()
{
    if (data && length > 0)
        std::memset(data, 0, length);
}

unsigned char& CBuffer::at(unsigned int index)
{
    if (index >= length)
        throw Exception(indexOutOfRange, -1);
    return data[index];
}

const unsigned char& CBuffer::at(unsigned int index) const
{
    if (index >= length)
        throw Exception(indexOutOfRange, -1);
    return data[index];
}

bool CBuffer::equals(const CBuffer& other) const
{
    if (length != other.length)
        return false;
    if (!data || !other.data)
        return !data && !other.data;
    return length == 0 || std::memcmp(data, other.data, length) == 0;
}

CBuffer& CBuffer::write(size_t offset, const void* bytes, size_t count)
{
    if (!bytes || count == 0)
        return *this;
    if (bytes == data)
        throw Exception(appendedToItself, -1);
    if (offset > length || count > length - offset)
        throw Exception(invalidSpace, -1);
    // The source may overlap our own storage.
    std::memmove(data + offset, bytes, count);
    return *this;
}

CBuffer& CBuffer::append(const void* bytes, size_t count)
{
    if (!bytes || count == 0)
        return *this;
    if (count > std::numeric_limits<size_t>::max() - length)
        throw Exception(invalidLength, -1);
    unsigned char* grown = new unsigned char[length + count];
    if (length > 0)
        std::memcpy(grown, data, length);
    // The old storage is freed only after the copy, so bytes inside it are fine.
    std::memcpy(grown + length, bytes, count);
    delete[] data;
    data = grown;
    length += count;
    return *this;
}

CBuffer& CBuffer::append(const CBuffer& source, size_t count, size_t offset)
{
    if (count == 0)
        return *this;
    if (source.data == data)
        throw Exception(appendedToItself, -1);
    if (offset > source.length || count > source.length - offset)
        throw Exception(invalidLength, -1);
    return append(source.data + offset, count);
}

CBuffer& CBuffer::append(const CBuffer& source)
{
    return append(source, source.length, 0);
}

CBuffer stringToBuffer(const std::string& text)
{
    CBuffer buffer;
    buffer.assign(text.data(), text.size());
    return buffer;
}

} // namespace zelutil
