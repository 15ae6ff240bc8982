/*
 * Binds USB driver functions at run time. loadLibrary opens the shared library named by the
 * process-wide path setting and fills an EntryPoints table with dlsym results. Each wrapper takes
 * its pointer through need, calls it and turns any status other than kOk into an IOException. Some
 * wrappers take a handle; the rest act on currentDevice, set only by open and openByDescription,
 * so loadLibrary comes first, then an open, then those calls. Paths may start with
 * @executable_path, which resolvePath replaces with the running program's folder, and chip ids
 * come from a second library that getChipId loads on first use.
 */
#include "util/CFTDI.h"

#include "util/Exception.h"
#include "util/IOException.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace zelutil {

using namespace ftdi;

// Every pointer starts null and stays null until loadLibrary resolves it; need turns a call
// through a null one into an IOException.
struct CFTDI::EntryPoints {
    SetVIDPIDFn setVIDPID = nullptr;
    OpenFn open = nullptr;
    OpenExFn openEx = nullptr;
    ListDevicesFn listDevices = nullptr;
    CloseFn close = nullptr;
    ReadFn read = nullptr;
    WriteFn write = nullptr;
    HandleOnlyFn resetDevice = nullptr;
    PurgeFn purge = nullptr;
    SetTimeoutsFn setTimeouts = nullptr;
    SetBaudRateFn setBaudRate = nullptr;
    HandleOnlyFn setBreakOn = nullptr;
    HandleOnlyFn setBreakOff = nullptr;
    GetQueueStatusFn getQueueStatus = nullptr;
    SetFlowControlFn setFlowControl = nullptr;
    SetUSBParametersFn setUSBParameters = nullptr;
    SetDataCharacteristicsFn setDataCharacteristics = nullptr;
    ProgramDataFn eeRead = nullptr;
    GetDeviceInfoFn getDeviceInfo = nullptr;
    GetLibraryVersionFn getLibraryVersion = nullptr;
    GetDriverVersionFn getDriverVersion = nullptr;
    ReadEEFn readEE = nullptr;
    HandleOnlyFn cyclePort = nullptr;
    UserAreaReadFn eeUARead = nullptr;
    UserAreaWriteFn eeUAWrite = nullptr;
    UserAreaSizeFn eeUASize = nullptr;
    ProgramDataFn eeProgram = nullptr;
    GetChipIdFn getChipIdFromHandle = nullptr;
    CreateDeviceInfoListFn createDeviceInfoList = nullptr;
    GetDeviceInfoListFn getDeviceInfoList = nullptr;
    SetLatencyTimerFn setLatencyTimer = nullptr;
};

