// The simulated device at the USB HID level, driven through the hidapi C API as a host would.
#include "tests/sim/HidHostTest.h"

#include <dlfcn.h>

#include <cstring>

// Matches the simulated definition, so the tests can call the function and compare its address.
extern "C" int hid_get_report_descriptor(hid_device* dev, unsigned char* buf, size_t buf_size);

namespace vucansim {
namespace {

const Bytes kVersionCommand = {0x53, 0x04, 0x02, 0x55};
const Bytes kVersionReply = {0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0D};
// Ack checksum: 0x4D ^ 0x04 ^ 0xFE = 0xB7.
const Bytes kAck = {0x4D, 0x04, 0xFE, 0xB7};

TEST_F(HidHostTest, ListsTheDefaultDeviceUnderItsIdsOnly)
{
    hid_device_info* list = hid_enumerate(0x1C40, 0x044A);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->vendor_id, 0x1C40);
    EXPECT_EQ(list->product_id, 0x044A);
    ASSERT_NE(list->path, nullptr);
    ASSERT_NE(list->product_string, nullptr);
    EXPECT_EQ(std::wstring(list->product_string), L"vuCAN");
    EXPECT_EQ(list->next, nullptr);
    hid_free_enumeration(list);

    // Ids 0 and 0 list every entry. A different product id alone is enough to find nothing.
    list = hid_enumerate(0, 0);
    ASSERT_NE(list, nullptr);
    hid_free_enumeration(list);
    EXPECT_EQ(hid_enumerate(0x0483, 0xA00F), nullptr);
    EXPECT_EQ(hid_enumerate(0x1C40, 0x0447), nullptr);
}

TEST_F(HidHostTest, OtherIdsReplaceTheDefaultOnes)
{
    // The new ids take the place of the defaults, which are no longer listed.
    sim().setIds(0x0483, 0xA00F);
    EXPECT_EQ(hid_enumerate(0x1C40, 0x044A), nullptr);
    dev = open(0x0483, 0xA00F);
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), 64);
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
}

TEST_F(HidHostTest, EnumerationEntriesAheadOfTheDeviceNeverAnswer)
{
    DeviceSettings pathless;
    pathless.path = "";
    // An added entry is listed ahead of the simulated device, and its empty path shows as a null
    // path.
    sim().addEnumerationEntry(pathless);
    hid_device_info* list = hid_enumerate(0x1C40, 0x044A);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->path, nullptr);
    ASSERT_NE(list->next, nullptr);
    EXPECT_NE(list->next->path, nullptr);
    hid_free_enumeration(list);

    DeviceSettings bystander;
    bystander.path = "sim:other";
    bystander.product = L"Other";
    sim().addEnumerationEntry(bystander);
    // A bystander opens and accepts the write but never answers and decodes nothing.
    dev = hid_open_path("sim:other");
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), 64);
    EXPECT_TRUE(read().empty());
    EXPECT_TRUE(sim().hostFrames().empty());
}

// Runs each test at report lengths 64 and 65.
class ReportLengthTest : public HidHostTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReportLengthTest, VersionRoundTripInOneReportEachWay)
{
    const int length = GetParam();
    sim().setReportLength(length);
    openDefault();
    ASSERT_EQ(write(framedReport(length, 4, 1, 1, kVersionCommand)), length);
    // The buffer is 16 bytes larger than the report, so the result's size shows the report's true
    // length.
    const Bytes reply = read(500, static_cast<size_t>(length) + 16);
    EXPECT_EQ(reply, framedReport(length, 7, 1, 1, kVersionReply));

    const auto frames = sim().hostFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].frame.type, 'S');
    EXPECT_EQ(frames[0].frame.code, 0x02);
    EXPECT_TRUE(frames[0].frame.payload.empty());
    // bytes keeps the frame exactly as it arrived on the wire.
    EXPECT_EQ(frames[0].bytes, kVersionCommand);
    EXPECT_TRUE(sim().violations().empty());
}

