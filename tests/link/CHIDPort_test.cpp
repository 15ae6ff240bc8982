/*
 * Runs the HID port against the link simulator and its clock. Writes are cut into reports of the
 * device's length: framed reports with a four-byte header (0x01, count, sequence, total) for the
 * controller ids, or unnumbered reports of plain bytes for the pair 0x03EB/0x2FF4. Reads gather
 * data from reports, keep leftovers, never trust a count byte past the report, and time out on the
 * simulated clock without real waiting. Other tests cover how Open finds or fails to find a
 * device, the error texts, the reports-taken counter and the notifier calls. Most tests open the
 * fixture's port through openController, then inject input reports or faults and inspect the
 * reports the simulator recorded.
 */
#include "link/CHIDPort.h"
#include "link/CXModem.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/HidReports.h"
#include "util/IOException.h"
#include "util/MIONotifier.h"

#include <limits>
#include <numeric>

using namespace linktest;

namespace {

// Bytes count up from first and wrap past 255, so a slice placed at the wrong offset is visible;
// sequence(3, 1) is {1, 2, 3}.
Bytes sequence(size_t count, uint8_t first = 0)
{
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The framed output report the device expects for chunk bytes of data from the given offset.
Bytes framedReport(size_t length, uint8_t chunk, uint8_t seq, uint8_t total, const Bytes& data, size_t from)
{
    // Takes chunk bytes starting at from; the caller keeps from + chunk within data.
    const auto begin = data.begin() + static_cast<long>(from);
    return testsupport::framedReport(length, chunk, seq, total, Bytes(begin, begin + chunk));
}

class HIDPortTest : public LinkSimulatorTest {
protected:
    // The ids go on first: a port left at vendor zero opens the default pair instead (see
    // VendorZeroOpensTheDefaultPair).
    void openController()
    {
        setControllerIds(port);
        port.Open();
    }

    qor::CHIDPort port;
};

struct SplitCase {
    int reportLength;
    size_t bytes;
    // Each framed report carries the report length minus its four header bytes: 60 for 64, 61 for
    // 65.
    std::vector<uint8_t> chunks; // chunk length of each report in order
};

// Readable, stable test names: the default prints the case's raw bytes, addresses included.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << "L" << c.reportLength << "_" << c.bytes << "bytes";
}

class HIDPortSplitTest : public HIDPortTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(HIDPortSplitTest, CutsWritesIntoNumberedReportsOfTheDeviceLength)
{
    const SplitCase& c = GetParam();
    sim().setReportLength(c.reportLength);
    ignoreHostBytes();
    openController();
    ASSERT_EQ(port.getOutputReportLength(), c.reportLength);
    ASSERT_EQ(port.getInputReportLength(), c.reportLength);

    // Starting at 1 keeps the first data byte apart from zero padding.
    const Bytes data = sequence(c.bytes, 1);
    EXPECT_EQ(port.Write(data.data(), static_cast<int>(data.size())), static_cast<int>(c.bytes));

    const auto reports = sim().hostReports();
    ASSERT_EQ(reports.size(), c.chunks.size());
    size_t from = 0;
    const uint8_t total = static_cast<uint8_t>(c.chunks.size());
    // from adds up the chunk lengths, so report i must hold the slice right after the ones before
    // it, numbered i + 1 of total.
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].bytes,
                  framedReport(c.reportLength, c.chunks[i], static_cast<uint8_t>(i + 1), total, data, from))
            << "report " << i + 1;
        from += c.chunks[i];
    }
}

// 133 bytes in 65-byte reports give 61 + 61 + 11; the 60/61 and 61/62 cases show that an exact
// fill takes one report and one byte more spills into a second.
INSTANTIATE_TEST_SUITE_P(ReportLengths, HIDPortSplitTest,
                         ::testing::Values(SplitCase{64, 133, {60, 60, 13}}, SplitCase{64, 60, {60}},
                                           SplitCase{64, 61, {60, 1}}, SplitCase{64, 1, {1}},
                                           SplitCase{65, 133, {61, 61, 11}}, SplitCase{65, 61, {61}},
                                           SplitCase{65, 62, {61, 1}}));

