// The serial port on its FTDI path ("USB0"), against the fake driver library.
#include "tests/support/Failures.h"
#include "tests/support/VirtualClock.h"
#include "tests/util/FakeDriverLibrary.h"
#include "tests/util/UtilTestSupport.h"
#include "util/CSerialPort.h"
#include "util/IOException.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using testsupport::failure;
using utiltest::FakeDriverLibrary;
using zelutil::CSerialPort;
using zelutil::IOException;

namespace {

using Calls = std::vector<std::string>;

// What Open sends to the device it took, after the scan or the open by description.
Calls configuration(const std::string& device)
{
    // Reading the log: purge 0x0003 clears both directions, then come 115200 baud, 8 data bits,
    // latency 16 and 64-byte USB transfers. The one-byte read runs under a 1000 ms read timeout
    // even when nothing is queued, and drops one stale byte. The timeouts are then set to 2000 ms
    // both ways.
    return {"FT_ResetDevice " + device,
            "FT_Purge " + device + " 0x0003",
            "FT_SetBaudRate " + device + " 115200",
            "FT_SetFlowControl " + device + " 0x0000 0 0",
            "FT_SetDataCharacteristics " + device + " 8 0 0",
            "FT_SetLatencyTimer " + device + " 16",
            "FT_SetUSBParameters " + device + " 64 64",
            "FT_SetTimeouts " + device + " 1000 2000",
            "FT_GetQueueStatus " + device,
            "FT_Read " + device + " 1",
            "FT_SetTimeouts " + device + " 2000 2000"};
}

// head is taken by value, so the caller's list is never changed.
Calls joined(Calls head, const Calls& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Open always begins with the load, the id registration and a count-only device query.
const Calls kLoadAndCount = {"FT_GetLibraryVersion", "FT_SetVIDPID 0x0403 0xC740", "FT_ListDevices null 0x80000000"};

class SerialDriverTest : public ::testing::Test {
protected:
    // The virtual clock is declared first, so it is in place before the fake and the port exist
    // and is removed after both. Read's 20 ms wait runs on it.
    testsupport::ScopedVirtualClock clock;
    FakeDriverLibrary fake;
    // The lowercase name still selects the driver path, since the port kind is matched without
    // regard to case.
    CSerialPort port{"usb0"};

    Calls& calls() { return fake.state->calls; }

    // Two adapters of the product; the port opens the second by its serial number.
    void openSecond()
    {
        fake.addDevice("A1", "Adapter A");
        fake.addDevice("B2", "Adapter B");
        // With the serial filter "B2", the scan opens and inspects "A1" first.
        port.setSerialNumber("B2");
        port.Open();
        calls().clear();
    }

    std::string failureText(const std::function<void()>& call)
    {
        const auto error = failure<IOException>(call);
        // An empty string stands for "nothing thrown", so comparing it against an expected text
        // also catches a missing exception.
        return error ? error->what() : "";
    }
};

} // namespace

// Trace: the scan opens device 0 and reads its EEPROM record. Its serial is not "B2", so device 0
// is closed and device 1 is opened and read; only then does the configuration run on #1.
TEST_F(SerialDriverTest, ScanWithSerialFilterInspectsAndClosesTheFirstThenTakesTheSecond)
{
    fake.addDevice("A1", "Adapter A");
    // Open's one-byte read takes 0x55, which is why the later Read returns 0x66.
    fake.addDevice("B2", "Adapter B").received = {0x55, 0x66};
    port.setSerialNumber("B2");
    port.Open();

    EXPECT_EQ(joined(joined(kLoadAndCount,
                            {"FT_Open 0", "FT_EE_Read #0 0x0000 0xFFFFFFFF 2", "FT_Close #0", "FT_Open 1",
                             "FT_EE_Read #1 0x0000 0xFFFFFFFF 2"}),
                     configuration("#1")),
              calls());
    EXPECT_TRUE(port.isOpen());
    EXPECT_STREQ("USB", port.getPortType());
    EXPECT_EQ(1, port.getDeviceIndex());
    EXPECT_EQ("B2", port.getSerialNumber());
    EXPECT_EQ("Adapter B", port.getDescription());
    EXPECT_EQ(115200u, port.getBaudRate());
    // Open dropped the stale first byte.
    unsigned char byte = 0;
    EXPECT_EQ(1, port.Read(&byte, 1));
    EXPECT_EQ(0x66, byte);
}

TEST_F(SerialDriverTest, ScanSkipsDevicesThatFailToOpenOrAreAnotherProduct)
{
    // Device 0 fails FT_Open with status 3. It gets no EEPROM read and no close, and the scan
    // moves on.
    fake.addDevice("A1", "Busy").openStatus = 3;
    // Device 1 opens, but its record shows another product id, so it is closed again. Device 2,
    // with the default id, is taken.
    fake.addDevice("C3", "Other product").productId = 0x6001;
    fake.addDevice("D4", "Adapter D");
    port.Open();
    EXPECT_EQ(joined(joined(kLoadAndCount,
                            {"FT_Open 0", "FT_Open 1", "FT_EE_Read #1 0x0000 0xFFFFFFFF 2", "FT_Close #1", "FT_Open 2",
                             "FT_EE_Read #2 0x0000 0xFFFFFFFF 2"}),
                     configuration("#2")),
              calls());
    EXPECT_EQ(2, port.getDeviceIndex());
    EXPECT_EQ("D4", port.getSerialNumber());
}

TEST_F(SerialDriverTest, OpenByDescriptionStoresTheDevicesSerialNumber)
{
    fake.addDevice("A1", "Adapter A");
    fake.addDevice("B2", "Adapter B");
    port.setDescription("Adapter B");
    port.Open();
    // With a description set there is no scan. FT_OpenEx opens the device directly, and
    // FT_GetDeviceInfo supplies the serial number stored on the port.
    EXPECT_EQ(joined(joined(kLoadAndCount, {"FT_OpenEx Adapter B 2", "FT_GetDeviceInfo #1"}), configuration("#1")),
              calls());
    EXPECT_EQ("B2", port.getSerialNumber());
    EXPECT_EQ("Adapter B", port.getDescription());
}

TEST(SerialDriverOptionalTest, OpenWithoutTheOptionalEntryPointsSkipsTheIdRegistration)
{
    testsupport::ScopedVirtualClock clock;
    FakeDriverLibrary fake(FAKEFTDI_NO_OPTIONAL);
    fake.addDevice("A1", "Adapter A");
    CSerialPort port("USB0");
    port.Open();
    EXPECT_TRUE(port.isOpen());
    // Only the first three calls are compared, and no "FT_SetVIDPID" appears among them. The rest
    // are the usual configuration.
    EXPECT_EQ((Calls{"FT_GetLibraryVersion", "FT_ListDevices null 0x80000000", "FT_Open 0"}),
              Calls(fake.state->calls.begin(), fake.state->calls.begin() + 3));
}

TEST_F(SerialDriverTest, NoDeviceOrNoneOfTheProductFailsAndLeavesThePortClosed)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> products;
        std::string serialFilter;
        const char* expected;
    };
    const Case cases[] = {
        {"no devices", {}, "", "No USB devices found"},
        {"other products", {0x6001, 0x6015}, "", "No available RW-305 devices found"},
        {"serial filter matches none", {0xC740, 0xC740}, "Z9", "No available RW-305 devices found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a cleared fake, and gets its own port with an empty description.
        fake.state->reset();
        for (size_t i = 0; i < c.products.size(); ++i)
            fake.addDevice("S" + std::to_string(i), "Adapter").productId = c.products[i];
        CSerialPort other("USB0");
        other.setSerialNumber(c.serialFilter);
        // With zero devices the count alone gives the first text. Otherwise every device is opened
        // and inspected, and none is kept.
        EXPECT_EQ(c.expected, failureText([&] { other.Open(); }));
        EXPECT_FALSE(other.isOpen());
        // Every device the scan opened was closed again.
        EXPECT_EQ(std::count_if(calls().begin(), calls().end(),
                                [](const std::string& call) { return call.rfind("FT_Open ", 0) == 0; }),
                  std::count_if(calls().begin(), calls().end(),
                                [](const std::string& call) { return call.rfind("FT_Close", 0) == 0; }));
    }
}

