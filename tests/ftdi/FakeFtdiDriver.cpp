// A stand-in for the FTDI driver library: exports the entry points with C linkage, records every call and
// answers from the scripted devices and failures of FakeFtdi.h.
#include "tests/ftdi/FakeFtdi.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

using namespace zelutil::ftdi;
using fakeftdi::Device;
using fakeftdi::Driver;

namespace {

// One Driver per loaded library, built on first use; the entry points and fakeftdi_driver share
// it, so the tests script and inspect the same object.
Driver& state()
{
    static Driver driver;
    return driver;
}

// Gives at least four uppercase digits after "0x": 0x403 becomes "0x0403" and 0x10000 becomes
// "0x10000". 24 bytes also fit a 64-bit value.
std::string hex(unsigned long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%04lX", value);
    return text;
}

// Handles are Device addresses. The search means a pointer that is not an attached device yields
// null instead of being dereferenced.
Device* deviceOf(Handle handle)
{
    for (Device& device : state().devices) {
        if (&device == handle)
            return &device;
    }
    return nullptr;
}

// Logs a handle as its position in devices, so call lines do not depend on addresses; an unknown
// pointer shows as "#?".
std::string handleText(Handle handle)
{
    std::deque<Device>& devices = state().devices;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (&devices[i] == handle)
            return "#" + std::to_string(i);
    }
    return "#?";
}

// Records the call and answers the scripted failure of the entry point, if any.
Status record(const char* name, const std::string& arguments = std::string())
{
    // The call is logged before the failure lookup, so calls that fail still appear in calls.
    state().calls.push_back(arguments.empty() ? std::string(name) : std::string(name) + " " + arguments);
    // Failures are keyed by entry-point name only, so one entry fails on every call and every
    // device until the test removes it.
    const auto failure = state().failures.find(name);
    return failure == state().failures.end() ? kOk : failure->second;
}

// As record, for entry points that work on a device: an unknown handle is answered as invalid.
Status recordOn(const char* name, Handle handle, Device*& device, const std::string& arguments = std::string())
{
    // Order matters: a scripted failure wins over an unknown handle, and device is set even when
    // the call fails.
    const Status status = record(name, arguments.empty() ? handleText(handle) : handleText(handle) + " " + arguments);
    device = deviceOf(handle);
    if (status != kOk)
        return status;
    return device ? kOk : kInvalidHandle;
}

// Truncates to size - 1 bytes and always terminates the copy. For example, size 4 with "FTDI"
// stores "FTD". A null target is skipped; size must be at least one.
void copyText(char* target, size_t size, const std::string& text)
{
    if (!target)
        return;
    const size_t count = std::min(size - 1, text.size());
    std::memcpy(target, text.data(), count);
    target[count] = '\0';
}

} // namespace

extern "C" {

fakeftdi::Driver* fakeftdi_driver()
{
    return &state();
}

Status FT_SetVIDPID(Word32 vendorId, Word32 productId)
{
    // Only logs the ids; the devices are unaffected.
    return record("FT_SetVIDPID", hex(vendorId) + " " + hex(productId));
}

Status FT_Open(int index, Handle* handle)
{
    // A scripted failure is answered before the index is checked.
    const Status status = record("FT_Open", std::to_string(index));
    if (status != kOk)
        return status;
    // Index 0 opens devices[0]; a negative or too-large index is not found, and a device's own
    // openStatus can refuse it.
    if (index < 0 || static_cast<size_t>(index) >= state().devices.size())
        return kDeviceNotFound;
    Device& device = state().devices[static_cast<size_t>(index)];
    if (device.openStatus != kOk)
        return device.openStatus;
    *handle = &device;
    return kOk;
}

Status FT_OpenEx(void* argument, Word32 flags, Handle* handle)
{
    // A null argument is logged and matched as an empty description.
    const std::string description = argument ? static_cast<const char*>(argument) : "";
    const Status status = record("FT_OpenEx", description + " " + std::to_string(flags));
    if (status != kOk)
        return status;
    // Only opening by description is supported; any other flag finds nothing.
    if (flags != kOpenByDescription)
        return kDeviceNotFound;
    // With duplicate descriptions, the first attached device wins.
    for (Device& device : state().devices) {
        if (device.description == description) {
            *handle = &device;
            return kOk;
        }
    }
    return kDeviceNotFound;
}

Status FT_ListDevices(void* argument1, void* argument2, Word32 flags)
{
    // Only whether argument2 was given is logged, not what it holds.
    const Status status = record("FT_ListDevices", std::string(argument2 ? "arg" : "null") + " " + hex(flags));
    if (status != kOk)
        return status;
    // Only the device count can be listed; other flags are answered as an invalid handle.
    if (flags != kListNumberOnly)
        return kInvalidHandle;
    *static_cast<Word32*>(argument1) = static_cast<Word32>(state().devices.size());
    return kOk;
}

// Closing only logs the call. The device stays attached, and its handle keeps working afterwards.
Status FT_Close(Handle handle)
{
    Device* device = nullptr;
    return recordOn("FT_Close", handle, device);
}

Status FT_Read(Handle handle, void* buffer, Word32 length, Word32* read)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_Read", handle, device, std::to_string(length));
    if (status != kOk)
        return status;
    // Takes bytes from the front of received and removes them. With 5 queued and length 3, 3 are
    // returned and 2 remain. An empty queue returns 0 bytes with kOk.
    const size_t count = std::min<size_t>(length, device->received.size());
    std::copy_n(device->received.begin(), count, static_cast<unsigned char*>(buffer));
    device->received.erase(device->received.begin(), device->received.begin() + static_cast<long>(count));
    *read = static_cast<Word32>(count);
    return kOk;
}