TEST_P(ReportLengthTest, LongFrameSplitsIntoFullReportsAndAShortLastOne)
{
    const int length = GetParam();
    // Data room per report after id, chunk length, sequence and total: 60 at 64 bytes, 61 at 65.
    const size_t room = static_cast<size_t>(length - 4);
    sim().setReportLength(length);
    sim().setHandler('S', 0x42, [](const Frame& request) {
        return std::optional<Frame>(Simulator::reply(0x42, request.payload));
    });
    openDefault();

    // 129 payload bytes make a frame of 133 bytes.
    Bytes frame = {0x53, 0x85, 0x42};
    for (int i = 0; i < 129; ++i)
        frame.push_back(static_cast<uint8_t>(i));
    uint8_t check = 0;
    for (uint8_t b : frame)
        check ^= b;
    frame.push_back(check);

    // Rounds up: 133 bytes take 60 + 60 + 13 at 64 and 61 + 61 + 11 at 65, so 3 reports either
    // way.
    const size_t reports = (frame.size() + room - 1) / room;
    for (size_t i = 0; i < reports; ++i) {
        const size_t from = i * room;
        const size_t count = std::min(room, frame.size() - from);
        const Bytes data(frame.begin() + static_cast<long>(from), frame.begin() + static_cast<long>(from + count));
        ASSERT_EQ(write(framedReport(length, static_cast<uint8_t>(count), static_cast<uint8_t>(i + 1),
                                     static_cast<uint8_t>(reports), data)),
                  length);
    }
    // The text is streamed only if the expectation fails, when the list has an entry.
    EXPECT_TRUE(sim().violations().empty()) << sim().violations().front();
    const auto frames = sim().hostFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].frame.payload.size(), 129u);
    EXPECT_EQ(frames[0].frame.payload[128], 128);

    // The echo comes back in reports of L - 4 data bytes, numbered 1 to N.
    Bytes echoed;
    for (size_t i = 0; i < reports; ++i) {
        const Bytes r = read();
        ASSERT_EQ(r.size(), static_cast<size_t>(length));
        EXPECT_EQ(r[2], i + 1);
        EXPECT_EQ(r[3], reports);
        echoed.insert(echoed.end(), r.begin() + 4, r.begin() + 4 + r[1]);
    }
    Bytes expected = frame;
    expected[0] = 0x4D;
    // Only the type changes from 0x53 to 0x4D, so the XOR checksum changes by 0x53 ^ 0x4D.
    expected.back() ^= 0x53 ^ 0x4D;
    EXPECT_EQ(echoed, expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ReportLengthTest, ::testing::Values(64, 65));

TEST_F(HidHostTest, The133ByteWriteAt64GoesAsSixtySixtyThirteen)
{
    sim().setHandler('S', 0x42, [](const Frame&) { return std::optional<Frame>(Simulator::ack()); });
    openDefault();
    Bytes frame = {0x53, 0x85, 0x42};
    // The payload is zeros, so the checksum is just the XOR of the three header bytes.
    frame.resize(132, 0x00);
    frame.push_back(0x53 ^ 0x85 ^ 0x42);
    ASSERT_EQ(write(framedReport(64, 60, 1, 3, Bytes(frame.begin(), frame.begin() + 60))), 64);
    ASSERT_EQ(write(framedReport(64, 60, 2, 3, Bytes(frame.begin() + 60, frame.begin() + 120))), 64);
    ASSERT_EQ(write(framedReport(64, 13, 3, 3, Bytes(frame.begin() + 120, frame.end()))), 64);
    EXPECT_TRUE(sim().violations().empty());
    EXPECT_EQ(read(), framedReport(64, 4, 1, 1, kAck));
}

struct BadReport {
    const char* name;
    Bytes report;
    const char* violation;  // a substring of the recorded text
};

