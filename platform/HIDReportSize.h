#pragma once
#include <cstddef>

struct hid_device_;

namespace platform {

/// Report size used when the device cannot tell its own.
const int kDefaultHIDReportSize = 64;

/// Bytes of the largest input report that a HID report descriptor declares, without the report-id byte;
/// 0 when it declares none or cannot be read.
int largestInputReport(const unsigned char* descriptor, size_t length);

/// The device's largest input report, report-id byte included: from the HID library's report descriptor when
/// the loaded library offers it, else from the hidraw node's descriptor in sysfs, else 64.
int hidMaxInputReportSize(hid_device_* device, const char* path);

} // namespace platform
