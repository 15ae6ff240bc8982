#pragma once
// The simulator on its own, driven through the hid_* calls a host makes.
#include "tests/sim/Simulator.h"
#include "tests/support/HidReports.h"
#include "tests/support/SimulatorTest.h"

#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vucansim {

using testsupport::Bytes;
using testsupport::framedReport;
using testsupport::padded;

/// The simulator test with the hid_* calls that a host makes on it, and the device it opened.
class HidHostTest : public testsupport::SimulatorTest {
protected:
    void TearDown() override
    {
        closeDevice();
        SimulatorTest::TearDown();
    }

    /// Closes dev if it is open.
    void closeDevice()
    {
        if (dev)
            hid_close(dev);
        dev = nullptr;
    }

    /// Opens the first device listed for the ids, as the port does (enumerate, then open by path).
    hid_device* open(unsigned short vendor = 0x1C40, unsigned short product = 0x044A)
    {
        hid_device_info* list = hid_enumerate(vendor, product);
        if (!list)
            return nullptr;
        hid_device* d = list->path ? hid_open_path(list->path) : nullptr;
        hid_free_enumeration(list);
        return d;
    }

    /// Opens the default device into dev and fails the test when that does not work.
    void openDefault()
    {
        dev = open();
        ASSERT_NE(dev, nullptr);
    }

    /// Writes one report; returns hid_write's result.
    int write(const Bytes& report) { return hid_write(dev, report.data(), report.size()); }

    /// Reads one report with the time-out; an empty result for "nothing" (0), {0xEE} for -1.
    Bytes read(int timeoutMs = 500, size_t length = 80)
    {
        Bytes buf(length, 0xCC);
        const int n = hid_read_timeout(dev, buf.data(), buf.size(), timeoutMs);
        if (n < 0)
            return {0xEE};
        buf.resize(static_cast<size_t>(n));
        return buf;
    }

    /// The error text of the device, empty when it gives none.
    std::wstring error() const
    {
        const wchar_t* text = hid_error(dev);
        return text ? text : L"";
    }

    hid_device* dev = nullptr;
};

} // namespace vucansim