TEST_F(HidHostTest, EveryDeviationOfAnOutputReportIsAViolation)
{
    expectViolations();
    Bytes wrongId = framedReport(64, 4, 1, 1, kVersionCommand);
    // Byte 0 of a report is the report id.
    wrongId[0] = 0x02;
    Bytes dirtyPad = framedReport(64, 4, 1, 1, kVersionCommand);
    // The four data bytes sit at offsets 4 to 7, so offset 20 is padding.
    dirtyPad[20] = 0x33;
    // Covers report size, report id, chunk length, padding, sequence and total, and then frame
    // faults: checksum, stray byte, too small a length byte, and a frame cut short by the end of
    // the write.
    const BadReport cases[] = {
        {"63 bytes", framedReport(63, 4, 1, 1, kVersionCommand), "expected exactly 64"},
        {"65 bytes", framedReport(65, 4, 1, 1, kVersionCommand), "expected exactly 64"},
        {"report id 2", wrongId, "report id 0x02"},
        {"chunk above L - 4", framedReport(64, 61, 1, 1, kVersionCommand), "exceeds 60"},
        {"chunk 0", framedReport(64, 0, 1, 1, {}), "chunk length 0"},
        {"non-zero padding", dirtyPad, "padding byte at offset 20"},
        {"write starting at seq 2", framedReport(64, 4, 2, 2, kVersionCommand), "starts with sequence number 2"},
        {"short report before the last", framedReport(64, 4, 1, 2, kVersionCommand), "expected a full report"},
        {"total 0", framedReport(64, 4, 1, 0, kVersionCommand), "announces 0 reports"},
        {"bad checksum", framedReport(64, 4, 1, 1, {0x53, 0x04, 0x02, 0x54}), "wrong checksum"},
        {"stray byte", framedReport(64, 5, 1, 1, {0x00, 0x53, 0x04, 0x02, 0x55}), "0x00 in the host's stream"},
        {"length byte 3", framedReport(64, 4, 1, 1, {0x53, 0x03, 0x02, 0x50}), "below the minimum of 4"},
        {"frame cut short", framedReport(64, 3, 1, 1, {0x53, 0x04, 0x02}), "write ended 3 bytes into a frame"},
    };
    for (const BadReport& c : cases) {
        SCOPED_TRACE(c.name);
        closeDevice();
        // The reset clears the violations and any half-written frame, so each row is judged on its
        // own.
        sim().reset();
        openDefault();
        write(c.report);
        const auto violations = sim().violations();
        ASSERT_FALSE(violations.empty());
        bool found = false;
        for (const std::string& v : violations)
            found = found || v.find(c.violation) != std::string::npos;
        EXPECT_TRUE(found) << violations.front();
    }
}

