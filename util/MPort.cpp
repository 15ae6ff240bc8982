/*
 * Default behaviour shared by ports: the rate is only stored, the line controls do nothing, and
 * two helpers build buffer-level input and output on the subclass's Read and Write.
 */
#include "util/MPort.h"

namespace zelutil {

void MPort::setBaudRate(unsigned int rate)
{
    baudRate = rate;
}

unsigned int MPort::getBaudRate() const
{
    return baudRate;
}

int32_t MPort::getReadTimeout() const
{
    return -1;
}

void MPort::Flush() const {}

void MPort::Drain() const {}

void MPort::setBreak(bool) const {}

int MPort::WriteBuffer(const CBuffer& buffer)
{
    return Write(buffer.getData(), static_cast<int>(buffer.getLength()));
}

int MPort::ReadUntil(CBuffer& buffer, char terminator)
{
    // The buffer's current length is the limit. With 5 bytes and '\n' arriving third, three Reads
    // run and 3 is returned, the terminator included.
    const size_t capacity = buffer.getLength();
    int stored = 0;
    for (size_t position = 0; position < capacity; ++position) {
        if (Read(buffer.getData() + position, 1) <= 0)
            break;
        ++stored;
        if (static_cast<char>(buffer.getData()[position]) == terminator)
            break;
    }
    return stored;
}

} // namespace zelutil
