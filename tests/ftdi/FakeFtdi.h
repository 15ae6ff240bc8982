#pragma once
// The scripted state of the fake FTDI driver library, shared by the library and the tests that load it.
#include "util/FTDIDriver.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fakeftdi {

/// Bytes of the program-data record that the fake driver writes on an EEPROM read: the whole record of a
/// driver, independent of how the program declares it.
const size_t kDriverRecordBytes = 512;
/// What the fake writes into the record's tail.
const unsigned char kTailFill = 0xA5;

/// One attached adapter; its driver handle is its address.
struct Device {
    std::string serialNumber;
    std::string description;
    uint16_t vendorId = 0x0403;
    uint16_t productId = 0xC740;          ///< as stored in the EEPROM
    zelutil::ftdi::Status openStatus = 0; ///< what FT_Open of this index answers
    uint32_t chipId = 0;
    uint16_t eepromWords[128] = {};
    std::deque<unsigned char> received; ///< bytes waiting to be read
    std::vector<unsigned char> sent;    ///< bytes written to it
    std::vector<unsigned char> userArea;
};

/// The whole fake: the attached devices, every call in order, and scripted failures.
struct Driver {
    /// Attached devices (a deque: handles stay valid while devices are added).
    std::deque<Device> devices;
    /// One line per call: the entry point's name and its arguments, a handle as "#index".
    std::vector<std::string> calls;
    /// Entry point name to the status it answers instead of working.
    std::map<std::string, zelutil::ftdi::Status> failures;
    /// What FT_GetLibraryVersion and FT_GetDriverVersion report.
    uint32_t libraryVersion = 0x00010203;
    uint32_t driverVersion = 0x00020304;

    /// Back to no devices, no calls, no failures.
    void reset() { *this = Driver(); }
};

} // namespace fakeftdi

/// The fake's state; looked up by name in the loaded library.
extern "C" fakeftdi::Driver* fakeftdi_driver();