TEST_F(HidHostTest, DeviationsAcrossTheReportsOfOneWriteAreViolations)
{
    expectViolations();
    // The first 120 bytes of a 133-byte frame, in two full reports.
    Bytes frame = {0x53, 0x85, 0x42};
    frame.resize(120, 0x00);
    const Bytes first(frame.begin(), frame.begin() + 60);
    const Bytes second(frame.begin() + 60, frame.end());
    const struct {
        const char* name;
        Bytes secondReport;
        const char* violation;
    } cases[] = {
        {"sequence number skipped", framedReport(64, 60, 3, 3, second), "sequence number 3, expected 2"},
        {"total changed", framedReport(64, 60, 2, 4, second), "total changed from 3 to 4"},
        {"sequence number above the total", framedReport(64, 60, 4, 3, second), "sequence number 4 above the total 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeDevice();
        sim().reset();
        openDefault();
        write(framedReport(64, 60, 1, 3, first));
        // The first report alone is correct.
        EXPECT_TRUE(sim().violations().empty());
        write(c.secondReport);
        const auto violations = sim().violations();
        ASSERT_FALSE(violations.empty());
        bool found = false;
        for (const std::string& v : violations)
            found = found || v.find(c.violation) != std::string::npos;
        EXPECT_TRUE(found) << violations.front();
    }
}

TEST_F(HidHostTest, ARawReportOfAnotherLengthIsAViolation)
{
    expectViolations();
    // kRawLayoutVendor selects the raw layout, in which a report is a report id byte followed by
    // plain bytes with no header.
    sim().setIds(kRawLayoutVendor, 0x2FF4);
    dev = open(kRawLayoutVendor, 0x2FF4);
    ASSERT_NE(dev, nullptr);
    // In the raw layout a report must still be exactly 64 bytes long.
    write(padded({0x00, 0x53, 0x04, 0x02, 0x55}, 63));
    ASSERT_FALSE(sim().violations().empty());
    EXPECT_NE(sim().violations().front().find("output report of 63 bytes, expected exactly 64"), std::string::npos);
}

TEST_F(HidHostTest, AWriteInterruptedByANewOneIsAViolation)
{
    expectViolations();
    openDefault();
    Bytes full(60, 0x00);
    full[0] = 0x53;
    full[1] = 0x85;
    write(framedReport(64, 60, 1, 3, full));
    // A new sequence 1 of 1 arrives while reports 2 and 3 of the first write are still due.
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    ASSERT_FALSE(sim().violations().empty());
    EXPECT_NE(sim().violations().front().find("new write started after report 1 of 3"), std::string::npos);
}

TEST_F(HidHostTest, RawLayoutCarriesPlainBytesBothWays)
{
    sim().setIds(kRawLayoutVendor, 0x2FF4);
    dev = open(kRawLayoutVendor, 0x2FF4);
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(write(padded({0x00, 0x53, 0x04, 0x02, 0x55}, 64)), 64);
    EXPECT_TRUE(sim().violations().empty());
    ASSERT_EQ(sim().hostFrames().size(), 1u);
    // Input reports in the raw layout carry no report id or header: just the reply bytes, then
    // padding.
    EXPECT_EQ(read(), padded(kVersionReply, 64));

    // A line ends an input report; what follows comes in the next one.
    sim().queueBytes({'O', 'K', '\n', 'N', 'E', 'X', 'T', '\n'});
    EXPECT_EQ(read(), padded({0x4F, 0x4B, 0x0A}, 64));
    EXPECT_EQ(read(), padded({'N', 'E', 'X', 'T', '\n'}, 64));

    expectViolations();
    // A raw output report must start with report id 0x00.
    write(padded({0x01, 0x53, 0x04, 0x02, 0x55}, 64));
    ASSERT_FALSE(sim().violations().empty());
    EXPECT_NE(sim().violations().front().find("raw output report id 0x01"), std::string::npos);
}

TEST_F(HidHostTest, RawLayoutReadsLongLinesInReportsOfLMinusOneBytes)
{
    sim().setIds(kRawLayoutVendor, 0x2FF4);
    dev = open(kRawLayoutVendor, 0x2FF4);
    ASSERT_NE(dev, nullptr);
    Bytes line(70, 'x');
    line.push_back('\n');
    sim().queueBytes(line);
    // 63 bytes fill the first report and one padding byte follows.
    EXPECT_EQ(read(), padded(Bytes(63, 'x'), 64));
    Bytes rest(7, 'x');
    rest.push_back('\n');
    EXPECT_EQ(read(), padded(rest, 64));
}

TEST_F(HidHostTest, RepliesSplitIntoReportsOfKBytes)
{
    // The 7 reply bytes go in chunks of 3: 3, 3 and 1, numbered 1 to 3 of 3.
    sim().setInputChunk(3);
    openDefault();
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    EXPECT_EQ(read(), framedReport(64, 3, 1, 3, {0x4D, 0x07, 0x02}));
    EXPECT_EQ(read(), framedReport(64, 3, 2, 3, {0x01, 0x05, 0x41}));
    EXPECT_EQ(read(), framedReport(64, 1, 3, 3, {0x0D}));
    EXPECT_TRUE(read().empty());
}

TEST_F(HidHostTest, PackedFramesShareOneReport)
{
    openDefault();
    sim().queueFrame(Simulator::ack());
    sim().queueFrame(Simulator::ack());
    EXPECT_EQ(read(), framedReport(64, 4, 1, 1, kAck));
    EXPECT_EQ(read(), framedReport(64, 4, 1, 1, kAck));

    // With packing on, both 4-byte frames share one report with chunk length 8.
    sim().setPackFrames(true);
    sim().queueFrame(Simulator::ack());
    sim().queueFrame(Simulator::ack());
    EXPECT_EQ(read(), framedReport(64, 8, 1, 1, {0x4D, 0x04, 0xFE, 0xB7, 0x4D, 0x04, 0xFE, 0xB7}));
    EXPECT_TRUE(read().empty());
}

TEST_F(HidHostTest, GarbageSequenceBytesLeaveCountAndDataIntact)
{
    sim().setGarbageSequence(true);
    // The 7 reply bytes go in chunks of 2, so 4 reports.
    sim().setInputChunk(2);
    openDefault();
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    Bytes data;
    bool garbage = false;
    for (int i = 0; i < 4; ++i) {
        const Bytes r = read();
        ASSERT_EQ(r.size(), 64u);
        // At least one report must carry a sequence or total other than the true ones.
        garbage = garbage || r[2] != i + 1 || r[3] != 4;
        data.insert(data.end(), r.begin() + 4, r.begin() + 4 + r[1]);
    }
    EXPECT_TRUE(garbage);
    // Even so, the chunk lengths and data still rebuild the reply exactly.
    EXPECT_EQ(data, kVersionReply);
}

TEST_F(HidHostTest, EmptyAndHandMadeInputReportsComeFirst)
{
    openDefault();
    sim().injectEmptyReports(2);
    // A hand-made report is delivered as given, 5 bytes and unpadded, in order after the empty
    // ones and before the reply.
    sim().injectInputReport({0x01, 0x3C, 0x01, 0x01, 0x4D});
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    EXPECT_EQ(read(), framedReport(64, 0, 0, 0, {}));
    EXPECT_EQ(read(), framedReport(64, 0, 0, 0, {}));
    EXPECT_EQ(read(), Bytes({0x01, 0x3C, 0x01, 0x01, 0x4D}));
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
}

TEST_F(HidHostTest, AShortReadBufferGetsTheFrontOfTheReport)
{
    openDefault();
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    // An 8-byte buffer gets the header (id 1, length 7, sequence 1 of 1) and the first 4 reply
    // bytes.
    EXPECT_EQ(read(500, 8), Bytes({0x01, 0x07, 0x01, 0x01, 0x4D, 0x07, 0x02, 0x01}));
}

TEST_F(HidHostTest, AReadWithNothingDueCostsItsTimeOutInVirtualTimeOnly)
{
    openDefault();
    const int64_t start = clock().nowMillis();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(read(500).empty());
    // Ten 500 ms time-outs add up to 5000 virtual ms, and a 0 ms read adds nothing.
    EXPECT_EQ(clock().nowMillis() - start, 5000);
    EXPECT_TRUE(read(0).empty());
    EXPECT_EQ(clock().nowMillis() - start, 5000);
    // A blocking read with nothing ever due gives up at once instead of hanging the test.
    unsigned char buf[64];
    EXPECT_EQ(hid_read(dev, buf, sizeof buf), 0);
}

TEST_F(HidHostTest, ReportIntervalCostsOneIntervalPerReportEachWay)
{
    sim().setReportIntervalMicros(1000);
    openDefault();
    const int64_t start = clock().nowMillis();
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
    // 1000 µs for the report out and 1000 µs for the one back: 2 ms.
    EXPECT_EQ(clock().nowMillis() - start, 2);
}

TEST_F(HidHostTest, NonBlockingReadDoesNotWait)
{
    openDefault();
    ASSERT_EQ(hid_set_nonblocking(dev, 1), 0);
    const int64_t start = clock().nowMillis();
    unsigned char buf[64];
    EXPECT_EQ(hid_read(dev, buf, sizeof buf), 0);
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    // The reply is due as soon as the write is taken, so even a non-blocking read gets the full 64
    // bytes without the clock moving.
    EXPECT_EQ(hid_read(dev, buf, sizeof buf), 64);
    EXPECT_EQ(clock().nowMillis(), start);
}

TEST_F(HidHostTest, OpenFailsAsOftenAsInjected)
{
    // The first two opens fail with a global error set; the third works.
    sim().failOpen(2);
    EXPECT_EQ(open(), nullptr);
    ASSERT_NE(hid_error(nullptr), nullptr);
    EXPECT_EQ(open(), nullptr);
    dev = open();
    EXPECT_NE(dev, nullptr);
}

TEST_F(HidHostTest, NoDeviceGivesAnEmptyList)
{
    sim().setPresent(false);
    EXPECT_EQ(hid_enumerate(0x1C40, 0x044A), nullptr);
    // An absent device also refuses an open by its path.
    EXPECT_EQ(hid_open_path(sim().device().path.c_str()), nullptr);
    sim().setPresent(true);
    dev = open();
    EXPECT_NE(dev, nullptr);
}

TEST_F(HidHostTest, WriteFailuresReturnWhatWasInjectedAndDeliverNothing)
{
    openDefault();
    // The first failure applies to write 1 with -1 and its text; the second makes write 2 return
    // 10 with no text. Neither delivers any bytes.
    sim().failWrite({1, -1, L"Broken pipe"});
    sim().failWrite({2, 10, L""});
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), -1);
    EXPECT_EQ(error(), L"Broken pipe");
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), 10);
    // The empty text clears the device's error, so hid_error gives nullptr.
    EXPECT_EQ(hid_error(dev), nullptr);
    EXPECT_TRUE(read().empty());
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), 64);
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
    // Failed writes are still recorded together with their results.
    EXPECT_EQ(sim().hostReports().size(), 3u);
    EXPECT_EQ(sim().hostReports()[0].result, -1);
    EXPECT_EQ(sim().hostFrames().size(), 1u);
    EXPECT_TRUE(sim().violations().empty());
}