Status FT_Write(Handle handle, void* data, Word32 length, Word32* written)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_Write", handle, device, std::to_string(length));
    if (status != kOk)
        return status;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Appends every byte and reports the full length, so writes are never partial.
    device->sent.insert(device->sent.end(), bytes, bytes + length);
    *written = length;
    return kOk;
}

Status FT_ResetDevice(Handle handle)
{
    Device* device = nullptr;
    return recordOn("FT_ResetDevice", handle, device);
}

Status FT_Purge(Handle handle, Word32 mask)
{
    Device* device = nullptr;
    return recordOn("FT_Purge", handle, device, hex(mask));
}

Status FT_SetTimeouts(Handle handle, Word32 readMs, Word32 writeMs)
{
    Device* device = nullptr;
    return recordOn("FT_SetTimeouts", handle, device, std::to_string(readMs) + " " + std::to_string(writeMs));
}

Status FT_SetBaudRate(Handle handle, Word32 rate)
{
    Device* device = nullptr;
    return recordOn("FT_SetBaudRate", handle, device, std::to_string(rate));
}

Status FT_SetBreakOn(Handle handle)
{
    Device* device = nullptr;
    return recordOn("FT_SetBreakOn", handle, device);
}

Status FT_SetBreakOff(Handle handle)
{
    Device* device = nullptr;
    return recordOn("FT_SetBreakOff", handle, device);
}

Status FT_GetQueueStatus(Handle handle, Word32* queued)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_GetQueueStatus", handle, device);
    // The queue length is the number of received bytes not yet read.
    if (status == kOk)
        *queued = static_cast<Word32>(device->received.size());
    return status;
}

Status FT_SetFlowControl(Handle handle, uint16_t flow, unsigned char xon, unsigned char xoff)
{
    Device* device = nullptr;
    return recordOn("FT_SetFlowControl", handle, device,
                    hex(flow) + " " + std::to_string(xon) + " " + std::to_string(xoff));
}

Status FT_SetUSBParameters(Handle handle, Word32 inSize, Word32 outSize)
{
    Device* device = nullptr;
    return recordOn("FT_SetUSBParameters", handle, device, std::to_string(inSize) + " " + std::to_string(outSize));
}

Status FT_SetDataCharacteristics(Handle handle, unsigned char wordLength, unsigned char stopBits, unsigned char parity)
{
    Device* device = nullptr;
    return recordOn("FT_SetDataCharacteristics", handle, device,
                    std::to_string(wordLength) + " " + std::to_string(stopBits) + " " + std::to_string(parity));
}

Status FT_EE_Read(Handle handle, ProgramData* data)
{
    Device* device = nullptr;
    // The logged values come from the caller's record as passed in, before it is overwritten.
    const Status status =
        recordOn("FT_EE_Read", handle, device,
                 hex(data->signature1) + " " + hex(data->signature2) + " " + std::to_string(data->version));
    if (status != kOk)
        return status;
    // A driver fills its whole record, however much of it the caller declared.
    const size_t head = offsetof(ProgramData, serialNumber) + sizeof(char*);
    std::memset(reinterpret_cast<unsigned char*>(data) + head, fakeftdi::kTailFill,
                fakeftdi::kDriverRecordBytes - head);
    data->vendorId = device->vendorId;
    data->productId = device->productId;
    // The strings go into the buffers that the record's pointers name, not into the record itself.
    copyText(data->manufacturer, kManufacturerSize, "FTDI");
    copyText(data->manufacturerId, kManufacturerIdSize, "FT");
    copyText(data->description, kDescriptionSize, device->description);
    copyText(data->serialNumber, kSerialNumberSize, device->serialNumber);
    return kOk;
}

