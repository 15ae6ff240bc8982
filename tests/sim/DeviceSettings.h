#pragma once
#include <cstdint>
#include <string>

namespace vucansim {

/// Vendor id whose devices use the raw report layout (report id 0, plain bytes, no header).
constexpr uint16_t kRawLayoutVendor = 0x03EB;

/// How the simulated USB device presents itself on the bus.
struct DeviceSettings {
    uint16_t vendorId = 0x1C40;              ///< USB vendor id
    uint16_t productId = 0x044A;             ///< USB product id
    uint16_t releaseNumber = 0x0100;         ///< bcdDevice
    std::wstring manufacturer = L"QOR";      ///< manufacturer string
    std::wstring product = L"vuCAN";         ///< product string (the port's optional name filter compares it)
    std::wstring serialNumber = L"SIM0001";  ///< USB serial number string
    std::string path = "sim:hidraw0";        ///< path that hid_enumerate reports and hid_open_path takes
    int reportLength = 64;                   ///< L: bytes per report, report-id byte included

    /// True when the device speaks the raw layout, which follows from the vendor id alone.
    bool rawLayout() const { return vendorId == kRawLayoutVendor; }
};

} // namespace vucansim