TEST_F(HidHostTest, AWriteAbandonedMidFrameLeavesNoHalfFrameBehind)
{
    sim().setHandler('S', 0x42, [](const Frame&) { return std::optional<Frame>(Simulator::ack()); });
    openDefault();
    Bytes frame = {0x53, 0x85, 0x42};
    frame.resize(132, 0x00);
    frame.push_back(0x53 ^ 0x85 ^ 0x42);
    sim().failWrite({2, -1, L"Broken pipe"});
    ASSERT_EQ(write(framedReport(64, 60, 1, 3, Bytes(frame.begin(), frame.begin() + 60))), 64);
    // The failed second report also discards the first report's 60 bytes, so no half-frame is left
    // to merge with the next write.
    ASSERT_EQ(write(framedReport(64, 60, 2, 3, Bytes(frame.begin() + 60, frame.begin() + 120))), -1);

    // The host gave up on that frame; its next command is a frame of its own.
    ASSERT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), 64);
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
    ASSERT_EQ(sim().hostFrames().size(), 1u);
    EXPECT_EQ(sim().hostFrames()[0].bytes, kVersionCommand);
}

TEST_F(HidHostTest, ARawReportTakenInPartDeliversItsFirstBytes)
{
    sim().setIds(kRawLayoutVendor, 0x2FF4);
    dev = open(kRawLayoutVendor, 0x2FF4);
    ASSERT_NE(dev, nullptr);
    // The device takes the report id and two data bytes; the host sends the other two in its next report.
    sim().failWrite({1, 3, L""});
    ASSERT_EQ(write(padded({0x00, 0x53, 0x04, 0x02, 0x55}, 64)), 3);
    // The two bytes sent here finish the frame that the partly taken report began.
    ASSERT_EQ(write(padded({0x00, 0x02, 0x55}, 64)), 64);
    ASSERT_EQ(sim().hostFrames().size(), 1u);
    EXPECT_EQ(sim().hostFrames()[0].bytes, kVersionCommand);
    EXPECT_EQ(read(), padded(kVersionReply, 64));
}