Status FT_EE_Program(Handle handle, ProgramData* data)
{
    Device* device = nullptr;
    return recordOn("FT_EE_Program", handle, device, std::to_string(data->version));
}

Status FT_GetDeviceInfo(Handle handle, Word32* type, Word32* id, char* serialNumber, char* description, void*)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_GetDeviceInfo", handle, device);
    if (status != kOk)
        return status;
    *type = 5;
    *id = (static_cast<Word32>(device->vendorId) << 16) | device->productId;
    copyText(serialNumber, kSerialNumberSize, device->serialNumber);
    copyText(description, kDescriptionSize, device->description);
    return kOk;
}

Status FT_GetLibraryVersion(Word32* version)
{
    const Status status = record("FT_GetLibraryVersion");
    // Unlike the driver version, this needs no handle; both values come from the shared Driver,
    // not from a device.
    if (status == kOk)
        *version = state().libraryVersion;
    return status;
}

Status FT_GetDriverVersion(Handle handle, Word32* version)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_GetDriverVersion", handle, device);
    if (status == kOk)
        *version = state().driverVersion;
    return status;
}

Status FT_ReadEE(Handle handle, Word32 wordOffset, uint16_t* value)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_ReadEE", handle, device, std::to_string(wordOffset));
    if (status != kOk)
        return status;
    // The EEPROM holds words 0 to 127; offset 128 or more is logged and answered with kIoError.
    if (wordOffset >= 128)
        return kIoError;
    *value = device->eepromWords[wordOffset];
    return kOk;
}

Status FT_CyclePort(Handle handle)
{
    Device* device = nullptr;
    return recordOn("FT_CyclePort", handle, device);
}

Status FT_EE_UARead(Handle handle, unsigned char* buffer, Word32 length, Word32* read)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_EE_UARead", handle, device, std::to_string(length));
    if (status != kOk)
        return status;
    // Unlike FT_Read, this copies without consuming, so repeated reads return the same bytes.
    const size_t count = std::min<size_t>(length, device->userArea.size());
    std::copy_n(device->userArea.begin(), count, buffer);
    *read = static_cast<Word32>(count);
    return kOk;
}

Status FT_EE_UAWrite(Handle handle, unsigned char* buffer, Word32 length)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_EE_UAWrite", handle, device, std::to_string(length));
    if (status == kOk)
        device->userArea.assign(buffer, buffer + length);
    return status;
}

Status FT_EE_UASize(Handle handle, Word32* size)
{
    Device* device = nullptr;
    const Status status = recordOn("FT_EE_UASize", handle, device);
    if (status == kOk)
        *size = static_cast<Word32>(device->userArea.size());
    return status;
}

Status FT_CreateDeviceInfoList(Word32* count)
{
    const Status status = record("FT_CreateDeviceInfoList");
    if (status == kOk)
        *count = static_cast<Word32>(state().devices.size());
    return status;
}

Status FT_GetDeviceInfoList(DeviceListNode* list, Word32* count)
{
    // On input, *count is the capacity of list; on output, it is the number of entries filled, at
    // most the number of devices.
    const Status status = record("FT_GetDeviceInfoList", std::to_string(*count));
    if (status != kOk)
        return status;
    const size_t filled = std::min<size_t>(*count, state().devices.size());
    for (size_t i = 0; i < filled; ++i) {
        const Device& device = state().devices[i];
        list[i].flags = 0;
        list[i].type = 5;
        list[i].id = (static_cast<Word32>(device.vendorId) << 16) | device.productId;
        // Each location is 0x100 plus the index, so device 2 reports 0x102; handle is null for
        // every entry.
        list[i].locationId = static_cast<Word32>(0x100 + i);
        copyText(list[i].serialNumber, kSerialNumberSize, device.serialNumber);
        copyText(list[i].description, kDescriptionSize, device.description);
        list[i].handle = nullptr;
    }
    *count = static_cast<Word32>(filled);
    return kOk;
}

Status FT_SetLatencyTimer(Handle handle, unsigned char ms)
{
    Device* device = nullptr;
    // Only logs the value.
    return recordOn("FT_SetLatencyTimer", handle, device, std::to_string(ms));
}

} // extern "C"