TEST_F(HIDPortTest, WriteOfNothingSendsNothingButNeedsAnOpenDevice)
{
    // A closed port refuses even an empty write: the handle is checked before the length.
    EXPECT_EQ(messageOf([&] { port.Write(nullptr, 0); }), "Null handle");
    openController();
    EXPECT_EQ(port.Write(nullptr, 0), 0);
    EXPECT_TRUE(sim().hostReports().empty());
}

TEST_F(HIDPortTest, ReadIsAllOrNothingAndKeepsLeftovers)
{
    openController();
    sim().injectInputReport(padded({0x01, 3, 1, 1, 0xA1, 0xA2, 0xA3}, 64));
    unsigned char buffer[8] = {};
    // Read is all or nothing: three bytes cannot fill four, so it returns 0 and keeps them.
    EXPECT_EQ(port.Read(buffer, 4), 0);
    EXPECT_EQ(port.getPendingCount(), 3u);

    sim().injectInputReport(padded({0x01, 5, 2, 2, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5}, 64));
    ASSERT_EQ(port.Read(buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0xA1, 0xA2, 0xA3, 0xB1}));
    // 3 held plus 5 new, less the 4 handed out, leaves 4.
    EXPECT_EQ(port.getPendingCount(), 4u);

    // Served from what is held, without waiting for the device.
    ASSERT_EQ(port.Read(buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0xB2, 0xB3, 0xB4, 0xB5}));
}

TEST_F(HIDPortTest, ReadTimeOutAppliesToEachReportAndCostsNoRealTime)
{
    openController();
    port.setTimeouts(500, 100);
    // The clock is the simulator's, so waiting 500 ms costs no real time.
    const int64_t before = clock().nowMillis();
    unsigned char buffer[4];
    EXPECT_EQ(port.Read(buffer, 4), 0);
    EXPECT_GE(clock().nowMillis() - before, 500);
}

TEST_F(HIDPortTest, EndlessReportsWithoutDataEndTheReadOnceTheTimeOutHasPassed)
{
    openController();
    // Reports with a zero count arrive every simulated millisecond without end; the read must
    // still stop within two milliseconds of its timeout, including a timeout of 0.
    sim().setReportIntervalMicros(1000); // a full-speed device sends at most one report a millisecond
    sim().injectInputReport(padded({0x01, 1, 1, 1, 0x42}, 64));
    sim().streamForever(padded({0x01, 0, 1, 1}, 64), true);
    for (int timeout : {500, 4000, 0}) {
        port.setTimeouts(timeout, 100);
        const int64_t before = clock().nowMillis();
        unsigned char buffer[4];
        EXPECT_EQ(port.Read(buffer, 4), 0) << timeout;
        const int64_t spent = clock().nowMillis() - before;
        EXPECT_GE(spent, timeout) << timeout;
        EXPECT_LE(spent, timeout + 2) << timeout;
        // The failed reads leave the one data byte 0x42 held on every pass of the loop.
        EXPECT_EQ(port.getPendingCount(), 1u) << "the byte that came stays for the next read";
    }
}

TEST_F(HIDPortTest, ReadOfZeroTouchesNoDevice)
{
    unsigned char buffer[1];
    // A zero-length read returns before the handle check, unlike the write of nothing above.
    EXPECT_EQ(port.Read(buffer, 0), 0);
    EXPECT_EQ(messageOf([&] { port.Read(buffer, 1); }), "Null handle");
}