TEST_F(HidHostTest, AnInjectedReadFailureHitsTheNthRead)
{
    openDefault();
    // Only read 2 fails. Read 1 gets the reply and read 3 just finds nothing.
    sim().failRead({2, -1, L"Input/output error"});
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
    EXPECT_EQ(read(), Bytes({0xEE}));
    EXPECT_EQ(error(), L"Input/output error");
    EXPECT_TRUE(read().empty());
}

TEST_F(HidHostTest, UnpluggedDeviceFailsOpenHandlesUntilReopened)
{
    openDefault();
    sim().unplug(L"Device unplugged");
    // Once unplugged, the open handle fails reads and writes with the given text, and the device
    // is not listed.
    EXPECT_EQ(read(), Bytes({0xEE}));
    EXPECT_EQ(error(), L"Device unplugged");
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), -1);
    EXPECT_EQ(hid_enumerate(0x1C40, 0x044A), nullptr);

    sim().plugIn();
    // Plugging in lists the device again, but handles from before stay dead until reopened.
    EXPECT_EQ(read(), Bytes({0xEE}));  // the old handle stays dead
    EXPECT_EQ(error(), L"Device unplugged");
    closeDevice();
    openDefault();
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
}

TEST_F(HidHostTest, ThePlugPulledAtTheNthWriteFailsItAndEverythingAfterUntilPluggedIn)
{
    openDefault();
    // The plug is pulled at write 2. That write and all later ones fail and deliver nothing.
    sim().unplugAtWrite(2, L"Cable gone");
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), 64);
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), -1);
    EXPECT_EQ(error(), L"Cable gone");
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), -1);
    EXPECT_EQ(hid_enumerate(0x1C40, 0x044A), nullptr);
    EXPECT_EQ(sim().hostFrames().size(), 1u) << "nothing of the failed writes arrived";

    sim().plugIn();
    closeDevice();
    openDefault();
    // The trigger fires once only, so writes on the new handle work.
    EXPECT_EQ(write(framedReport(64, 4, 1, 1, kVersionCommand)), 64) << "pulled once, not again";
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
}