namespace {

// Marker prefix that resolvePath replaces with the folder of the running executable.
const wchar_t kExecutablePath[] = L"@executable_path";

// Copies, so that a caller's temporary text cannot leave a dangling setting behind.
std::wstring& driverPathSetting()
{
    // Function-local statics shared by all CFTDI objects and created on first use, so a path set
    // once applies to every later load.
    static std::wstring path = std::wstring(kExecutablePath) + L"/librw305usb.so";
    return path;
}

std::wstring& chipIdPathSetting()
{
    static std::wstring path = std::wstring(kExecutablePath) + L"/librw305usbi.so";
    return path;
}

std::string executableFolder()
{
    char target[PATH_MAX];
    // readlink adds no NUL, so the string is built from the returned length. Examples:
    // "/opt/app/bin/tool" gives "/opt/app/bin", "/tool" gives "/", and a failed readlink or a name
    // without a slash gives ".".
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0)
        return ".";
    std::string path(target, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

template <typename Fn> void resolve(void* library, const char* name, Fn& slot)
{
    // dlsym yields null for a missing symbol, leaving the slot null.
    slot = reinterpret_cast<Fn>(dlsym(library, name));
}

template <typename Fn> void resolveRequired(void* library, const char* name, Fn& slot)
{
    resolve(library, name, slot);
    // A missing required symbol stops loadLibrary at that point, with the library kept open and
    // the slots before it already filled.
    if (!slot)
        throw IOException(wxString("Can't Find ") + name, -1);
}

// Calling an entry point that was never resolved would jump to null.
template <typename Fn> Fn need(Fn fn, const char* name)
{
    if (!fn)
        throw IOException(wxString("Can't Find ") + name, -1);
    return fn;
}

void check(Status status, const wxString& failure)
{
    if (status != kOk)
        throw IOException(failure, -1);
}

// Unlike check, puts statusText into the format's %s, e.g. "Failed to open device: Device not
// found".
void checkWithText(Status status, const wxString& format)
{
    if (status != kOk)
        throw IOException(wxString::Format(format, CFTDI::statusText(status)), -1);
}

} // namespace

// Nothing is loaded here; loadLibrary must run before any driver call.
CFTDI::CFTDI() : entry(new EntryPoints), driverLibrary(nullptr), chipIdLibrary(nullptr), currentDevice(nullptr)
{
}

CFTDI::~CFTDI()
{
    // Only the libraries are released; an open device is not closed here.
    if (chipIdLibrary)
        dlclose(chipIdLibrary);
    if (driverLibrary)
        dlclose(driverLibrary);
}

void CFTDI::setLibraryPath(const wchar_t* path)
{
    // A null path stores an empty one, and an empty name is never passed to dlopen, so the next
    // load from that setting throws.
    driverPathSetting() = path ? path : L"";
}

void CFTDI::setChipIdLibraryPath(const wchar_t* path)
{
    chipIdPathSetting() = path ? path : L"";
}

std::wstring CFTDI::getLibraryPath()
{
    return driverPathSetting();
}

std::wstring CFTDI::getChipIdLibraryPath()
{
    return chipIdPathSetting();
}

std::string CFTDI::resolvePath(const std::wstring& path)
{
    std::wstring rest = path;
    std::string prefix;
    const size_t markLength = wcslen(kExecutablePath);
    // Only a leading marker is expanded: with the executable in /opt/app/bin,
    // "@executable_path/librw305usb.so" becomes "/opt/app/bin/librw305usb.so"; other paths are
    // only converted to the file-name encoding.
    if (rest.compare(0, markLength, kExecutablePath) == 0) {
        prefix = executableFolder();
        rest = rest.substr(markLength);
    }
    return prefix + wxString(rest).ToStdString(*wxConvFileName);
}

wxString CFTDI::statusText(Status status)
{
    switch (status) {
    case kOk:
        return _("No error");
    case kInvalidHandle:
        return _("Invalid handle");
    case kDeviceNotFound:
        return _("Device not found");
    case kDeviceNotOpened:
        return _("Device not opened");
    case kIoError:
        return _("FTDI IO error");
    case kInsufficientResources:
        return _("Insufficient resources");
    case kEepromWriteFailed:
        return _("EEPROM Write failed");
    case kInvalidRHandle:
        return _("Invalid R handle");
    default:
        // Codes without their own text show their number.
        return wxString::Format(_("Unknown FTDI error: %lu"), static_cast<unsigned long>(status));
    }
}

void CFTDI::loadLibrary()
{
    // Reloading closes the previous driver and clears its entries, so after a failed load every
    // driver call throws through need instead of using old pointers.
    if (driverLibrary) {
        dlclose(driverLibrary);
        driverLibrary = nullptr;
    }
    // The chip-id entry point belongs to the other library, which stays loaded.
    const GetChipIdFn chipId = entry->getChipIdFromHandle;
    *entry = EntryPoints();
    entry->getChipIdFromHandle = chipId;
    const std::string path = resolvePath(getLibraryPath());
    // An empty name would give the program itself rather than a driver.
    void* library = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW);
    if (!library)
        throw IOException("No supported USB Driver dll found", -1);
    driverLibrary = library;

