// FTDI driver access against the fake driver libraries: loading, every wrapper, EEPROM and chip id.
#include "tests/support/Failures.h"
#include "tests/util/FakeDriverLibrary.h"
#include "tests/util/UtilTestSupport.h"
#include "util/CFTDI.h"
#include "util/IOException.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using testsupport::failure;
using utiltest::FakeDriverLibrary;
using zelutil::CFTDI;
using zelutil::IOException;
namespace ftdi = zelutil::ftdi;

namespace {

using Calls = std::vector<std::string>;

// Fixture for the CFTDI tests. The fake is declared before the driver, so it is built first and
// destroyed last, and the driver is always torn down while the fake library is still in place.
// fake.state holds the device list, the scripted failures and the text log of driver calls that
// the tests compare against.
class CFTDITest : public ::testing::Test {
protected:
    FakeDriverLibrary fake;
    CFTDI driver;

    // Loads the driver with two adapters and opens the second; the calls so far are forgotten.
    void openSecond()
    {
        // addDevice appends in order, so index 1 in open below is "B2", the second adapter.
        fake.addDevice("A1", "Adapter A");
        fake.addDevice("B2", "Adapter B");
        driver.loadLibrary();
        driver.open(1);
        // Without this clear, every expected call list after openSecond would have to begin with
        // "FT_GetLibraryVersion" and "FT_Open 1".
        fake.state->calls.clear();
    }
};

} // namespace

TEST_F(CFTDITest, LoadResolvesEveryEntryPointAndAsksTheLibraryVersionOnce)
{
    // Loading resolves every entry point but calls only the version query. That is why the log
    // holds exactly one entry, and why no device handle is current yet.
    driver.loadLibrary();
    EXPECT_TRUE(driver.isLoaded());
    EXPECT_EQ(Calls{"FT_GetLibraryVersion"}, fake.state->calls);
    EXPECT_EQ(nullptr, driver.getCurrentDevice());
}