TEST_F(HidHostTest, AbsentForAWhileThenBack)
{
    openDefault();
    sim().setAbsentFor(3000);
    EXPECT_FALSE(sim().present());
    EXPECT_EQ(hid_enumerate(0x1C40, 0x044A), nullptr);
    // The device stays absent through 2999 ms and comes back at exactly 3000.
    clock().advanceMillis(2999);
    EXPECT_EQ(hid_enumerate(0x1C40, 0x044A), nullptr);
    clock().advanceMillis(1);
    EXPECT_TRUE(sim().present());
    // The handle opened before the absence stays dead.
    EXPECT_EQ(read(), Bytes({0xEE}));
    closeDevice();
    openDefault();
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    EXPECT_EQ(read(), framedReport(64, 7, 1, 1, kVersionReply));
}

TEST_F(HidHostTest, ResetIsAcknowledgedBeforeTheDeviceReboots)
{
    sim().setResetAbsentMillis(2000);
    openDefault();
    write(framedReport(64, 4, 1, 1, {0x53, 0x04, 0x01, 0x56}));
    // The ack comes first; the absence starts after it, so the next read fails.
    EXPECT_EQ(read(), framedReport(64, 4, 1, 1, kAck));
    EXPECT_EQ(read(), Bytes({0xEE}));
    EXPECT_FALSE(sim().present());
    clock().advanceMillis(2000);
    closeDevice();
    openDefault();
}

TEST_F(HidHostTest, ReportsSentBeforeAReconnectDoNotReachTheNewConnection)
{
    openDefault();
    write(framedReport(64, 4, 1, 1, kVersionCommand));
    sim().setAbsentFor(10);
    clock().advanceMillis(10);
    closeDevice();
    // The reply still pending for the old handle is not delivered to the new one.
    openDefault();
    EXPECT_TRUE(read().empty());
}