    EntryPoints& e = *entry;
    resolveRequired(library, "FT_GetLibraryVersion", e.getLibraryVersion);
    resolveRequired(library, "FT_GetDriverVersion", e.getDriverVersion);
    Word32 ignored = 0;
    // The library version is queried once right after resolving, and the result is discarded.
    e.getLibraryVersion(&ignored);
    resolveRequired(library, "FT_Write", e.write);
    // FT_SetVIDPID and FT_CyclePort are optional: without them setVIDPID does nothing and
    // cyclePort throws through need.
    resolve(library, "FT_SetVIDPID", e.setVIDPID);
    resolveRequired(library, "FT_Read", e.read);
    resolveRequired(library, "FT_Open", e.open);
    resolveRequired(library, "FT_OpenEx", e.openEx);
    resolveRequired(library, "FT_ListDevices", e.listDevices);
    resolveRequired(library, "FT_Close", e.close);
    resolveRequired(library, "FT_ResetDevice", e.resetDevice);
    resolveRequired(library, "FT_Purge", e.purge);
    resolveRequired(library, "FT_SetTimeouts", e.setTimeouts);
    resolveRequired(library, "FT_SetBaudRate", e.setBaudRate);
    resolveRequired(library, "FT_SetFlowControl", e.setFlowControl);
    resolveRequired(library, "FT_SetDataCharacteristics", e.setDataCharacteristics);
    resolveRequired(library, "FT_EE_Read", e.eeRead);
    resolveRequired(library, "FT_SetBreakOff", e.setBreakOff);
    resolveRequired(library, "FT_SetBreakOn", e.setBreakOn);
    resolveRequired(library, "FT_GetQueueStatus", e.getQueueStatus);
    resolveRequired(library, "FT_SetUSBParameters", e.setUSBParameters);
    resolveRequired(library, "FT_GetDeviceInfo", e.getDeviceInfo);
    resolveRequired(library, "FT_ReadEE", e.readEE);
    resolve(library, "FT_CyclePort", e.cyclePort);
    if (!e.cyclePort)
        wxLogMessage("Can't Find FT_CyclePort (mac)");
    resolveRequired(library, "FT_EE_UARead", e.eeUARead);
    resolveRequired(library, "FT_EE_UAWrite", e.eeUAWrite);
    resolveRequired(library, "FT_EE_UASize", e.eeUASize);
    resolveRequired(library, "FT_EE_Program", e.eeProgram);
    resolveRequired(library, "FT_CreateDeviceInfoList", e.createDeviceInfoList);
    resolveRequired(library, "FT_GetDeviceInfoList", e.getDeviceInfoList);
    resolveRequired(library, "FT_SetLatencyTimer", e.setLatencyTimer);
}

void CFTDI::setVIDPID(Word32 vendorId, Word32 productId)
{
    if (entry->setVIDPID)
        entry->setVIDPID(vendorId, productId);
}

int CFTDI::getDeviceCount()
{
    Word32 count = 0;
    // kListNumberOnly asks for the count alone, so the second argument stays null.
    check(need(entry->listDevices, "FT_ListDevices")(&count, nullptr, kListNumberOnly),
          _("Failed to determine numer of USB devices"));
    return static_cast<int>(count);
}

Status CFTDI::listDevices(void* argument1, void* argument2, Word32 flags)
{
    return need(entry->listDevices, "FT_ListDevices")(argument1, argument2, flags);
}

Handle CFTDI::open(int index)
{
    Handle handle = nullptr;
    checkWithText(need(entry->open, "FT_Open")(index, &handle), _("Failed to open device: %s"));
    // checkWithText throws before this assignment, so a failed open keeps the previous device
    // current.
    currentDevice = handle;
    return handle;
}

Handle CFTDI::openByDescription(const std::string& description)
{
    Handle handle = nullptr;
    // Copied because the driver takes a non-const char*; &text[0] points at the terminating NUL
    // even for an empty description.
    std::string text = description;
    checkWithText(need(entry->openEx, "FT_OpenEx")(&text[0], kOpenByDescription, &handle),
                  _("Failed to open device: %s"));
    currentDevice = handle;
    return handle;
}

void CFTDI::close()
{
    // Closes currentDevice without clearing it; the error text carries the numeric status rather
    // than statusText.
    const Status status = need(entry->close, "FT_Close")(currentDevice);
    if (status != kOk)
        throw IOException(wxString::Format(_("Failed to close device: %d"), static_cast<int>(status)), -1);
}

void CFTDI::setBreakOn(Handle handle)
{
    check(need(entry->setBreakOn, "FT_SetBreakOn")(handle), _("Failed to set break"));
}

void CFTDI::setBreakOff(Handle handle)
{
    check(need(entry->setBreakOff, "FT_SetBreakOff")(handle), _("Failed to clear break"));
}

