/*
 * Drives a serial line through a POSIX terminal device or, for the name "USB0", through an FTDI
 * adapter held in a CFTDI object; whether ftdi is set decides the path of each call. Open picks
 * the path; the driver path loads the library, opens a device by description or by scanning, then
 * configures it. Close and a failed open drop the CFTDI, so the descriptor path applies again.
 * Calls taking a handle pass device, the others act on the CFTDI's current device, which the same
 * open set. Word length, stop bits and parity are cached because the driver sets all three
 * together.
 */
#include "util/CSerialPort.h"

#include "util/CFTDI.h"
#include "util/IOException.h"
#include "util/MIONotifier.h"
#include "util/SystemUtils.h"

#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace zelutil {
namespace {

const unsigned int kDriverBaudRate = 115200;

struct BaudEntry {
    unsigned int rate;
    speed_t speed;
};

// 57600 and 230400 have speeds of their own; only rates without one fall back to 38400.
const BaudEntry kBaudTable[] = {
    {110, B110},     {150, B150},     {200, B200},     {300, B300},       {600, B600},
    {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// Linear search of the table; a rate it lacks, such as 250000, gives B38400.
speed_t speedFor(unsigned int rate)
{
    for (const BaudEntry& entry : kBaudTable) {
        if (entry.rate == rate)
            return entry.speed;
    }
    return B38400;
}

// strnlen stops at the buffer size, so a driver field that fills its buffer with no terminating
// zero yields exactly size characters instead of reading past it.
std::string fieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

} // namespace

CSerialPort::CSerialPort(const char* portName)
    : open(false),
      hasName(false),
      deviceIndex(0),
      fd(-1),
      device(nullptr),
      wordLength(8),
      stopBitsValue(ftdi::kStopBits1),
      parityValue(ftdi::kParityNone)
{
    setPortName(portName);
}

CSerialPort::~CSerialPort()
{
    // Close can throw from the driver or a system call; the exception must not leave the
    // destructor, so it is only logged.
    try {
        Close();
    } catch (const Throwable& e) {
        wxLogMessage("%s", wxString::FromUTF8(e.what()));
    }
    ftdi.reset();
}

void CSerialPort::setPortName(const char* portName)
{
    hasName = portName != nullptr;
    name = portName ? portName : "";
}

const wchar_t* CSerialPort::getErrorText() const
{
    return L"Unknown error";
}

bool CSerialPort::isUsbName() const
{
    return hasName && strcasecmp(name.c_str(), "USB0") == 0;
}

const char* CSerialPort::getPortType()
{
    return isUsbName() ? "USB" : "serial port";
}

void CSerialPort::requireOpen() const
{
    if (!open)
        throw IOException("Port closed", -1);
}

void CSerialPort::setBaudRate(unsigned int rate)
{
    baudRate = rate;
    if (!open)
        throw IOException(_("Port closed"), -1);
    if (onDriver()) {
        ftdi->setBaudRate(device, rate);
        return;
    }
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0)
        throw IOException("Failed to get serial attributes", -1);
    // Input and output speed get the same value.
    const speed_t speed = speedFor(rate);
    cfsetispeed(&attributes, speed);
    cfsetospeed(&attributes, speed);
    if (tcsetattr(fd, TCSANOW, &attributes) != 0)
        throw IOException("Failed to set baud rate", -1);
}

void CSerialPort::setTimeouts(int readTimeout, int writeTimeout)
{
    // The read time-out is raised to at least 1000 ms, so 30 becomes 1000; the terminal path keeps
    // the VTIME set when it opened.
    if (onDriver())
        ftdi->setTimeouts(device, readTimeout < 1000 ? 1000 : readTimeout, writeTimeout);
}

void CSerialPort::Flush() const
{
    requireOpen();
    if (!onDriver())
        tcflush(fd, TCIOFLUSH);
}

void CSerialPort::Drain() const
{
    requireOpen();
    if (!onDriver())
        tcdrain(fd);
}

void CSerialPort::setBreak(bool on) const
{
    if (!open)
        throw IOException(_("Port closed"), -1);
    if (onDriver()) {
        if (on)
            ftdi->setBreakOn(device);
        else
            ftdi->setBreakOff(device);
        return;
    }
    // TIOCSBRK starts sending a break and TIOCCBRK ends it; the break lasts until the other call.
    if (ioctl(fd, on ? TIOCSBRK : TIOCCBRK) != 0)
        throw IOException(on ? "failed to set break" : "failed to clear break", -1);
}

void CSerialPort::Open()
{
    baudRate = kDriverBaudRate;
    if (open)
        throw IOException("Port already open", -1);
    // "USB0" in any case selects the FTDI driver; any other name is opened as a device file.
    if (isUsbName())
        openDriver();
    else
        openTerminal();
}

void CSerialPort::openTerminal()
{
    // Dropping the driver object makes onDriver() false, which routes every later call to the
    // descriptor.
    ftdi.reset();
    if (!hasName)
        throw IOException("Unable to open port", -1);
    // O_NOCTTY keeps the device from becoming the process's controlling terminal.
    const int handle = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (handle < 0)
        throw IOException("Unable to open port", -1);
    // Opened without blocking so that a missing carrier cannot hang; reads block again from here on.
    fcntl(handle, F_SETFL, 0);

    termios attributes{};
    // The descriptor is closed before each throw, so a failed open holds nothing.
    if (tcgetattr(handle, &attributes) != 0) {
        ::close(handle);
        throw IOException("Could not get serial attributes", -1);
    }
    // Raw mode turns off line editing, echo and byte translation; the flags below then force 8
    // data bits, no parity, one stop bit and no hardware flow control, with the receiver on, modem
    // lines ignored and a hang-up on close.
    cfmakeraw(&attributes);
    attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    attributes.c_cflag |= CS8 | CREAD | HUPCL | CLOCAL;
    // With VMIN 0 and VTIME 20 (tenths of a second), a read returns what has arrived, or 0 after 2
    // s without data.
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 20;
    if (tcsetattr(handle, TCSANOW, &attributes) != 0) {
        ::close(handle);
        throw IOException("Failed to set serial attributes", -1);
    }
    fd = handle;
    open = true;
}

void CSerialPort::openDriver()
{
    ftdi.reset(new CFTDI);
    // Tells the handler whether ftdi holds an open device that it must close.
    bool deviceOpened = false;
    try {
        ftdi->loadLibrary();
        ftdi->setVIDPID(kVendorId, kProductId);
        const int count = ftdi->getDeviceCount();
        if (count <= 0)
            throw IOException(_("No USB devices found"), -1);
        if (!description.empty()) {
            // Opened by the caller's description; the serial number is then read back from the
            // device.
            device = ftdi->openByDescription(description);
            deviceOpened = true;
            openByDescription();
        } else {
            scanDevices(count, deviceOpened);
        }
        configureDriver();
    } catch (...) {
        // A failed Open keeps nothing, so that the next Open starts afresh.
        if (deviceOpened) {
            // An error from this close is dropped so that the original exception is the one
            // rethrown.
            try {
                ftdi->close();
            } catch (const Throwable&) {
            }
        }
        ftdi.reset();
        device = nullptr;
        throw;
    }
    open = true;
}

// Keeps description as the caller gave it and records only the serial number the driver reports;
// type, id and the reported text are read but not kept.
void CSerialPort::openByDescription()
{
    ftdi::Word32 type = 0;
    ftdi::Word32 id = 0;
    char serial[ftdi::kSerialNumberSize] = {};
    char text[ftdi::kDescriptionSize] = {};
    ftdi->getDeviceInfo(&type, &id, serial, text, nullptr);
    serialNumber = fieldText(serial, sizeof serial);
}

void CSerialPort::scanDevices(int count, bool& deviceOpened)
{
    // Tries each index in turn; a device that fails to open is skipped.
    for (int index = 0; index < count; ++index) {
        ftdi::Handle handle = nullptr;
        try {
            handle = ftdi->open(index);
        } catch (const Exception&) {
            continue;
        }
        deviceOpened = true;

        char manufacturer[ftdi::kManufacturerSize] = {};
        char manufacturerId[ftdi::kManufacturerIdSize] = {};
        char text[ftdi::kDescriptionSize] = {};
        char serial[ftdi::kSerialNumberSize] = {};
        // The record carries the header values the driver expects and points at local buffers that
        // readEEPROMData fills.
        ftdi::ProgramData data{};
        data.signature1 = 0x00000000;
        data.signature2 = 0xFFFFFFFF;
        data.version = 2;
        data.manufacturer = manufacturer;
        data.manufacturerId = manufacturerId;
        data.description = text;
        data.serialNumber = serial;
        ftdi->readEEPROMData(data);

        const std::string deviceSerial = fieldText(serial, sizeof serial);
        // A device is taken only if its EEPROM product id equals kProductId and, when a
        // serial-number filter is set, its serial matches; a filter "A1" skips a device reporting
        // "B2".
        if (data.productId != kProductId || (!serialNumber.empty() && serialNumber != deviceSerial)) {
            // Cleared before close so that, if close throws, the handler does not close the device
            // a second time.
            deviceOpened = false;
            ftdi->close();
            continue;
        }
        // The first matching device wins; its text, serial number and index are recorded for the
        // getters.
        description = fieldText(text, sizeof text);
        serialNumber = deviceSerial;
        deviceIndex = index;
        device = handle;
        return;
    }
    throw IOException(wxString::Format(_("No available %s devices found"), kProductId == 0xC740 ? "RW-305" : "USB"),
                      -1);
}

void CSerialPort::configureDriver()
{
    // Resets and purges both queues, then sets 115200 baud, no flow control, 8N1 through the
    // cached fields, a 16 ms latency timer and 64-byte USB transfers.
    ftdi->resetDevice(device);
    ftdi->purge(ftdi::kPurgeRx | ftdi::kPurgeTx);
    ftdi->setBaudRate(device, kDriverBaudRate);
    ftdi->setFlowControl(device, ftdi::kFlowNone, 0, 0);
    wordLength = 8;
    stopBitsValue = ftdi::kStopBits1;
    parityValue = ftdi::kParityNone;
    applyDataCharacteristics();
    ftdi->setLatencyTimer(16);
    ftdi->setUSBParameters(64, 64);
    // setTimeouts raises 30 to 1000 ms, so this one-byte read waits up to about a second to take a
    // byte left in the device; both time-outs then become 2000 ms.
    setTimeouts(30, 2000);
    unsigned char stale = 0;
    Read(&stale, 1);
    setTimeouts(2000, 2000);
}

void CSerialPort::applyDataCharacteristics()
{
    // Sends all three cached values, so a setter that changes one keeps the other two.
    ftdi->setDataCharacteristics(device, wordLength, stopBitsValue, parityValue);
}

void CSerialPort::Close()
{
    if (!open)
        return;
    // Cleared first so that the port counts as closed even if the close below throws.
    open = false;
    if (onDriver()) {
        // Moving ftdi out makes onDriver() false at once; the local pointer frees the CFTDI, which
        // unloads the libraries, when the block ends, also on a throw.
        const std::unique_ptr<CFTDI> driver = std::move(ftdi);
        device = nullptr;
        driver->close();
        return;
    }
    ::close(fd);
    // A stale descriptor number could meanwhile name another file.
    fd = -1;
}

int CSerialPort::Read(unsigned char* buffer, unsigned int length)
{
    // The notifier is told before reading, whether or not data arrives.
    if (notifier)
        notifier->dataRxed();
    if (onDriver()) {
        // With nothing queued, waits 20 ms before the driver read, which then waits up to its read
        // time-out.
        if (ftdi->getQueueStatus() == 0)
            sleepMicroseconds(20000);
        return ftdi->read(device, buffer, length);
    }
    const ssize_t first = ::read(fd, buffer, length);
    // An error (-1), no data (0) or a full buffer is returned at once.
    if (first <= 0 || static_cast<size_t>(first) >= length)
        return static_cast<int>(first);
    size_t total = static_cast<size_t>(first);
    // Gathers further reads: length 10 filled by 4 then 6 bytes returns 10; a later read giving 0
    // or -1 ends the loop with the bytes already gathered.
    while (total < length) {
        const ssize_t more = ::read(fd, buffer + total, length - total);
        if (more <= 0)
            break;
        total += static_cast<size_t>(more);
    }
    return static_cast<int>(total);
}

int CSerialPort::Write(const unsigned char* data, int length)
{
    if (notifier)
        notifier->dataTxed();
    if (onDriver())
        return ftdi->write(device, data, length);
    // A negative length would become a huge count and send memory past the data.
    if (length < 0)
        return -1;
    // A single write call; it may write fewer bytes than length and returns -1 on a system error.
    return static_cast<int>(::write(fd, data, static_cast<size_t>(length)));
}

template <typename Change> void CSerialPort::changeAttributes(const char* failure, Change change)
{
    // Reads, changes and writes back the attributes, so only the bits the change touches differ;
    // both failures throw the same text.
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0)
        throw IOException(failure, -1);
    change(attributes);
    if (tcsetattr(fd, TCSANOW, &attributes) != 0)
        throw IOException(failure, -1);
}

