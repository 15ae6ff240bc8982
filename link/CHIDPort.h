#pragma once
#include "util/MPort.h"

#include <cstdint>
#include <deque>
#include <string>

struct hid_device_;

namespace qor {

/// The USB HID byte port: cuts each Write into fixed-size output reports and serves Read all-or-nothing from a
/// FIFO filled by input reports.
class CHIDPort : public zelutil::MPort {
public:
    /// Vendor id of the raw report layout (no report header, newline-terminated input).
    static const int32_t kRawLayoutVendorId = 0x03EB;
    /// Vendor id used when none is set.
    static const int32_t kDefaultVendorId = 0x0483;
    /// Product id used when no vendor id is set.
    static const int32_t kDefaultProductId = 0xA00F;

    /// Initialises the HID library; closed, read time-out 4000 ms, ids 0.
    CHIDPort();
    /// Closes the device and releases the HID library.
    ~CHIDPort() override;
    CHIDPort(const CHIDPort&) = delete;
    CHIDPort& operator=(const CHIDPort&) = delete;

    /// "HID Port".
    const char* getPortType() override;
    /// Keeps the read time-out (ms; -1 waits without limit): the longest a Read goes without data. The write
    /// time-out is ignored.
    void setTimeouts(int readTimeout, int writeTimeout) override;
    /// Opens the first device with the ids (and product name); throws zelutil::IOException.
    void Open() override;
    /// Closes the device if one is open; never throws.
    void Close() override;
    /// Returns length bytes or 0 (after the read time-out without data); received bytes beyond the request stay
    /// for later reads.
    int Read(unsigned char* buffer, unsigned int length) override;
    /// Sends the bytes as output reports; returns the count sent.
    int Write(const unsigned char* data, int length) override;

    /// Only a device whose product string equals the name is opened (empty: any).
    void setProductName(const std::string& name) { productName = name; }
    /// Whether a device is open.
    bool isOpen() const { return device != nullptr; }
    /// Bytes per output report, report id included (set by Open).
    int32_t getOutputReportLength() const { return outputReportLength; }
    /// Bytes per input report, report id included (set by Open).
    int32_t getInputReportLength() const { return inputReportLength; }
    /// The read time-out in milliseconds.
    int32_t getReadTimeout() const override { return readTimeout; }
    /// Received bytes not yet returned by Read.
    size_t getPendingCount() const { return received.size(); }
    /// Output reports the device has taken since the port was made, those of failed writes included: each may
    /// have brought the controller part of a command.
    uint64_t getReportsTaken() const { return reportsTaken; }

private:
    void requireDevice() const;
    void throwDeviceError() const;
    bool isRawLayout() const { return vendorId == kRawLayoutVendorId; }
    int writeFramed(const unsigned char* data, int length);
    int writeRaw(const unsigned char* data, int length);
    void appendReport(const unsigned char* report, int count);

    hid_device_* device;

public:
    /// USB vendor id to look for; 0 selects the default pair. Written by the owner before Open.
    int32_t vendorId;
    /// USB product id to look for.
    int32_t productId;

private:
    int32_t outputReportLength;
    int32_t inputReportLength;
    int32_t readTimeout;
    std::deque<unsigned char> received;
    std::string productName;
    uint64_t reportsTaken = 0;
};

} // namespace qor