int CFTDI::write(Handle handle, const unsigned char* data, int length)
{
    // A negative length would reach the driver as a huge count and send memory past the data.
    if (length < 0)
        throw IOException(wxString::Format(_("Failed to write to device: %s"), statusText(kIoError)), -1);
    Word32 written = 0;
    checkWithText(
        need(entry->write, "FT_Write")(handle, const_cast<unsigned char*>(data), static_cast<Word32>(length), &written),
        _("Failed to write to device: %s"));
    return static_cast<int>(written);
}

int CFTDI::read(Handle handle, unsigned char* buffer, unsigned int length)
{
    Word32 got = 0;
    // got is the count the driver reports, which can be smaller than length.
    checkWithText(need(entry->read, "FT_Read")(handle, buffer, length, &got), _("Failed to read from device: %s"));
    return static_cast<int>(got);
}

// Reads from the device of the last successful open.
int CFTDI::read(unsigned char* buffer, unsigned int length)
{
    return read(currentDevice, buffer, length);
}

void CFTDI::setTimeouts(Handle handle, int readMs, int writeMs)
{
    check(need(entry->setTimeouts, "FT_SetTimeouts")(handle, static_cast<Word32>(readMs), static_cast<Word32>(writeMs)),
          _("Failed to set timeouts"));
}

void CFTDI::resetDevice(Handle handle)
{
    check(need(entry->resetDevice, "FT_ResetDevice")(handle), _("Failed to reset device"));
}

// purge and the USB-parameter, EEPROM, queue, info, driver-version, chip-id and latency calls
// below all act on currentDevice.
void CFTDI::purge(Word32 mask)
{
    check(need(entry->purge, "FT_Purge")(currentDevice, mask), _("Failed to purge device"));
}

void CFTDI::setBaudRate(Handle handle, unsigned int rate)
{
    check(need(entry->setBaudRate, "FT_SetBaudRate")(handle, rate), _("Failed to set baudrate"));
}

void CFTDI::setDataCharacteristics(Handle handle, unsigned char wordLength, unsigned char stopBits,
                                   unsigned char parity)
{
    check(need(entry->setDataCharacteristics, "FT_SetDataCharacteristics")(handle, wordLength, stopBits, parity),
          _("Failed to set data characteristics"));
}

void CFTDI::setFlowControl(Handle handle, uint16_t flow, unsigned char xon, unsigned char xoff)
{
    check(need(entry->setFlowControl, "FT_SetFlowControl")(handle, flow, xon, xoff),
          _("Failed to set flow control type"));
}

void CFTDI::setUSBParameters(Word32 inSize, Word32 outSize)
{
    check(need(entry->setUSBParameters, "FT_SetUSBParameters")(currentDevice, inSize, outSize),
          _("Failed to set USB parameters"));
}

void CFTDI::readEEPROMData(ProgramData& data)
{
    check(need(entry->eeRead, "FT_EE_Read")(currentDevice, &data), "Failed to read eeprom");
}

Word32 CFTDI::getQueueStatus()
{
    Word32 queued = 0;
    check(need(entry->getQueueStatus, "FT_GetQueueStatus")(currentDevice, &queued), _("Failed to get queue status"));
    return queued;
}

void CFTDI::getDeviceInfo(Word32* type, Word32* id, char* serialNumber, char* description, void* reserved)
{
    check(need(entry->getDeviceInfo, "FT_GetDeviceInfo")(currentDevice, type, id, serialNumber, description, reserved),
          "Failed to get USB device info");
}

// Reads one 16-bit word; readEEPROM and readEEPROMChipWords pass offsets 0 to 127.
uint16_t CFTDI::readEEPROMWord(Word32 wordOffset)
{
    uint16_t value = 0;
    check(need(entry->readEE, "FT_ReadEE")(currentDevice, wordOffset, &value), _("Failed to read EEPROM"));
    return value;
}

void CFTDI::cyclePort()
{
    check(need(entry->cyclePort, "FT_CyclePort")(currentDevice), _("Failed to cycle port"));
}

Word32 CFTDI::readUserArea(unsigned char* buffer, Word32 length)
{
    Word32 got = 0;
    check(need(entry->eeUARead, "FT_EE_UARead")(currentDevice, buffer, length, &got), _("Failed to read EEPROM"));
    return got;
}

