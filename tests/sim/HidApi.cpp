// The hidapi C API on top of the simulated bus: these definitions take the place of the real library's.
#include "tests/sim/ReportDescriptor.h"
#include "tests/sim/Simulator.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>

// Newer hidapi has it; 0.13's header does not declare it.
extern "C" int hid_get_report_descriptor(hid_device* dev, unsigned char* buf, size_t buf_size);

// The handle is the simulator's number for the open connection, and every call on the device goes
// through it. nonblocking picks hid_read's time-out. error holds this device's last error text.
struct hid_device_ {
    int handle = -1;
    bool nonblocking = false;
    std::wstring error;                  // last error; empty: none
    hid_device_info* info = nullptr;     // built on request, freed on close
};

namespace {

using vucansim::DeviceSettings;
using vucansim::Simulator;

std::mutex globalErrorMutex;
// Holds the error of the calls made without a device (enumerate and open) that hid_error(nullptr)
// reports.
std::wstring globalError;

void setGlobalError(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(globalErrorMutex);
    globalError = text;
}

wchar_t* copyWide(const std::wstring& text)
{
    // Allocated with malloc and terminated, so hid_free_enumeration can release it with std::free.
    // Returns nullptr if allocation fails.
    auto* out = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    if (out)
        std::wmemcpy(out, text.c_str(), text.size() + 1);
    return out;
}

hid_device_info* makeInfo(const DeviceSettings& d)
{
    // calloc zeroes every field, so fields not set below stay null or zero.
    auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    if (!info)
        return nullptr;
    // An empty path is listed as a null path, which HidHostTest::open refuses to open.
    info->path = d.path.empty() ? nullptr : strdup(d.path.c_str());
    info->vendor_id = d.vendorId;
    info->product_id = d.productId;
    info->serial_number = copyWide(d.serialNumber);
    info->release_number = d.releaseNumber;
    info->manufacturer_string = copyWide(d.manufacturer);
    info->product_string = copyWide(d.product);
    // The same usage page and usage as the items that open the simulated report descriptor.
    info->usage_page = 0xFF00;
    info->usage = 0x0001;
    info->interface_number = 0;
    info->next = nullptr;
    info->bus_type = HID_API_BUS_USB;
    return info;
}

hid_device* wrap(int handle, const std::wstring& error)
{
    // A negative handle means the open failed: nullptr is returned and the simulator's text
    // becomes the global error. A success clears it.
    if (handle < 0) {
        setGlobalError(error);
        return nullptr;
    }
    setGlobalError(L"");
    auto* dev = new hid_device_;
    dev->handle = handle;
    return dev;
}

int copyString(const std::wstring& text, wchar_t* string, size_t maxlen)
{
    if (!string || maxlen == 0)
        return -1;
    // Copies at most maxlen - 1 characters and then the terminator, and still returns 0 when the
    // text is cut. "SIM" with maxlen 4 fits exactly.
    const size_t n = std::min(text.size(), maxlen - 1);
    std::wmemcpy(string, text.c_str(), n);
    string[n] = L'\0';
    return 0;
}

int unsupported(hid_device* dev)
{
    if (dev)
        dev->error = L"Not supported by the simulated device";
    return -1;
}

} // namespace

extern "C" {

int hid_init(void)
{
    Simulator::instance().countLibraryCall(true);
    return 0;
}

int hid_exit(void)
{
    Simulator::instance().countLibraryCall(false);
    return 0;
}

hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    hid_device_info* head = nullptr;
    hid_device_info** tail = &head;
    for (const DeviceSettings& d : Simulator::instance().enumerate(vendor_id, product_id)) {
        *tail = makeInfo(d);
        if (*tail)
            tail = &(*tail)->next;
    }
    setGlobalError(head ? L"" : L"No HID devices found in the system.");
    return head;
}

