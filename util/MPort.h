#pragma once
#include "util/CBuffer.h"
#include "util/CZELObject.h"

#include <cstdint>

namespace zelutil {

class MIONotifier;

/// Abstract byte port between the program and a device; failures are IOException with code -1.
class MPort : public CZELObject {
public:
    /// No notifier, rate 0.
    MPort() = default;

    /// Constant text naming the port kind ("HID Port", "USB", "serial port").
    virtual const char* getPortType() = 0;
    /// Stores the rate.
    virtual void setBaudRate(unsigned int rate);
    /// The last rate given to setBaudRate (0 at first).
    virtual unsigned int getBaudRate() const;
    /// Read and write time-outs in milliseconds for later calls.
    virtual void setTimeouts(int readTimeout, int writeTimeout) = 0;
    /// The read time-out in milliseconds, the time a reply is awaited; -1 when the port sets no limit of its own.
    virtual int32_t getReadTimeout() const;
    /// Discards pending input and output; nothing by default.
    virtual void Flush() const;
    /// Waits until output is sent; nothing by default.
    virtual void Drain() const;
    /// Asserts or releases a line break; nothing by default.
    virtual void setBreak(bool on) const;
    /// Connects the port to its device.
    virtual void Open() = 0;
    /// Releases the device; harmless on a closed port.
    virtual void Close() = 0;
    /// Fills up to `length` bytes; returns the count (0 when nothing arrived in time).
    virtual int Read(unsigned char* buffer, unsigned int length) = 0;
    /// Sends `length` bytes; returns how many were sent.
    virtual int Write(const unsigned char* data, int length) = 0;

    /// Writes the whole buffer in one Write.
    int WriteBuffer(const CBuffer& buffer);
    /// Reads byte by byte into the buffer's existing bytes until the terminator, a full buffer or a failed Read.
    int ReadUntil(CBuffer& buffer, char terminator);

    /// The traffic notifier, not owned (null: none).
    void setNotifier(MIONotifier* ioNotifier) { notifier = ioNotifier; }
    /// The traffic notifier or null.
    MIONotifier* getNotifier() const { return notifier; }

protected:
    MIONotifier* notifier = nullptr;
    uint32_t baudRate = 0;
};

} // namespace zelutil