void CFTDI::writeUserArea(unsigned char* buffer, Word32 length)
{
    check(need(entry->eeUAWrite, "FT_EE_UAWrite")(currentDevice, buffer, length), _("Failed to write EEPROM"));
}

Word32 CFTDI::getUserAreaSize()
{
    Word32 size = 0;
    check(need(entry->eeUASize, "FT_EE_UASize")(currentDevice, &size), _("Failed to read EEPROM block size"));
    return size;
}

void CFTDI::programEEPROM(ProgramData& data)
{
    checkWithText(need(entry->eeProgram, "FT_EE_Program")(currentDevice, &data), _("Failed to program EEPROM: %s"));
}

Word32 CFTDI::getLibraryVersion()
{
    Word32 version = 0;
    check(need(entry->getLibraryVersion, "FT_GetLibraryVersion")(&version), _("Failed to get library version"));
    return version;
}

Word32 CFTDI::getDriverVersion()
{
    Word32 version = 0;
    check(need(entry->getDriverVersion, "FT_GetDriverVersion")(currentDevice, &version),
          _("Failed to get driver version"));
    return version;
}

Word32 CFTDI::createDeviceInfoList()
{
    Word32 count = 0;
    check(need(entry->createDeviceInfoList, "FT_CreateDeviceInfoList")(&count), "Failed to create device info list");
    return count;
}

void CFTDI::getDeviceInfoList(DeviceListNode* list, Word32& count)
{
    check(need(entry->getDeviceInfoList, "FT_GetDeviceInfoList")(list, &count), "Failed to get device info list");
}

void CFTDI::setLatencyTimer(unsigned char ms)
{
    checkWithText(need(entry->setLatencyTimer, "FT_SetLatencyTimer")(currentDevice, ms),
                  _("Failed to set latency timer: %s"));
}

std::unique_ptr<DeviceListNode[]> CFTDI::getDeviceInfoRecords(Word32& count)
{
    count = createDeviceInfoList();
    // No devices yields a null array and a count of 0.
    if (count == 0)
        return nullptr;
    // Value-initialised, so any record the driver does not fill stays zero.
    std::unique_ptr<DeviceListNode[]> records(new DeviceListNode[count]());
    // filled goes in as the capacity and comes back as the number written: 3 created and 2 written
    // gives count 2.
    Word32 filled = count;
    getDeviceInfoList(records.get(), filled);
    // A list that shrank meanwhile leaves zeroed records; never report more than were filled.
    if (filled < count)
        count = filled;
    return records;
}

void CFTDI::readEEPROM(CBuffer& out)
{
    const unsigned int kWords = 128;
    // 128 words are read one at a time into 256 bytes, each copied at offset word*2 in host byte
    // order; out is assigned only after every read succeeds, so a failure leaves it unchanged.
    CBuffer bytes(kWords * 2);
    for (unsigned int word = 0; word < kWords; ++word) {
        const uint16_t value = readEEPROMWord(word);
        bytes.write(word * 2, &value, sizeof value);
    }
    out = bytes;
}

uint32_t CFTDI::readEEPROMChipWords()
{
    uint16_t words[128];
    for (unsigned int word = 0; word < 128; ++word)
        words[word] = readEEPROMWord(word);
    // All 128 words are read, then word 68 becomes the high half and word 67 the low half: 0x1234
    // at 67 and 0xABCD at 68 give 0xABCD1234.
    return (static_cast<uint32_t>(words[68]) << 16) | words[67];
}

Word32 CFTDI::getChipId()
{
    // The second library is loaded once; if it lacks the symbol it stays loaded and every call
    // throws the same message.
    if (!chipIdLibrary) {
        const std::string path = resolvePath(getChipIdLibraryPath());
        chipIdLibrary = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW);
        if (!chipIdLibrary)
            throw Exception("Failed to load dll", -1);
        resolve(chipIdLibrary, "FTID_GetChipIDFromHandle", entry->getChipIdFromHandle);
    }
    if (!entry->getChipIdFromHandle)
        throw Exception("Can't Find FTID_GetChipIDFromHandle", -1);
    Word32 chipId = 0;
    // chipId starts at 0, and that is returned if the call writes nothing.
    entry->getChipIdFromHandle(currentDevice, &chipId);
    return chipId;
}

} // namespace zelutil
