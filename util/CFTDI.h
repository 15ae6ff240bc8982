#pragma once
// Access to FTDI USB serial adapters through the driver library, loaded at run time by file name.
#include "util/CBuffer.h"
#include "util/CZELObject.h"
#include "util/FTDIDriver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <wx/string.h>

namespace zelutil {

/// Wraps the driver's entry points; a failing status becomes an IOException with code -1 and a readable text.
class CFTDI : public CZELObject {
public:
    /// Nothing loaded, no device.
    CFTDI();
    /// Unloads the chip-id library, then the driver library; leaves the device as it is.
    ~CFTDI() override;
    CFTDI(const CFTDI&) = delete;
    CFTDI& operator=(const CFTDI&) = delete;

    /// Replaces the process-wide driver library path (copied; null: empty); a leading "@executable_path"
    /// stands for the running program's folder.
    static void setLibraryPath(const wchar_t* path);
    /// Replaces the process-wide chip-id library path (copied; null: empty).
    static void setChipIdLibraryPath(const wchar_t* path);
    /// The driver library path setting.
    static std::wstring getLibraryPath();
    /// The chip-id library path setting.
    static std::wstring getChipIdLibraryPath();
    /// The path setting as a file name, with "@executable_path" resolved.
    static std::string resolvePath(const std::wstring& path);
    /// The readable text of a driver status.
    static wxString statusText(ftdi::Status status);

    /// Loads the driver library and resolves its entry points; throws IOException naming what is missing.
    void loadLibrary();
    /// Whether the driver library is loaded.
    bool isLoaded() const { return driverLibrary != nullptr; }
    /// The device that the operations without a handle argument use (null: none).
    ftdi::Handle getCurrentDevice() const { return currentDevice; }

    /// Registers extra USB ids with the driver; does nothing when the driver lacks the entry point.
    void setVIDPID(ftdi::Word32 vendorId, ftdi::Word32 productId);
    /// Number of attached devices.
    int getDeviceCount();
    /// The driver's list call as it is; returns its status without throwing.
    ftdi::Status listDevices(void* argument1, void* argument2, ftdi::Word32 flags);
    /// Opens the device at the index; it becomes current.
    ftdi::Handle open(int index);
    /// Opens the device with this description; it becomes current.
    ftdi::Handle openByDescription(const std::string& description);
    /// Closes the current device (which stays current).
    void close();
    /// Starts a line break.
    void setBreakOn(ftdi::Handle handle);
    /// Ends a line break.
    void setBreakOff(ftdi::Handle handle);
    /// Writes the bytes; returns the count written.
    int write(ftdi::Handle handle, const unsigned char* data, int length);
    /// Reads up to length bytes within the read time-out; returns the count.
    int read(ftdi::Handle handle, unsigned char* buffer, unsigned int length);
    /// Reads from the current device.
    int read(unsigned char* buffer, unsigned int length);
    /// Read and write time-outs in ms.
    void setTimeouts(ftdi::Handle handle, int readMs, int writeMs);
    /// Resets the device.
    void resetDevice(ftdi::Handle handle);
    /// Discards the buffers the mask names on the current device.
    void purge(ftdi::Word32 mask);
    /// Line speed.
    void setBaudRate(ftdi::Handle handle, unsigned int rate);
    /// Word length, stop bits and parity in the driver's values.
    void setDataCharacteristics(ftdi::Handle handle, unsigned char wordLength, unsigned char stopBits,
                                unsigned char parity);
    /// Flow control in the driver's values.
    void setFlowControl(ftdi::Handle handle, uint16_t flow, unsigned char xon, unsigned char xoff);
    /// USB transfer sizes of the current device.
    void setUSBParameters(ftdi::Word32 inSize, ftdi::Word32 outSize);
    /// Fills the program-data record from the current device's EEPROM.
    void readEEPROMData(ftdi::ProgramData& data);
    /// Bytes waiting in the current device's receive queue.
    ftdi::Word32 getQueueStatus();
    /// Type, id, serial number and description of the current device into the caller's buffers.
    void getDeviceInfo(ftdi::Word32* type, ftdi::Word32* id, char* serialNumber, char* description, void* reserved);
    /// One 16-bit EEPROM word of the current device.
    uint16_t readEEPROMWord(ftdi::Word32 wordOffset);
    /// Cycles the current device's USB port.
    void cyclePort();
    /// Reads the EEPROM user area; returns the count read.
    ftdi::Word32 readUserArea(unsigned char* buffer, ftdi::Word32 length);
    /// Writes the EEPROM user area.
    void writeUserArea(unsigned char* buffer, ftdi::Word32 length);
    /// Size of the EEPROM user area in bytes.
    ftdi::Word32 getUserAreaSize();
    /// Programs the current device's EEPROM from the record.
    void programEEPROM(ftdi::ProgramData& data);
    /// The driver library's version number.
    ftdi::Word32 getLibraryVersion();
    /// The current device's driver version number.
    ftdi::Word32 getDriverVersion();
    /// Builds the driver's device list; returns its length.
    ftdi::Word32 createDeviceInfoList();
    /// Fills up to count records; count becomes the number filled.
    void getDeviceInfoList(ftdi::DeviceListNode* list, ftdi::Word32& count);
    /// Latency timer of the current device in ms.
    void setLatencyTimer(unsigned char ms);

    /// The device list as records (null and count 0 without devices).
    std::unique_ptr<ftdi::DeviceListNode[]> getDeviceInfoRecords(ftdi::Word32& count);
    /// The 128 EEPROM words as 256 bytes, each word in the machine's byte order.
    void readEEPROM(CBuffer& out);
    /// EEPROM word 68 in the high half, word 67 in the low half.
    uint32_t readEEPROMChipWords();
    /// The chip id of the current device through the chip-id library (loaded on first use); 0 when it reports
    /// none.
    ftdi::Word32 getChipId();

private:
    struct EntryPoints;
    std::unique_ptr<EntryPoints> entry;
    void* driverLibrary;
    void* chipIdLibrary;
    ftdi::Handle currentDevice;
};

} // namespace zelutil
