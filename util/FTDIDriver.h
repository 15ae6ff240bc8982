#pragma once
// Our own declarations of the FTDI driver library's types and entry points, as the library loads them by name.
#include <cstddef>
#include <cstdint>

namespace zelutil {
namespace ftdi {

/// The driver's 32-bit unsigned word.
using Word32 = uint32_t;
/// A device handle of the driver.
using Handle = void*;
/// A driver status; 0 is success.
using Status = uint32_t;

/// Status values that have texts of their own.
enum StatusValue : Status {
    kOk = 0,                    ///< success
    kInvalidHandle = 1,         ///< the handle names no open device
    kDeviceNotFound = 2,        ///< no such device
    kDeviceNotOpened = 3,       ///< the device could not be opened
    kIoError = 4,               ///< transfer failed
    kInsufficientResources = 5, ///< the driver ran out of resources
    kEepromWriteFailed = 12,    ///< EEPROM programming failed
    kInvalidRHandle = 23,       ///< invalid handle (the driver's second code for it)
};

/// `listDevices` flag: only the number of devices.
const Word32 kListNumberOnly = 0x80000000;
/// `openEx` flag: the argument is a description text.
const Word32 kOpenByDescription = 2;
/// Purge mask: the receive buffer.
const Word32 kPurgeRx = 1;
/// Purge mask: the transmit buffer.
const Word32 kPurgeTx = 2;
/// Flow control off.
const uint16_t kFlowNone = 0;
/// One stop bit.
const unsigned char kStopBits1 = 0;
/// Two stop bits.
const unsigned char kStopBits2 = 2;
/// No parity.
const unsigned char kParityNone = 0;
/// Odd parity.
const unsigned char kParityOdd = 1;
/// Even parity.
const unsigned char kParityEven = 2;

/// Size of the manufacturer text the driver writes into the caller's buffer, terminator included.
const size_t kManufacturerSize = 32;
/// Size of the manufacturer id text, terminator included.
const size_t kManufacturerIdSize = 16;
/// Size of a description text, terminator included.
const size_t kDescriptionSize = 64;
/// Size of a serial-number text, terminator included.
const size_t kSerialNumberSize = 16;

/// The whole EEPROM program-data record as the driver fills it; the driver writes every byte of it.
const size_t kProgramDataSize = 512;

/// EEPROM program data: the fields we use, then the rest of the driver's record.
struct ProgramData {
    Word32 signature1;                                             ///< 0x00000000 in a request
    Word32 signature2;                                             ///< 0xFFFFFFFF in a request
    Word32 version;                                                ///< record version asked for
    uint16_t vendorId;                                             ///< USB vendor id stored in the EEPROM
    uint16_t productId;                                            ///< USB product id stored in the EEPROM
    char* manufacturer;                                            ///< caller's buffer of kManufacturerSize
    char* manufacturerId;                                          ///< caller's buffer of kManufacturerIdSize
    char* description;                                             ///< caller's buffer of kDescriptionSize
    char* serialNumber;                                            ///< caller's buffer of kSerialNumberSize
    unsigned char rest[kProgramDataSize - 16 - 4 * sizeof(char*)]; ///< fields we do not read
};
static_assert(sizeof(ProgramData) == kProgramDataSize, "the driver writes the whole record");

/// One record of the driver's device list.
struct DeviceListNode {
    Word32 flags;                         ///< the driver's state bits
    Word32 type;                          ///< chip type
    Word32 id;                            ///< vendor id in the high half, product id in the low half
    Word32 locationId;                    ///< USB location
    char serialNumber[kSerialNumberSize]; ///< zero-terminated
    char description[kDescriptionSize];   ///< zero-terminated
    Handle handle;                        ///< the device's handle when open
};
static_assert(sizeof(void*) != 8 || sizeof(DeviceListNode) == 104, "the driver's record layout");

/// Entry-point types, named after the entry points (the library exports them with C linkage).
using SetVIDPIDFn = Status (*)(Word32 vendorId, Word32 productId);
using OpenFn = Status (*)(int index, Handle* handle);
using OpenExFn = Status (*)(void* argument, Word32 flags, Handle* handle);
using ListDevicesFn = Status (*)(void* argument1, void* argument2, Word32 flags);
using CloseFn = Status (*)(Handle handle);
using ReadFn = Status (*)(Handle handle, void* buffer, Word32 length, Word32* read);
using WriteFn = Status (*)(Handle handle, void* data, Word32 length, Word32* written);
using HandleOnlyFn = Status (*)(Handle handle);
using PurgeFn = Status (*)(Handle handle, Word32 mask);
using SetTimeoutsFn = Status (*)(Handle handle, Word32 readMs, Word32 writeMs);
using SetBaudRateFn = Status (*)(Handle handle, Word32 rate);
using GetQueueStatusFn = Status (*)(Handle handle, Word32* queued);
using SetFlowControlFn = Status (*)(Handle handle, uint16_t flow, unsigned char xon, unsigned char xoff);
using SetUSBParametersFn = Status (*)(Handle handle, Word32 inSize, Word32 outSize);
using SetDataCharacteristicsFn = Status (*)(Handle handle, unsigned char wordLength, unsigned char stopBits,
                                            unsigned char parity);
using ProgramDataFn = Status (*)(Handle handle, ProgramData* data);
using GetDeviceInfoFn = Status (*)(Handle handle, Word32* type, Word32* id, char* serialNumber, char* description,
                                   void* reserved);
using GetLibraryVersionFn = Status (*)(Word32* version);
using GetDriverVersionFn = Status (*)(Handle handle, Word32* version);
using ReadEEFn = Status (*)(Handle handle, Word32 wordOffset, uint16_t* value);
using UserAreaReadFn = Status (*)(Handle handle, unsigned char* buffer, Word32 length, Word32* read);
using UserAreaWriteFn = Status (*)(Handle handle, unsigned char* buffer, Word32 length);
using UserAreaSizeFn = Status (*)(Handle handle, Word32* size);
using GetChipIdFn = Status (*)(Handle handle, Word32* chipId);
using CreateDeviceInfoListFn = Status (*)(Word32* count);
using GetDeviceInfoListFn = Status (*)(DeviceListNode* list, Word32* count);
using SetLatencyTimerFn = Status (*)(Handle handle, unsigned char ms);

} // namespace ftdi
} // namespace zelutil