TEST_F(HIDPortTest, SkipsEmptyReportsAndIgnoresSequenceBytes)
{
    openController();
    sim().injectEmptyReports(3);
    // Both reports carry odd sequence and total bytes (9/9, 9/1); their data is joined regardless.
    sim().injectInputReport(padded({0x01, 2, 9, 9, 0x11, 0x22}, 64));
    sim().injectInputReport(padded({0x01, 2, 9, 1, 0x33, 0x44}, 64));
    unsigned char buffer[4];
    ASSERT_EQ(port.Read(buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(HIDPortTest, CountByteBeyondTheReceivedReportIsClamped)
{
    openController();
    // A 6-byte report that claims 200 data bytes carries only 2.
    sim().injectInputReport({0x01, 200, 1, 1, 0x5A, 0x5B});
    unsigned char buffer[4];
    // The report holds 6 bytes, so only 6 - 4 = 2 data bytes are kept despite the count of 200.
    EXPECT_EQ(port.Read(buffer, 4), 0);
    EXPECT_EQ(port.getPendingCount(), 2u);
}

TEST_F(HIDPortTest, CountByteIsNeverTrustedBeyondTheReport)
{
    const struct {
        size_t reportBytes; // as received
        uint8_t count;
        // Bytes kept: the count, capped at the report's bytes after the header and at the 60 a
        // 64-byte report holds.
        size_t kept;
    } cases[] = {
        {64, 0xFF, 60}, // full report, count above its room
        {64, 61, 60},   // one above the room
        {64, 60, 60},   // exactly the room
        {10, 60, 6},    // short report
        {4, 9, 0},      // header only
        {2, 9, 0},      // not even a header
    };
    openController();
    for (const auto& c : cases) {
        Bytes report(c.reportBytes, 0x77);
        report[0] = 0x01;
        report[1] = c.count;
        sim().injectInputReport(report);
        unsigned char buffer[64];
        // Asking for 61 bytes, more than any case can keep, makes every read return 0 and leaves
        // the kept bytes visible.
        EXPECT_EQ(port.Read(buffer, 61), 0) << c.reportBytes << "/" << int(c.count);
        EXPECT_EQ(port.getPendingCount(), c.kept) << c.reportBytes << "/" << int(c.count);
        // Reopening clears what is held, so each case starts from nothing.
        port.Open(); // drops what is held
    }
}

TEST_F(HIDPortTest, ReadTimeOutOfZeroDoesNotWait)
{
    openController();
    port.setTimeouts(0, 100);
    const int64_t before = clock().nowMillis();
    unsigned char buffer[4];
    EXPECT_EQ(port.Read(buffer, 4), 0);
    // Exactly the same time: a zero timeout makes no wait at all.
    EXPECT_EQ(clock().nowMillis(), before);
}

TEST_F(HIDPortTest, VendorZeroOpensTheDefaultPairWhateverTheProductId)
{
    sim().setIds(0x0483, 0xA00F);
    // vendorId stays at zero; Open takes the simulator's pair and writes both ids back, overriding
    // this product id.
    port.productId = 0x044A;
    port.Open();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.vendorId, 0x0483);
    EXPECT_EQ(port.productId, 0xA00F);
}

TEST_F(HIDPortTest, VendorZeroDoesNotFindTheControllerIds)
{
    port.productId = 0x044A;
    // With vendor zero only the default pair is sought, so the simulator's controller device is
    // not found.
    EXPECT_EQ(messageOf([&] { port.Open(); }), "Device not detected");
}

TEST_F(HIDPortTest, ProductNameFilterIsExact)
{
    setControllerIds(port);
    port.setProductName("vuCAN");
    port.Open();
    EXPECT_TRUE(port.isOpen());
    port.setProductName("vucan");
    // The name must match case for case; the failed Open also leaves closed a port that was open.
    EXPECT_EQ(messageOf([&] { port.Open(); }), "Device not detected");
    EXPECT_FALSE(port.isOpen());
}

struct OpenFailure {
    const char* name;
    // Puts the simulator into the failing state before the port is opened.
    std::function<void(vucansim::Simulator&)> arrange;
    const char* message;
};

// Printed by name: the default dumps the case's raw bytes, addresses included, into the test list.
void PrintTo(const OpenFailure& c, std::ostream* os)
{
    *os << c.name;
}

class HIDPortOpenFailureTest : public HIDPortTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(HIDPortOpenFailureTest, ThrowsItsText)
{
    GetParam().arrange(sim());
    EXPECT_EQ(messageOf([&] { openController(); }), GetParam().message);
    EXPECT_FALSE(port.isOpen());
    // No failure may leave a device handle open in the simulator.
    EXPECT_EQ(sim().openHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, HIDPortOpenFailureTest,
    ::testing::Values(
        OpenFailure{"NoDevice", [](vucansim::Simulator& s) { s.setPresent(false); }, "Device not detected"},
        OpenFailure{"FirstMatchWithoutPath",
                    [](vucansim::Simulator& s) {
                        // An added entry whose path is empty counts as no device found.
                        vucansim::DeviceSettings pathless;
                        pathless.path = "";
                        s.addEnumerationEntry(pathless);
                    },
                    "Device not detected"},
        OpenFailure{"OpenRefused", [](vucansim::Simulator& s) { s.failOpen(); }, "Unable to connect to device"}),
    testsupport::CaseName());

TEST_F(HIDPortTest, DeviceErrorsCarryTheLibraryText)
{
    openController();
    ignoreHostBytes();
    const Bytes data = sequence(10);
    // As the cases here use it, a fault names the call it hits (counting from 1), the result that
    // call returns and the library's error text.
    sim().failWrite({1, -1, L"write refused"});
    EXPECT_EQ(messageOf([&] { port.Write(data.data(), 10); }), "write refused");

    sim().failWrite({1, 12, L""}); // short: the whole report must go
    EXPECT_EQ(messageOf([&] { port.Write(data.data(), 10); }), "");

    sim().failRead({1, -1, L"Device disconnected"});
    unsigned char buffer[4];
    EXPECT_EQ(messageOf([&] { port.Read(buffer, 4); }), "Device disconnected");
}

TEST_F(HIDPortTest, FailedWriteKeepsReportsAlreadySent)
{
    openController();
    ignoreHostBytes();
    const Bytes data = sequence(133);
    sim().failWrite({2, -1, L"gone"});
    EXPECT_EQ(messageOf([&] { port.Write(data.data(), 133); }), "gone");
    // Two reports are recorded, the first and the refused second; the third is never tried.
    EXPECT_EQ(sim().hostReports().size(), 2u);
}

TEST_F(HIDPortTest, ReadErrorKeepsBytesOfEarlierReports)
{
    openController();
    sim().injectInputReport(padded({0x01, 2, 1, 1, 0x01, 0x02}, 64));
    sim().failRead({2, -1, L"unplugged"});
    unsigned char buffer[4];
    EXPECT_EQ(messageOf([&] { port.Read(buffer, 4); }), "unplugged");
    // The read fails on the second report, yet the 2 bytes of the first stay held.
    EXPECT_EQ(port.getPendingCount(), 2u);
}

TEST_F(HIDPortTest, OpenDropsBytesOfTheEarlierConnection)
{
    openController();
    sim().injectInputReport(padded({0x01, 3, 1, 1, 0xEE, 0xEE, 0xEE}, 64));
    unsigned char buffer[4];
    EXPECT_EQ(port.Read(buffer, 4), 0);
    port.Close();
    port.Open();
    // Close and Open drop the 3 held bytes, so the next read gets only the new report's data.
    EXPECT_EQ(port.getPendingCount(), 0u);
    sim().injectInputReport(padded({0x01, 4, 1, 1, 1, 2, 3, 4}, 64));
    ASSERT_EQ(port.Read(buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(HIDPortTest, OpenCancelsAnImageTransferCutShortBeforeAnythingElse)
{
    ignoreHostBytes();
    openController();
    // The plug is pulled during the transfer: the controller's receiver may still wait for blocks.
    sim().failWrite({2, -1, L"gone"});
    // Zero timeouts keep the transfer from waiting on the simulated receiver, which is fed 'C' and
    // 0x06 in advance.
    port.setTimeouts(0, 0);
    sim().queueBytes({'C', 0x06});
    const Bytes image(300, 0x42);
    EXPECT_THROW(qorcode::CXModem().send(&port, image.data(), 300, false), zelutil::IOException);
    port.Close();
    // Only the reports sent from here on are counted below.
    sim().clearRecords();

    sim().failWrite({1, -1, L"gone again"});
    // Open first sends the cancel; when that report is refused, Open fails, the port stays closed
    // and the transfer still counts as abandoned.
    EXPECT_THROW(port.Open(), zelutil::IOException);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(qorcode::CXModem::transferAbandoned()) << "the cancel did not go out";

    port.Open();
    port.Close();
    port.Open();
    const std::vector<vucansim::HostReport> reports = sim().hostReports();
    // The successful Open sends the cancel once and clears the flag, so the second Close and Open
    // send nothing more.
    ASSERT_EQ(reports.size(), 2u) << "the failed cancel, then the one that went out, once";
    EXPECT_EQ(reports[1].bytes, testsupport::framedReport(64, 3, 1, 1, {0x18, 0x18, 0x18}));
    EXPECT_FALSE(qorcode::CXModem::transferAbandoned());
}

struct UnframeableCase {
    int reportLength;
    size_t bytes;
};

void PrintTo(const UnframeableCase& c, std::ostream* os)
{
    *os << "L" << c.reportLength << "_" << c.bytes << "bytes";
}

class HIDPortUnframeableTest : public HIDPortTest, public ::testing::WithParamInterface<UnframeableCase> {};

TEST_P(HIDPortUnframeableTest, RefusesBeforeSendingAnything)
{
    sim().setReportLength(GetParam().reportLength);
    ignoreHostBytes();
    openController();
    ASSERT_EQ(port.getOutputReportLength(), GetParam().reportLength);
    const Bytes data(GetParam().bytes, 0x42);
    EXPECT_THROW(port.Write(data.data(), static_cast<int>(data.size())), zelutil::IOException);
    EXPECT_TRUE(sim().hostReports().empty());
}

// A 4-byte report leaves no room for data; 300-byte reports would need 296-byte chunks, beyond the
// 255 a count byte holds; 60 * 255 + 1 bytes need 256 reports, beyond the 255 a total byte holds.
INSTANTIATE_TEST_SUITE_P(Limits, HIDPortUnframeableTest,
                         ::testing::Values(UnframeableCase{4, 1},         // no room for data
                                           UnframeableCase{3, 1},         //
                                           UnframeableCase{300, 300},     // chunk above 255
                                           UnframeableCase{64, 60 * 255 + 1})); // 256 reports

TEST_F(HIDPortTest, HugeLengthIsRefusedBeforeAnyByteIsTouched)
{
    ignoreHostBytes();
    openController();
    const Bytes data(4, 0x42);
    // The length is checked before the data is read, so the small buffer is never overrun.
    for (int length : {std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 58, 60 * 255 + 1}) {
        EXPECT_THROW(port.Write(data.data(), length), zelutil::IOException) << length;
    }
    EXPECT_TRUE(sim().hostReports().empty());
}

TEST_F(HIDPortTest, LargestFramedTransfersStillGo)
{
    // 259-byte reports carry 255-byte chunks, so the count byte of the first report is exactly
    // 255.
    sim().setReportLength(259);
    ignoreHostBytes();
    openController();
    const Bytes data(300, 0x42);
    EXPECT_EQ(port.Write(data.data(), 300), 300);
    EXPECT_EQ(sim().hostReports().front().bytes[1], 255);

    sim().clearRecords();
    sim().setReportLength(64);
    // Opening again picks up the new 64-byte report length.
    port.Open();
    const Bytes many(60 * 255, 0x24);
    EXPECT_EQ(port.Write(many.data(), static_cast<int>(many.size())), 60 * 255);
    EXPECT_EQ(sim().hostReports().size(), 255u);
    // 60 * 255 bytes fill exactly 255 reports, and byte 3 of the last, the total, is 255.
    EXPECT_EQ(sim().hostReports().back().bytes[3], 255);
}

class RawLayoutTest : public HIDPortTest {
protected:
    void SetUp() override
    {
        HIDPortTest::SetUp();
        // This pair makes the port use the raw, unnumbered layout.
        sim().setIds(0x03EB, 0x2FF4);
        ignoreHostBytes();
        port.vendorId = 0x03EB;
        port.productId = 0x2FF4;
        port.Open();
    }
};

TEST_F(RawLayoutTest, WritesUnnumberedReportsOfPlainBytes)
{
    const Bytes data = sequence(70, 1);
    EXPECT_EQ(port.Write(data.data(), 70), 70);
    const auto reports = sim().hostReports();
    ASSERT_EQ(reports.size(), 2u);
    // Each raw report is 0x00 and then up to 63 data bytes; 70 bytes are 63 and 7.
    Bytes first = {0x00};
    first.insert(first.end(), data.begin(), data.begin() + 63);
    EXPECT_EQ(reports[0].bytes, first);
    // The second report is still the full 64 bytes, its data followed by padding.
    ASSERT_EQ(reports[1].bytes.size(), 64u);
    EXPECT_EQ(reports[1].bytes[0], 0x00);
    EXPECT_EQ(Bytes(reports[1].bytes.begin() + 1, reports[1].bytes.begin() + 8), Bytes(data.begin() + 63, data.end()));
}

TEST_F(RawLayoutTest, ReadsUpToAndIncludingTheNewline)
{
    sim().injectInputReport(padded({0x4F, 0x4B, 0x0A, 0x4F}, 64));
    unsigned char buffer[8];
    // A raw report gives its bytes up to and including the first 0x0A; the 0x4F after it is
    // dropped, leaving 3 held.
    EXPECT_EQ(port.Read(buffer, 4), 0);
    EXPECT_EQ(port.getPendingCount(), 3u);
    sim().injectInputReport(padded({0x4F, 0x4B, 0x0A}, 64));
    ASSERT_EQ(port.Read(buffer, 6), 6);
    EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{0x4F, 0x4B, 0x0A, 0x4F, 0x4B, 0x0A}));
}

TEST_F(RawLayoutTest, ReportWithoutNewlineGivesAtMostLengthMinusOne)
{
    sim().injectInputReport(Bytes(64, 0x30));
    unsigned char buffer[64];
    EXPECT_EQ(port.Read(buffer, 64), 0);
    // Without a newline, 63 of the 64 bytes are kept.
    EXPECT_EQ(port.getPendingCount(), 63u);
}

TEST_F(RawLayoutTest, WriteThatTakesNoDataByteFailsInsteadOfLooping)
{
    const Bytes data = sequence(10);
    // A result of 0 or 1 means the device took no data byte, so the write must throw rather than
    // resend forever.
    for (int result : {0, 1}) {
        sim().failWrite({1, result, L""});
        EXPECT_THROW(port.Write(data.data(), 10), zelutil::IOException) << "result " << result;
    }
    sim().failWrite({1, -1, L"raw refused"});
    EXPECT_EQ(messageOf([&] { port.Write(data.data(), 10); }), "raw refused");
}

TEST_F(RawLayoutTest, WriteOfNothingOrLessReturnsItWithoutAReport)
{
    const Bytes data = sequence(4);
    EXPECT_EQ(port.Write(data.data(), 0), 0);
    // A negative length comes back unchanged, with no report sent.
    EXPECT_EQ(port.Write(data.data(), -3), -3);
    EXPECT_TRUE(sim().hostReports().empty());
}

TEST_F(RawLayoutTest, ShortWriteResendsTheRest)
{
    const Bytes data = sequence(10, 1);
    // A result of 5 is the report byte plus 4 data bytes, so data[4] to data[9] go in the second
    // report.
    sim().failWrite({1, 5, L""}); // device took 4 data bytes
    EXPECT_EQ(port.Write(data.data(), 10), 10);
    const auto reports = sim().hostReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(Bytes(reports[1].bytes.begin() + 1, reports[1].bytes.begin() + 7), Bytes(data.begin() + 4, data.end()));
}

// What a change may have brought the controller: each report the device took counts, also of a write that failed
// later, and none that it refused.
struct TakenCase {
    const char* name;
    bool raw;
    size_t bytes;
    std::vector<vucansim::HidFault> faults;
    uint64_t taken;
};

void PrintTo(const TakenCase& c, std::ostream* os)
{
    *os << c.name;
}

class HIDPortTakenTest : public HIDPortTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(HIDPortTakenTest, CountsTheReportsTheDeviceTook)
{
    const TakenCase& c = GetParam();
    if (c.raw) {
        sim().setIds(0x03EB, 0x2FF4);
        port.vendorId = 0x03EB;
        port.productId = 0x2FF4;
        port.Open();
    } else {
        openController();
    }
    ignoreHostBytes();
    for (const vucansim::HidFault& fault : c.faults)
        sim().failWrite(fault);
    // The counter adds up over the port's life, so only the change from this write is compared.
    const uint64_t before = port.getReportsTaken();
    const Bytes data = sequence(c.bytes);
    // Faults make the write throw; only the count matters here.
    try {
        port.Write(data.data(), static_cast<int>(data.size()));
    } catch (const zelutil::IOException&) {
    }
    EXPECT_EQ(port.getReportsTaken() - before, c.taken);
}

// 64-byte reports: 60 data bytes each framed, 63 raw.
INSTANTIATE_TEST_SUITE_P(
    Writes, HIDPortTakenTest,
    ::testing::Values(TakenCase{"OneReportWhole", false, 10, {}, 1}, TakenCase{"ThreeReportsWhole", false, 133, {}, 3},
                      TakenCase{"OneReportRefused", false, 10, {{1, -1, L"gone"}}, 0},
                      TakenCase{"OneReportTakenShort", false, 10, {{1, 12, L""}}, 0},
                      TakenCase{"SecondOfThreeRefused", false, 133, {{2, -1, L"gone"}}, 1},
                      TakenCase{"LastOfThreeRefused", false, 133, {{3, -1, L"gone"}}, 2},
                      TakenCase{"RawWhole", true, 70, {}, 2}, TakenCase{"RawRefused", true, 10, {{1, -1, L"gone"}}, 0},
                      TakenCase{"RawWithoutADataByte", true, 10, {{1, 1, L""}}, 0},
                      TakenCase{"RawTakenInPartThenTheRest", true, 10, {{1, 5, L""}}, 2},
                      TakenCase{"RawSecondRefused", true, 70, {{2, -1, L"gone"}}, 1}),
    testsupport::CaseName());

TEST_F(HIDPortTest, DeviceBackAfterARebootOpensAgain)
{
    // Absent for 2000 ms of the simulated clock; 2500 ms later the same Open succeeds.
    sim().setAbsentFor(2000);
    EXPECT_EQ(messageOf([&] { openController(); }), "Device not detected");
    clock().advanceMillis(2500);
    openController();
    EXPECT_TRUE(port.isOpen());
}

TEST_F(HIDPortTest, UnplugWhileOpenFailsTheNextRead)
{
    openController();
    // The unplug shows only on the next read, with the library's text; after plugIn, Open restores
    // reading.
    sim().unplug(L"Device disconnected");
    unsigned char buffer[2];
    EXPECT_EQ(messageOf([&] { port.Read(buffer, 2); }), "Device disconnected");
    sim().plugIn();
    port.Open();
    sim().injectInputReport(padded({0x01, 2, 1, 1, 7, 8}, 64));
    EXPECT_EQ(port.Read(buffer, 2), 2);
}

// Counts each notifier hook separately, so a test can tell whole calls from single bytes.
class CountingNotifier : public zelutil::MIONotifier {
public:
    int tx = 0;
    int rx = 0;
    int bytes = 0;
    void byteTxed() override { ++bytes; }
    void dataTxed() override { ++tx; }
    void dataRxed() override { ++rx; }
};

TEST_F(HIDPortTest, TellsTheNotifierOfEachWriteAndRead)
{
    CountingNotifier notifier;
    port.setNotifier(&notifier);
    openController();
    ignoreHostBytes();
    const Bytes data = sequence(133);
    port.Write(data.data(), 133);
    unsigned char buffer[2];
    port.Read(buffer, 2);
    port.Read(buffer, 0);
    // One write of three reports counts once; both reads count, the zero-length one included.
    EXPECT_EQ(notifier.tx, 1);
    EXPECT_EQ(notifier.rx, 2);
    EXPECT_EQ(notifier.bytes, 0) << "a port reports calls, never single bytes";
}

TEST_F(HIDPortTest, ClosedPortFailsAWriteBeforeTellingTheNotifierButAReadAfter)
{
    CountingNotifier notifier;
    port.setNotifier(&notifier);
    const Bytes data = sequence(4);
    unsigned char buffer[4];
    EXPECT_EQ(messageOf([&] { port.Write(data.data(), 4); }), "Null handle");
    EXPECT_EQ(messageOf([&] { port.Read(buffer, 4); }), "Null handle");
    // The write throws before dataTxed is called, while the read calls dataRxed before it throws.
    EXPECT_EQ(notifier.tx, 0);
    EXPECT_EQ(notifier.rx, 1);
}

TEST_F(HIDPortTest, ReleasesTheLibraryOnEveryClose)
{
    // Counts start from nothing, so the numbers below are this port's alone.
    sim().clearRecords();
    {
        qor::CHIDPort local;
        setControllerIds(local);
        local.Open();
        EXPECT_EQ(sim().openHandles(), 1);
        local.Close();
        local.Close();
        EXPECT_EQ(sim().openHandles(), 0);
        // Each Close calls the library's exit, even on a port already closed.
        EXPECT_EQ(sim().exitCalls(), 3); // Open's own Close, then two
    }
    EXPECT_EQ(sim().exitCalls(), 5); // the destructor's Close and its own
    EXPECT_EQ(sim().openHandles(), 0);
}

TEST_F(HIDPortTest, KeepsBaudRateWithoutTouchingTheDevice)
{
    // The baud rate is only stored: no device is open here; 4000 is the default read timeout.
    port.setBaudRate(9600);
    EXPECT_EQ(port.getBaudRate(), 9600u);
    EXPECT_STREQ(port.getPortType(), "HID Port");
    EXPECT_EQ(port.getReadTimeout(), 4000);
}

} // namespace