// Frees each node and its malloc'd strings; a null list does nothing.
void hid_free_enumeration(hid_device_info* devs)
{
    while (devs) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number)
{
    std::wstring error;
    const int handle = Simulator::instance().openIds(vendor_id, product_id, serial_number, error);
    return wrap(handle, error);
}

hid_device* hid_open_path(const char* path)
{
    std::wstring error;
    const int handle = path ? Simulator::instance().openPath(path, error) : -1;
    if (!path)
        error = L"No path given";
    return wrap(handle, error);
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    // A null buffer with length 0 is passed on to the simulator.
    if (!dev || (!data && length))
        return -1;
    return Simulator::instance().write(dev->handle, data, length, dev->error);
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    if (!dev || !data)
        return -1;
    return Simulator::instance().read(dev->handle, data, length, milliseconds, dev->error);
}

int hid_read(hid_device* dev, unsigned char* data, size_t length)
{
    // Non-blocking means a 0 ms time-out and blocking means -1. A null dev falls through to -1
    // from hid_read_timeout.
    return hid_read_timeout(dev, data, length, dev && dev->nonblocking ? 0 : -1);
}

int hid_set_nonblocking(hid_device* dev, int nonblock)
{
    if (!dev)
        return -1;
    dev->nonblocking = nonblock != 0;
    return 0;
}

int hid_send_feature_report(hid_device* dev, const unsigned char*, size_t)
{
    return unsupported(dev);
}

int hid_get_feature_report(hid_device* dev, unsigned char*, size_t)
{
    return unsupported(dev);
}

int hid_get_input_report(hid_device* dev, unsigned char*, size_t)
{
    return unsupported(dev);
}

void hid_close(hid_device* dev)
{
    if (!dev)
        return;
    Simulator::instance().close(dev->handle);
    // Frees the info that hid_get_device_info may have built.
    hid_free_enumeration(dev->info);
    delete dev;
}

int hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen)
{
    return dev ? copyString(Simulator::instance().handleDevice(dev->handle).manufacturer, string, maxlen) : -1;
}

int hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen)
{
    return dev ? copyString(Simulator::instance().handleDevice(dev->handle).product, string, maxlen) : -1;
}

int hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen)
{
    return dev ? copyString(Simulator::instance().handleDevice(dev->handle).serialNumber, string, maxlen) : -1;
}

hid_device_info* hid_get_device_info(hid_device* dev)
{
    if (!dev)
        return nullptr;
    // Built on the first call and kept until close, so later changes to the device settings do not
    // show here.
    if (!dev->info)
        dev->info = makeInfo(Simulator::instance().handleDevice(dev->handle));
    return dev->info;
}

int hid_get_indexed_string(hid_device* dev, int, wchar_t*, size_t)
{
    return unsupported(dev);
}

int hid_get_report_descriptor(hid_device* dev, unsigned char* buf, size_t buf_size)
{
    if (!dev || !buf)
        return -1;
    const DeviceSettings d = Simulator::instance().handleDevice(dev->handle);
    // The layout decides whether the descriptor has a report ID. For a 64-byte numbered report the
    // count is 63, as the descriptor test shows.
    const std::vector<uint8_t> descriptor = vucansim::ReportDescriptor::build(d.reportLength, !d.rawLayout());
    // A short buffer gets the front of the descriptor, and the return value is the number of bytes
    // copied.
    const size_t n = std::min(buf_size, descriptor.size());
    std::memcpy(buf, descriptor.data(), n);
    return static_cast<int>(n);
}

const wchar_t* hid_error(hid_device* dev)
{
    // An empty text is returned as nullptr, meaning no error.
    if (dev)
        return dev->error.empty() ? nullptr : dev->error.c_str();
    std::lock_guard<std::mutex> lock(globalErrorMutex);
    return globalError.empty() ? nullptr : globalError.c_str();
}

const hid_api_version* hid_version(void)
{
    static const hid_api_version version = {HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
    return &version;
}

const char* hid_version_str(void)
{
    return HID_API_VERSION_STR;
}

} // extern "C"
