#pragma once
// Byte port on a serial line: a terminal device, or (port name "USB0") an FTDI adapter through its driver.
#include "util/FTDIDriver.h"
#include "util/MPort.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zelutil {

class CFTDI;

/// A serial line as an MPort; failures are IOException with code -1, except the terminal path's Read and Write,
/// which return -1 on a system error.
class CSerialPort : public MPort {
public:
    /// USB vendor id of the adapter.
    static const uint16_t kVendorId = 0x0403;
    /// USB product id of the adapter, also required in its EEPROM.
    static const uint16_t kProductId = 0xC740;

    /// Copies the port name (null: none); closed, no notifier, rate 0.
    explicit CSerialPort(const char* portName);
    /// Closes an open port (a failure is logged), then frees the driver object.
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    /// Replaces the port name (null clears it).
    void setPortName(const char* portName);
    /// The port name, or null.
    const char* getPortName() const { return hasName ? name.c_str() : nullptr; }
    /// "Unknown error": the port keeps no error text.
    const wchar_t* getErrorText() const;
    /// Whether the port is open.
    bool isOpen() const { return open; }

    /// FTDI path: before Open, only the device with this serial number is taken (empty: any); after, the
    /// opened device's.
    const std::string& getSerialNumber() const { return serialNumber; }
    /// Sets the serial-number filter of the next Open.
    void setSerialNumber(const std::string& serial) { serialNumber = serial; }
    /// FTDI path: before Open, the device is opened by this description (empty: scan); after a scan, the
    /// opened device's.
    const std::string& getDescription() const { return description; }
    /// Sets the description to open by at the next Open.
    void setDescription(const std::string& text) { description = text; }
    /// FTDI path: the index of the device that the scan took.
    int32_t getDeviceIndex() const { return deviceIndex; }

    /// "USB" for the port name "USB0" (any case), otherwise "serial port".
    const char* getPortType() override;
    /// Stores the rate, then sets the line speed; throws "Port closed" when closed.
    void setBaudRate(unsigned int rate) override;
    /// FTDI path: driver time-outs, the read time-out raised to at least 1000 ms; terminal path: nothing.
    void setTimeouts(int readTimeout, int writeTimeout) override;
    /// Terminal path: discards unread input and unsent output.
    void Flush() const override;
    /// Terminal path: waits until all output is sent.
    void Drain() const override;
    /// Starts or ends a line break.
    void setBreak(bool on) const override;
    /// Opens the terminal device or the FTDI adapter; a failure leaves the port closed and releases what it took.
    void Open() override;
    /// Closes the device; nothing when closed.
    void Close() override;
    /// Up to length bytes; the terminal path gathers reads until length or a read delivers nothing.
    int Read(unsigned char* buffer, unsigned int length) override;
    /// Writes the bytes in one call; returns the count.
    int Write(const unsigned char* data, int length) override;

    /// 0: 5 bits, 1: 6, 2: 7, 3: 8, other: 5.
    void setByteSize(int size);
    /// 1: even, 2: odd, other: none.
    void setParity(int parity);
    /// 1: two stop bits, other: one.
    void setStopBits(int stopBits);

private:
    bool isUsbName() const;
    bool onDriver() const { return ftdi != nullptr; }
    void openTerminal();
    void openDriver();
    void openByDescription();
    void scanDevices(int count, bool& deviceOpened);
    void configureDriver();
    void requireOpen() const;
    template <typename Change> void changeAttributes(const char* failure, Change change);
    void applyDataCharacteristics();

    bool open;
    bool hasName;
    std::string name;
    std::unique_ptr<CFTDI> ftdi;
    std::string serialNumber;
    std::string description;
    int32_t deviceIndex;
    int fd;
    ftdi::Handle device;
    unsigned char wordLength;
    unsigned char stopBitsValue;
    unsigned char parityValue;
};

} // namespace zelutil