TEST(CFTDILoadTest, MissingRequiredEntryPointNamesIt)
{
    // Each fake variant lacks one required symbol. loadLibrary must fail on it and name it in the
    // text.
    struct Case {
        const char* library;
        const char* expected;
    };
    const Case cases[] = {
        {FAKEFTDI_NO_LIBRARY_VERSION, "Can't Find FT_GetLibraryVersion"},
        {FAKEFTDI_NO_PURGE, "Can't Find FT_Purge"},
        {FAKEFTDI_NO_LATENCY_TIMER, "Can't Find FT_SetLatencyTimer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh fake and a fresh driver are made for each case, so one case's failed load cannot
        // leak into the next.
        FakeDriverLibrary fake(c.library);
        CFTDI driver;
        const auto error = failure<IOException>([&] { driver.loadLibrary(); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(c.expected, error->what());
        // Load failures carry code -1, the same as the wrapper failures further down.
        EXPECT_EQ(-1, error->getCode());
    }
}

TEST(CFTDILoadTest, MissingOptionalEntryPointsAreToleratedAndCyclePortIsRefused)
{
    // This variant lacks the optional entry points, so loading succeeds and only logs their
    // absence.
    FakeDriverLibrary fake(FAKEFTDI_NO_OPTIONAL);
    fake.addDevice("A1", "Adapter A");
    // The shared log records are cleared so that logged() sees only messages from this load.
    utiltest::logRecords().clear();
    CFTDI driver;
    driver.loadLibrary();
    EXPECT_TRUE(utiltest::logged(wxLOG_Message, "Can't Find FT_CyclePort (mac)"));

    // setVIDPID leaves no "FT_SetVIDPID" entry in the log checked below, so on this variant it is
    // skipped silently rather than thrown.
    driver.setVIDPID(0x0403, 0xC740);
    driver.open(0);
    // cyclePort throws before reaching the driver, which is why no cycle call appears in the log.
    const auto error = failure<IOException>([&] { driver.cyclePort(); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("Can't Find FT_CyclePort", error->what());
    EXPECT_EQ((Calls{"FT_GetLibraryVersion", "FT_Open 0"}), fake.state->calls);
}

TEST(CFTDILoadTest, MissingOrUnnamedLibraryFails)
{
    FakeDriverLibrary fake;
    const wchar_t* const paths[] = {L"/nonexistent/librw305usb.so", nullptr, L""};
    for (const wchar_t* path : paths) {
        // setLibraryPath is static: each CFTDI built in the loop picks up the class-wide path when
        // it loads. A missing file, a null pointer and an empty string all end in the same error,
        // and the driver stays unloaded.
        CFTDI::setLibraryPath(path);
        CFTDI driver;
        const auto error = failure<IOException>([&] { driver.loadLibrary(); });
        ASSERT_TRUE(error);
        EXPECT_STREQ("No supported USB Driver dll found", error->what());
        EXPECT_FALSE(driver.isLoaded());
    }
}

TEST(CFTDILoadTest, CallsBeforeLoadingAreRefused)
{
    FakeDriverLibrary fake;
    fake.addDevice("A1", "Adapter A");
    CFTDI driver;
    // Before loadLibrary no entry point is resolved, so open fails and names FT_Open.
    const auto error = failure<IOException>([&] { driver.open(0); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("Can't Find FT_Open", error->what());
    // setVIDPID on an unloaded driver neither throws nor reaches the fake, as the empty log
    // confirms.
    driver.setVIDPID(0x0403, 0xC740);
    EXPECT_TRUE(fake.state->calls.empty());
}

TEST(CFTDILoadTest, PathSettingIsCopiedNotKeptByPointer)
{
    FakeDriverLibrary fake;
    std::wstring path = wxString(FAKEFTDI_DRIVER).ToStdWstring();
    // The caller's string is overwritten straight after the call. Loading and getLibraryPath still
    // see the original text, so the setting must hold its own copy.
    CFTDI::setLibraryPath(path.c_str());
    // The caller's text changes after the call, as a temporary's storage would.
    std::fill(path.begin(), path.end(), L'x');
    CFTDI driver;
    driver.loadLibrary();
    EXPECT_TRUE(driver.isLoaded());
    EXPECT_EQ(wxString(FAKEFTDI_DRIVER).ToStdWstring(), CFTDI::getLibraryPath());
}

TEST(CFTDILoadTest, DefaultPathsLieBesideTheProgram)
{
    // Both default paths equal the fake's constants; resolvePath turns them into real locations.
    EXPECT_EQ(std::wstring(FakeDriverLibrary::kDefaultDriverPath), CFTDI::getLibraryPath());
    EXPECT_EQ(std::wstring(FakeDriverLibrary::kDefaultChipIdPath), CFTDI::getChipIdLibraryPath());
    char self[4096] = {};
    // readlink adds no terminator. The zero-filled buffer, read with one byte to spare, always
    // keeps a final null.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string folder(self);
    // Erasing from the last '/' keeps only the folder. For example "/build/tests/run" becomes
    // "/build/tests", and the default name then resolves to "/build/tests/librw305usb.so".
    folder.erase(folder.rfind('/'));
    EXPECT_EQ(folder + "/librw305usb.so", CFTDI::resolvePath(CFTDI::getLibraryPath()));
    // An absolute path comes back from resolvePath unchanged.
    EXPECT_EQ("/opt/x/lib.so", CFTDI::resolvePath(L"/opt/x/lib.so"));
}

TEST(CFTDIStatusTest, StatusTexts)
{
    // Known statuses map to fixed texts. Any other value is printed in decimal after "Unknown FTDI
    // error: ". The largest 32-bit value appears as 4294967295, so the status is printed without a
    // sign.
    const std::pair<ftdi::Status, const char*> cases[] = {
        {0, "No error"},
        {1, "Invalid handle"},
        {2, "Device not found"},
        {3, "Device not opened"},
        {4, "FTDI IO error"},
        {5, "Insufficient resources"},
        {12, "EEPROM Write failed"},
        {23, "Invalid R handle"},
        {7, "Unknown FTDI error: 7"},
        {4294967295u, "Unknown FTDI error: 4294967295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, CFTDI::statusText(c.first).utf8_string());
    }
}

TEST_F(CFTDITest, EveryWrapperThrowsItsTextOnAFailingStatus)
{
    struct Case {
        const char* entryPoint;
        ftdi::Status status;
        std::function<void(CFTDI&)> call;
        const char* expected;
    };
    // These buffers are captured by reference in the lambdas below, so they must be declared
    // before the cases and outlive them.
    unsigned char bytes[4] = {1, 2, 3, 4};
    ftdi::ProgramData record{};
    ftdi::DeviceListNode nodes[2] = {};
    // Each case makes one entry point return a failing status and checks the exact text thrown.
    // Open, write, read, EEPROM program and latency-timer texts append statusText. The close text
    // appends the raw number, and the rest give a fixed text whatever the status.
    const std::vector<Case> cases = {
        {"FT_ListDevices", 4, [](CFTDI& d) { d.getDeviceCount(); }, "Failed to determine numer of USB devices"},
        {"FT_Open", 2, [](CFTDI& d) { d.open(0); }, "Failed to open device: Device not found"},
        {"FT_Open", 7, [](CFTDI& d) { d.open(0); }, "Failed to open device: Unknown FTDI error: 7"},
        {"FT_OpenEx", 3, [](CFTDI& d) { d.openByDescription("Adapter A"); },
         "Failed to open device: Device not opened"},
        {"FT_SetBreakOn", 4, [](CFTDI& d) { d.setBreakOn(d.getCurrentDevice()); }, "Failed to set break"},
        {"FT_SetBreakOff", 4, [](CFTDI& d) { d.setBreakOff(d.getCurrentDevice()); }, "Failed to clear break"},
        {"FT_Close", 1, [](CFTDI& d) { d.close(); }, "Failed to close device: 1"},
        {"FT_Write", 4, [&](CFTDI& d) { d.write(d.getCurrentDevice(), bytes, 4); },
         "Failed to write to device: FTDI IO error"},
        {"FT_Read", 5, [&](CFTDI& d) { d.read(d.getCurrentDevice(), bytes, 4); },
         "Failed to read from device: Insufficient resources"},
        {"FT_Read", 23, [&](CFTDI& d) { d.read(bytes, 4); }, "Failed to read from device: Invalid R handle"},
        {"FT_SetTimeouts", 4, [](CFTDI& d) { d.setTimeouts(d.getCurrentDevice(), 100, 100); },
         "Failed to set timeouts"},
        {"FT_ResetDevice", 4, [](CFTDI& d) { d.resetDevice(d.getCurrentDevice()); }, "Failed to reset device"},
        {"FT_Purge", 4, [](CFTDI& d) { d.purge(ftdi::kPurgeRx); }, "Failed to purge device"},
        {"FT_SetBaudRate", 4, [](CFTDI& d) { d.setBaudRate(d.getCurrentDevice(), 9600); }, "Failed to set baudrate"},
        {"FT_SetDataCharacteristics", 4, [](CFTDI& d) { d.setDataCharacteristics(d.getCurrentDevice(), 8, 0, 0); },
         "Failed to set data characteristics"},
        {"FT_SetFlowControl", 4, [](CFTDI& d) { d.setFlowControl(d.getCurrentDevice(), 0, 0, 0); },
         "Failed to set flow control type"},
        {"FT_SetUSBParameters", 4, [](CFTDI& d) { d.setUSBParameters(64, 64); }, "Failed to set USB parameters"},
        {"FT_EE_Read", 4, [&](CFTDI& d) { d.readEEPROMData(record); }, "Failed to read eeprom"},
        {"FT_GetQueueStatus", 4, [](CFTDI& d) { d.getQueueStatus(); }, "Failed to get queue status"},
        {"FT_GetDeviceInfo", 4,
         [](CFTDI& d) {
             ftdi::Word32 type = 0;
             ftdi::Word32 id = 0;
             char serial[16];
             char text[64];
             // The last output pointer is null; with that argument the failing status still
             // surfaces as the expected text.
             d.getDeviceInfo(&type, &id, serial, text, nullptr);
         },
         "Failed to get USB device info"},
        {"FT_ReadEE", 4, [](CFTDI& d) { d.readEEPROMWord(3); }, "Failed to read EEPROM"},
        {"FT_CyclePort", 4, [](CFTDI& d) { d.cyclePort(); }, "Failed to cycle port"},
        {"FT_EE_UARead", 4, [&](CFTDI& d) { d.readUserArea(bytes, 4); }, "Failed to read EEPROM"},
        {"FT_EE_UAWrite", 4, [&](CFTDI& d) { d.writeUserArea(bytes, 4); }, "Failed to write EEPROM"},
        {"FT_EE_UASize", 4, [](CFTDI& d) { d.getUserAreaSize(); }, "Failed to read EEPROM block size"},
        {"FT_EE_Program", 12, [&](CFTDI& d) { d.programEEPROM(record); },
         "Failed to program EEPROM: EEPROM Write failed"},
        {"FT_GetLibraryVersion", 4, [](CFTDI& d) { d.getLibraryVersion(); }, "Failed to get library version"},
        {"FT_GetDriverVersion", 4, [](CFTDI& d) { d.getDriverVersion(); }, "Failed to get driver version"},
        {"FT_CreateDeviceInfoList", 4, [](CFTDI& d) { d.createDeviceInfoList(); }, "Failed to create device info list"},
        {"FT_GetDeviceInfoList", 4,
         [&](CFTDI& d) {
             // count starts at 2, matching the two entries of nodes.
             ftdi::Word32 count = 2;
             d.getDeviceInfoList(nodes, count);
         },
         "Failed to get device info list"},
        {"FT_SetLatencyTimer", 1, [](CFTDI& d) { d.setLatencyTimer(16); },
         "Failed to set latency timer: Invalid handle"},
    };
    // The device is opened once, so every case runs against handle #1 with the earlier cases'
    // state still in place.
    openSecond();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entryPoint);
        // The failure map is replaced each time, so only the current case's entry point fails.
        fake.state->failures = {{c.entryPoint, c.status}};
        const auto error = failure<IOException>([&] { c.call(driver); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(c.expected, error->what());
        // Code -1 holds for every wrapper, whatever the status it reports.
        EXPECT_EQ(-1, error->getCode());
    }
}

// These two wrappers do not throw on a failing status. setVIDPID drops its status, while
// listDevices hands it back, here 5.
TEST_F(CFTDITest, StatusOfVidPidAndListDevicesIsNotThrown)
{
    openSecond();
    fake.state->failures = {{"FT_SetVIDPID", 4}, {"FT_ListDevices", 5}};
    driver.setVIDPID(0x0403, 0xC740);
    ftdi::Word32 count = 0;
    EXPECT_EQ(5u, driver.listDevices(&count, nullptr, ftdi::kListNumberOnly));
    // A null argument is logged as "null", and kListNumberOnly appears as 0x80000000.
    EXPECT_EQ((Calls{"FT_SetVIDPID 0x0403 0xC740", "FT_ListDevices null 0x80000000"}), fake.state->calls);
}

// Trace of the reads: three bytes are queued, so getQueueStatus gives 3. The first read takes 0x10
// and 0x20. The second asks for 2 but gets only 0x30, so it returns 1, and in[3] stays 0. Both
// read overloads log "#1", so the one without a handle uses the current device.
TEST_F(CFTDITest, WrappersReachTheCurrentDeviceWithTheirArguments)
{
    openSecond();
    fakeftdi::Device& second = fake.state->devices[1];
    second.received = {0x10, 0x20, 0x30};
    second.userArea = {9, 8, 7};
    const unsigned char out[] = {0xAA, 0xBB};
    EXPECT_EQ(2, driver.write(driver.getCurrentDevice(), out, 2));
    EXPECT_EQ(3u, driver.getQueueStatus());
    unsigned char in[4] = {};
    EXPECT_EQ(2, driver.read(in, 2));
    EXPECT_EQ(1, driver.read(driver.getCurrentDevice(), in + 2, 2));
    EXPECT_EQ(3u, driver.getUserAreaSize());
    // kPurgeRx | kPurgeTx is logged as 0x0003.
    driver.purge(ftdi::kPurgeRx | ftdi::kPurgeTx);
    driver.setUSBParameters(64, 32);
    driver.setLatencyTimer(16);
    EXPECT_EQ(fake.state->driverVersion, driver.getDriverVersion());
    // The library version query takes no handle, so its log entry has no "#1".
    EXPECT_EQ(fake.state->libraryVersion, driver.getLibraryVersion());

    EXPECT_EQ((std::vector<unsigned char>{0xAA, 0xBB}), second.sent);
    EXPECT_EQ((std::vector<unsigned char>{0x10, 0x20, 0x30, 0x00}), std::vector<unsigned char>(in, in + 4));
    EXPECT_EQ((Calls{"FT_Write #1 2", "FT_GetQueueStatus #1", "FT_Read #1 2", "FT_Read #1 2", "FT_EE_UASize #1",
                     "FT_Purge #1 0x0003", "FT_SetUSBParameters #1 64 32", "FT_SetLatencyTimer #1 16",
                     "FT_GetDriverVersion #1", "FT_GetLibraryVersion"}),
              fake.state->calls);
}

TEST_F(CFTDITest, FailedOpenLeavesTheEarlierDeviceCurrent)
{
    openSecond();
    const ftdi::Handle second = driver.getCurrentDevice();
    // Only two devices exist, so open(5) fails, and the handle from openSecond stays current.
    EXPECT_TRUE(failure<IOException>([&] { driver.open(5); }));
    EXPECT_EQ(second, driver.getCurrentDevice());
    // A successful open both returns the new handle and makes it current; in the fake a handle is
    // the device's address.
    EXPECT_EQ(&fake.state->devices[0], driver.open(0));
    EXPECT_EQ(&fake.state->devices[0], driver.getCurrentDevice());
    EXPECT_EQ(&fake.state->devices[1], driver.openByDescription("Adapter B"));
    EXPECT_EQ((Calls{"FT_Open 5", "FT_Open 0", "FT_OpenEx Adapter B 2"}), fake.state->calls);
}

TEST_F(CFTDITest, DeviceInfoRecordsListEveryDeviceOrNothing)
{
    // The list is read live. With no devices the call returns null and overwrites the 99 with 0.
    // Devices added after loading show up on the next call without a reload.
    driver.loadLibrary();
    ftdi::Word32 count = 99;
    EXPECT_EQ(nullptr, driver.getDeviceInfoRecords(count));
    EXPECT_EQ(0u, count);

    fake.addDevice("A1", "Adapter A");
    fake.addDevice("B2", "Adapter B");
    const auto records = driver.getDeviceInfoRecords(count);
    ASSERT_NE(nullptr, records);
    ASSERT_EQ(2u, count);
    EXPECT_STREQ("A1", records[0].serialNumber);
    EXPECT_STREQ("Adapter B", records[1].description);
    // The default id holds 0x0403 in the high 16 bits and 0xC740 in the low 16 bits.
    EXPECT_EQ(0x0403C740u, records[1].id);
    // Pins the record layout at 104 bytes, matching the size the driver writes per entry.
    EXPECT_EQ(104u, sizeof(ftdi::DeviceListNode));
}

TEST_F(CFTDITest, EepromWordsInMachineOrderAndChipWords)
{
    // readEEPROM makes one driver call per word, for words 0 to 127: that is 128 calls, ending at
    // index 127.
    openSecond();
    uint16_t* words = fake.state->devices[1].eepromWords;
    words[0] = 0x1234;
    words[67] = 0x5678;
    words[68] = 0x9ABC;
    words[127] = 0xBEEF;

    zelutil::CBuffer eeprom;
    driver.readEEPROM(eeprom);
    ASSERT_EQ(256u, eeprom.getLength());
    uint16_t first = 0;
    uint16_t last = 0;
    // Words land in machine byte order: word i occupies bytes 2i and 2i+1, so word 127 sits at
    // offset 254. memcpy reads them back in the same native order.
    std::memcpy(&first, eeprom.getData(), 2);
    std::memcpy(&last, eeprom.getData() + 254, 2);
    EXPECT_EQ(0x1234, first);
    EXPECT_EQ(0xBEEF, last);
    EXPECT_EQ(128u, fake.state->calls.size());
    EXPECT_EQ("FT_ReadEE #1 127", fake.state->calls.back());

    // The chip words combine word 68 as the high half and word 67 as the low half: 0x9ABC and
    // 0x5678 give 0x9ABC5678.
    EXPECT_EQ(0x9ABC5678u, driver.readEEPROMChipWords());
}

TEST_F(CFTDITest, EepromRecordHoldsAllThatTheDriverWrites)
{
    openSecond();
    fake.state->devices[1].productId = 0x6001;
    // The guard bytes directly after the record catch any write past its end. A pattern other than
    // 0x5A means the record is smaller than what the driver fills.
    struct Guarded {
        ftdi::ProgramData record;
        unsigned char guard[64];
    } guarded{};
    std::memset(guarded.guard, 0x5A, sizeof guarded.guard);
    char serial[ftdi::kSerialNumberSize] = {};
    char text[ftdi::kDescriptionSize] = {};
    // signature2 and version are inputs and appear in the log as 0xFFFFFFFF and 2. The driver
    // fills the serial and description through the caller's buffers.
    guarded.record.signature2 = 0xFFFFFFFF;
    guarded.record.version = 2;
    guarded.record.serialNumber = serial;
    guarded.record.description = text;

    driver.readEEPROMData(guarded.record);
    EXPECT_EQ(0x6001, guarded.record.productId);
    EXPECT_STREQ("B2", serial);
    EXPECT_STREQ("Adapter B", text);
    // The last byte of rest is written too, so the record reaches exactly to the driver's end.
    EXPECT_EQ(fakeftdi::kTailFill, guarded.record.rest[sizeof guarded.record.rest - 1]);
    for (unsigned char byte : guarded.guard)
        ASSERT_EQ(0x5A, byte);
    EXPECT_EQ(Calls{"FT_EE_Read #1 0x0000 0xFFFFFFFF 2"}, fake.state->calls);
}

TEST_F(CFTDITest, ChipIdComesFromTheSecondLibraryForTheCurrentDevice)
{
    openSecond();
    fake.state->devices[0].chipId = 0x11111111;
    fake.state->devices[1].chipId = 0xCAFEF00D;
    // The chip id is taken for the current handle and follows it when open(0) switches devices.
    EXPECT_EQ(0xCAFEF00Du, driver.getChipId());
    driver.open(0);
    EXPECT_EQ(0x11111111u, driver.getChipId());
}

TEST_F(CFTDITest, ChipIdLibraryMissingOrWithoutItsEntryPoint)
{
    struct Case {
        const char* library;
        const char* expected;
    };
    // The chip-id library is loaded only by getChipId: loadLibrary on fresh succeeds even when
    // that path is missing. The second case points at the main driver file, which lacks the
    // chip-id entry point.
    const Case cases[] = {
        {"/nonexistent/librw305usbi.so", "Failed to load dll"},
        {FAKEFTDI_DRIVER, "Can't Find FTID_GetChipIDFromHandle"},
    };
    openSecond();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // This path is class-wide as well.
        CFTDI::setChipIdLibraryPath(wxString(c.library).wc_str());
        CFTDI fresh;
        fresh.loadLibrary();
        try {
            fresh.getChipId();
            ADD_FAILURE() << "no exception";
        } catch (const IOException&) {
            // The IOException handler comes first, so this type fails the case instead of reaching
            // the broader handler.
            ADD_FAILURE() << "an I/O failure in place of a plain one";
        } catch (const zelutil::Exception& e) {
            EXPECT_STREQ(c.expected, e.what());
            EXPECT_EQ(-1, e.getCode());
        }
    }
}

TEST_F(CFTDITest, DestructorUnloadsWithoutClosingTheDevice)
{
    {
        CFTDI other;
        other.loadLibrary();
        // The device is added after loading and still opens, since the list is read at open time.
        fake.addDevice("A1", "Adapter A");
        other.open(0);
    }
    // Destroying the driver adds no "FT_Close" to the log; the open device is left as it was.
    EXPECT_EQ((Calls{"FT_GetLibraryVersion", "FT_Open 0"}), fake.state->calls);
}