void CSerialPort::setByteSize(int size)
{
    requireOpen();
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // One index serves kSizes and the word length: 3 gives CS8 or 8 bits, and an out-of-range
    // value such as 7 gives 0, meaning 5 bits.
    const int chosen = size >= 0 && size <= 3 ? size : 0;
    if (onDriver()) {
        wordLength = static_cast<unsigned char>(5 + chosen);
        applyDataCharacteristics();
        return;
    }
    changeAttributes("Could not set serial byte size", [&](termios& attributes) {
        attributes.c_cflag = (attributes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | kSizes[chosen];
    });
}

void CSerialPort::setParity(int parity)
{
    requireOpen();
    if (onDriver()) {
        parityValue = parity == 1 ? ftdi::kParityEven : parity == 2 ? ftdi::kParityOdd : ftdi::kParityNone;
        applyDataCharacteristics();
        return;
    }
    changeAttributes("Could not set serial parity", [&](termios& attributes) {
        // Both parity bits are cleared first, so switching from odd to even leaves only PARENB
        // set.
        attributes.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
        if (parity == 1)
            attributes.c_cflag |= PARENB;
        else if (parity == 2)
            attributes.c_cflag |= PARENB | PARODD;
    });
}

void CSerialPort::setStopBits(int stopBits)
{
    requireOpen();
    if (onDriver()) {
        // Any value other than 1 means one stop bit, so 2 also gives one.
        stopBitsValue = stopBits == 1 ? ftdi::kStopBits2 : ftdi::kStopBits1;
        applyDataCharacteristics();
        return;
    }
    changeAttributes("Could not set serial stop bits", [&](termios& attributes) {
        if (stopBits == 1)
            attributes.c_cflag |= CSTOPB;
        else
            attributes.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    });
}

} // namespace zelutil