TEST_F(SerialDriverTest, FailedOpenReleasesDeviceAndDriverSoTheNextOpenWorks)
{
    struct Case {
        const char* name;
        std::function<void()> script;
        const char* expected;
        Calls closes;
    };
    // The closes list records which handle each failure path released. The open-by-description
    // failure has nothing to close. A device-info failure closes #1, the device it opened. An
    // EEPROM or configuration failure closes #0: the scan stops at that error on the first device
    // instead of skipping it.
    const Case cases[] = {
        {"driver library missing",
         [] { zelutil::CFTDI::setLibraryPath(L"/nonexistent/librw305usb.so"); },
         "No supported USB Driver dll found",
         {}},
        {"open by description fails",
         [this] {
             port.setDescription("Adapter B");
             fake.state->failures = {{"FT_OpenEx", 2}};
         },
         "Failed to open device: Device not found",
         {}},
        {"device info after open by description fails",
         [this] {
             port.setDescription("Adapter B");
             fake.state->failures = {{"FT_GetDeviceInfo", 4}};
         },
         "Failed to get USB device info",
         {"FT_Close #1"}},
        {"EEPROM read fails",
         [this] {
             fake.state->failures = {{"FT_EE_Read", 4}};
         },
         "Failed to read eeprom",
         {"FT_Close #0"}},
        {"configuration step fails",
         [this] {
             fake.state->failures = {{"FT_SetLatencyTimer", 4}};
         },
         "Failed to set latency timer: FTDI IO error",
         {"FT_Close #0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.state->reset();
        fake.addDevice("A1", "Adapter A");
        fake.addDevice("B2", "Adapter B");
        // The filters are cleared, so the scan path is used unless the script sets a description.
        port.setDescription("");
        port.setSerialNumber("");
        c.script();
        EXPECT_EQ(c.expected, failureText([&] { port.Open(); }));
        EXPECT_FALSE(port.isOpen());
        Calls closes;
        std::copy_if(calls().begin(), calls().end(), std::back_inserter(closes),
                     [](const std::string& call) { return call.rfind("FT_Close", 0) == 0; });
        EXPECT_EQ(c.closes, closes);

        fake.state->failures.clear();
        // The library path is restored every time, because the first case changed the class-wide
        // setting for every later port.
        zelutil::CFTDI::setLibraryPath(wxString(FAKEFTDI_DRIVER).wc_str());
        // A successful Open on the same port object shows the failed one left no device or driver
        // behind.
        port.Open();
        EXPECT_TRUE(port.isOpen());
        port.Close();
    }
}

TEST_F(SerialDriverTest, ReadTimeoutIsRaisedToOneSecond)
{
    openSecond();
    const std::pair<int, int> asked[] = {{500, 100}, {999, 5}, {1000, 2000}, {2500, 0}};
    for (const auto& timeouts : asked)
        port.setTimeouts(timeouts.first, timeouts.second);
    // A read timeout below 1000 ms is raised to 1000, for example 500 becomes 1000, while 2500
    // passes through. The write timeout is passed through unchanged, even 0.
    EXPECT_EQ((Calls{"FT_SetTimeouts #1 1000 100", "FT_SetTimeouts #1 1000 5", "FT_SetTimeouts #1 1000 2000",
                     "FT_SetTimeouts #1 2500 0"}),
              calls());
}

TEST_F(SerialDriverTest, ReadWaitsTwentyMillisecondsOnlyWhenNothingIsQueued)
{
    openSecond();
    unsigned char buffer[4] = {};
    const int64_t start = clock.clock().nowMillis();
    // With an empty queue, Read waits 20 ms on the virtual clock and still issues the driver read,
    // which returns 0.
    EXPECT_EQ(0, port.Read(buffer, 4));
    EXPECT_EQ(20, clock.clock().nowMillis() - start);

    fake.state->devices[1].received = {1, 2, 3};
    // With three bytes queued there is no wait, so the clock stays 20 ms past start.
    EXPECT_EQ(3, port.Read(buffer, 4));
    EXPECT_EQ(20, clock.clock().nowMillis() - start);
    EXPECT_EQ((Calls{"FT_GetQueueStatus #1", "FT_Read #1 4", "FT_GetQueueStatus #1", "FT_Read #1 4"}), calls());

    fake.state->failures = {{"FT_Read", 4}};
    // A read failure is thrown as an exception, not returned as -1.
    EXPECT_EQ("Failed to read from device: FTDI IO error", failureText([&] { port.Read(buffer, 1); }));
}

TEST_F(SerialDriverTest, WriteGoesToTheDeviceAndFailuresAreThrown)
{
    openSecond();
    const unsigned char data[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(3, port.Write(data, 3));
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), fake.state->devices[1].sent);
    fake.state->failures = {{"FT_Write", 1}};
    EXPECT_EQ("Failed to write to device: Invalid handle", failureText([&] { port.Write(data, 3); }));
    // A length of -1 gives the IO-error text, not the scripted invalid-handle text. Neither
    // failing write adds to sent, which still holds the three bytes.
    EXPECT_EQ("Failed to write to device: FTDI IO error", failureText([&] { port.Write(data, -1); }));
    EXPECT_EQ(3u, fake.state->devices[1].sent.size());
}

TEST_F(SerialDriverTest, LineSettingsGoThroughTheDriver)
{
    openSecond();
    port.setBaudRate(57600);
    port.setBreak(true);
    port.setBreak(false);
    port.setByteSize(2);
    port.setParity(1);
    port.setStopBits(1);
    port.setParity(2);
    port.Flush();
    port.Drain();
    EXPECT_EQ(57600u, port.getBaudRate());
    // setByteSize(2) gives 7 data bits, and each setter resends all three fields, logged as bits,
    // stop and parity. Parity 1 is sent as 2 and parity 2 as 1, and stop bits 1 is sent as 2.
    // Flush and Drain add no driver call on this path.
    EXPECT_EQ((Calls{"FT_SetBaudRate #1 57600", "FT_SetBreakOn #1", "FT_SetBreakOff #1",
                     "FT_SetDataCharacteristics #1 7 0 0", "FT_SetDataCharacteristics #1 7 0 2",
                     "FT_SetDataCharacteristics #1 7 2 2", "FT_SetDataCharacteristics #1 7 2 1"}),
              calls());
}

TEST_F(SerialDriverTest, CloseReleasesTheDeviceAndKeepsTheFiltersForTheNextOpen)
{
    openSecond();
    port.Close();
    // The second Close does nothing: the log holds a single "FT_Close".
    port.Close();
    EXPECT_FALSE(port.isOpen());
    // The closed port reaches neither the deleted driver nor any descriptor.
    unsigned char byte = 0;
    EXPECT_EQ(-1, port.Read(&byte, 1));
    EXPECT_EQ(-1, port.Write(&byte, 1));
    EXPECT_EQ(Calls{"FT_Close #1"}, calls());
    EXPECT_EQ("B2", port.getSerialNumber());

    // The scan stored the description, so the next Open goes straight to that device.
    calls().clear();
    port.Open();
    // Entry 3 is the first call after the three load calls in kLoadAndCount.
    EXPECT_EQ("FT_OpenEx Adapter B 2", calls().at(3));
    EXPECT_EQ("B2", port.getSerialNumber());
}

TEST_F(SerialDriverTest, FailedCloseStillClosesThePortAndPassesTheFailureOn)
{
    openSecond();
    fake.state->failures = {{"FT_Close", 4}};
    // A failing close is still passed on as an exception after the port has marked itself closed.
    EXPECT_EQ("Failed to close device: 4", failureText([&] { port.Close(); }));
    EXPECT_FALSE(port.isOpen());
    fake.state->failures.clear();
    port.Open();
    EXPECT_TRUE(port.isOpen());
}

TEST_F(SerialDriverTest, DestructorLogsAFailedClose)
{
    fake.addDevice("A1", "Adapter A");
    utiltest::logRecords().clear();
    {
        CSerialPort other("USB0");
        other.Open();
        // The failure is scripted only after Open, so only the destructor's close fails. The
        // destructor logs it instead of throwing.
        fake.state->failures = {{"FT_Close", 4}};
    }
    EXPECT_TRUE(utiltest::logged(wxLOG_Message, "Failed to close device: 4"));
}