TEST_F(HidHostTest, CountsLibraryCallsAndOpenHandles)
{
    hid_init();
    hid_init();
    hid_exit();
    // Calls to hid_init and hid_exit are counted separately, and open handles are counted from
    // open to close.
    EXPECT_EQ(sim().initCalls(), 2);
    EXPECT_EQ(sim().exitCalls(), 1);
    openDefault();
    EXPECT_EQ(sim().openHandles(), 1);
    closeDevice();
    EXPECT_EQ(sim().openHandles(), 0);
}

TEST_F(HidHostTest, DeviceStringsAndInfoOfAnOpenDevice)
{
    openDefault();
    wchar_t text[32];
    ASSERT_EQ(hid_get_product_string(dev, text, 32), 0);
    EXPECT_EQ(std::wstring(text), L"vuCAN");
    // maxlen 4 leaves room for "SIM" and its terminator.
    ASSERT_EQ(hid_get_serial_number_string(dev, text, 4), 0);
    EXPECT_EQ(std::wstring(text), L"SIM");
    hid_device_info* info = hid_get_device_info(dev);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->product_id, 0x044A);
}

struct DescriptorCase {
    int length;
    bool raw;
    Bytes descriptor;
};

TEST_F(HidHostTest, ReportDescriptorDescribesTheReportLength)
{
    // Standard HID items: usage page 0xFF00, usage 1, application collection. The fields set
    // logical 0 to 255 with 8-bit size.
    const Bytes head = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
    const Bytes fields = {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
    // Report ID 1, then count, input item, count, output item and end of collection. 0x95 is a
    // report count with one data byte, and 0x96 one with two bytes.
    auto numbered = [&](Bytes count) {
        Bytes d = head;
        d.insert(d.end(), {0x85, 0x01});
        d.insert(d.end(), fields.begin(), fields.end());
        d.insert(d.end(), count.begin(), count.end());
        d.insert(d.end(), {0x09, 0x01, 0x81, 0x02});
        d.insert(d.end(), count.begin(), count.end());
        d.insert(d.end(), {0x09, 0x01, 0x91, 0x02, 0xC0});
        return d;
    };
    Bytes raw64 = numbered({0x95, 0x3F});
    // Removes the Report ID item at offsets 7 and 8. The raw layout has no report id, but its
    // count stays 63.
    raw64.erase(raw64.begin() + 7, raw64.begin() + 9);
    // The count is the length minus one: 63 = 0x3F, 64 = 0x40, and 299 = 0x012B, written low byte
    // first.
    const DescriptorCase cases[] = {
        {64, false, numbered({0x95, 0x3F})},
        {65, false, numbered({0x95, 0x40})},
        {300, false, numbered({0x96, 0x2B, 0x01})},
        {64, true, raw64},
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.length);
        closeDevice();
        sim().reset();
        sim().setReportLength(c.length);
        if (c.raw)
            sim().setIds(kRawLayoutVendor, 0x2FF4);
        dev = open(c.raw ? kRawLayoutVendor : 0x1C40, c.raw ? 0x2FF4 : 0x044A);
        ASSERT_NE(dev, nullptr);
        unsigned char buf[4096];
        const int n = hid_get_report_descriptor(dev, buf, sizeof buf);
        // max keeps a -1 result from making a negative range, so it compares as empty.
        EXPECT_EQ(Bytes(buf, buf + std::max(n, 0)), c.descriptor);
    }
}

TEST_F(HidHostTest, ReportDescriptorIsFoundAtRunTime)
{
    // The port looks the function up at run time, since the installed hidapi may lack it.
    void* symbol = dlsym(RTLD_DEFAULT, "hid_get_report_descriptor");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol, reinterpret_cast<void*>(&hid_get_report_descriptor));
}

} // namespace
} // namespace vucansim
