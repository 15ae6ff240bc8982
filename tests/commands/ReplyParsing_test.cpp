// Values decoded from the controller's replies: little-endian, signed where the field is signed, and the
// controller's state read back after the setters changed it.
#include "link/CommandCodes.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/Failures.h"

namespace cmdtest {
namespace {

using vucansim::ControllerState;

using qorcode::cmd::kBlinkCodeStatus;
using qorcode::cmd::kBootStatus;
using qorcode::cmd::kConfigurationRegisters;
using qorcode::cmd::kFunctionStack;
using qorcode::cmd::kWriteMemoryBlock;

// Same fixture as CommandTest, named separately so these cases group as ReplyTest.
class ReplyTest : public CommandTest {};

TEST_F(ReplyTest, VersionRecordDecodesLittleEndianMinors)
{
    // Ten bytes: major A, minor A little-endian (34 12 gives 0x1234), number B, major C, minor C
    // (CD AB gives 0xABCD), major D and minor D (01 80 gives 0x8001, whose high bit would turn
    // negative if read as a signed 16-bit value).
    state([](ControllerState& s) { s.versions = {0x01, 0x34, 0x12, 0x07, 0x02, 0xCD, 0xAB, 0x03, 0x01, 0x80}; });
    qorcode::DeviceVersions v;

    link.getVersions(v);

    EXPECT_EQ(v.versionAMajor, 1);
    EXPECT_EQ(v.versionAMinor, 0x1234);
    EXPECT_EQ(v.numberB, 7);
    EXPECT_EQ(v.versionCMajor, 2);
    EXPECT_EQ(v.versionCMinor, 0xABCD);
    EXPECT_EQ(v.versionDMajor, 3);
    EXPECT_EQ(v.versionDMinor, 0x8001);
}

TEST_F(ReplyTest, TemperatureIsSignedHundredths)
{
    // -200 as a 16-bit value is 0xFF38, sent low byte first as 38 FF.
    state([](ControllerState& s) { s.temperature = -200; });
    int16_t t = 0;

    const qorcode::Response reply = link.getTemperature(t);

    EXPECT_EQ(bytesOf(reply.payload), (Bytes{0x38, 0xFF}));
    EXPECT_EQ(t, -200);
}

TEST_F(ReplyTest, AdcValueIsPayloadBytesOneToFour)
{
    state([](ControllerState& s) {
        // 0x89ABCDEF has its top bit set, so it must come back as unsigned 32 bits. 12051 is
        // 0x2F13, whose low byte 0x13 equals the EEPROM error code 19, yet no 0xF8 query follows.
        s.adcMv[4] = 0x89ABCDEF;
        s.adcMv[7] = 12051;
    });
    EXPECT_EQ(link.getADCInputValue(4), 0x89ABCDEFu);
    EXPECT_EQ(link.getADCInputValue(7), 12051u);
    EXPECT_EQ(sentCodes(), (Bytes{0x12, 0x12})) << "a reading is never mistaken for an EEPROM error";
}

TEST_F(ReplyTest, FuseReadings)
{
    state([](ControllerState& s) {
        s.fuses[1].averageMa = 0x01020304;
        // A value near the top of the uint32 range shows that no sign extension happens.
        s.fuses[1].peakMa = 0xFFFFFFF0;
        s.fuses[1].state = 2;
        s.fuses[1].slowBlowAccumulated = 77;
    });
    uint32_t average = 0, peak = 0, accumulated = 0;
    uint8_t tripped = 0;

    link.getFuseAverageCurrent(1, average);
    link.getFuseMaxCurrent(1, peak);
    link.getFuseState(1, tripped);

    EXPECT_EQ(average, 0x01020304u);
    EXPECT_EQ(peak, 0xFFFFFFF0u);
    EXPECT_EQ(tripped, 2);
    // The accumulated value is not compared; only the exchange has to succeed.
    EXPECT_NO_THROW(link.getFuseSlowBlowMaxAccumulated(1, accumulated));
}

TEST_F(ReplyTest, FuseRatingWrittenByTheMainWindowsSequenceReadsBack)
{
    // 15 goes out as 15 * 5 = 75 for max current, 15 for the lower threshold and 15 * 800000 =
    // 12000000 for the upper one. Max current and upper threshold read back unchanged, while the
    // lower threshold reads back as 15000.
    const uint8_t amperes = 15;
    link.resetFuses(0);
    link.setFuseMaxCurrent(0, amperes * 5);
    link.setFuseSlowBlowLowerThreshold(0, amperes);
    link.setFuseSlowBlowUpperThreshold(0, amperes * 800000u);
    qorcode::FuseParameters p;

    link.getFuseParameters(0, p);

    EXPECT_EQ(p.value1, 75u);
    EXPECT_EQ(p.value2, 15000u);
    EXPECT_EQ(p.value3, 12000000u);
}

TEST_F(ReplyTest, FilterReplyCarriesEBeforeCAndD)
{
    // The state record lists A, B, C, D, E; per the test name the reply orders E before C and D,
    // and the decoder must still put each value in its own field.
    state([](ControllerState& s) { s.filters[17] = {1, 2, -5, INT32_MAX, 9}; });
    qorcode::FilterParameters f;
    // Number 99 and hasC are set beforehand so the test can show that decoding writes only the
    // values.
    f.filterNumber = 99;
    f.hasC = 1;

    link.getFilterParameters(17, f);

    EXPECT_EQ(f.valueA, 1);
    EXPECT_EQ(f.valueB, 2);
    EXPECT_EQ(f.valueC, -5);
    EXPECT_EQ(f.valueD, INT32_MAX);
    EXPECT_EQ(f.valueE, 9);
    EXPECT_EQ(f.filterNumber, 99) << "number and flags stay as the caller set them";
    EXPECT_EQ(f.hasC, 1);
    EXPECT_EQ(f.hasA, 0);
}

TEST_F(ReplyTest, FilterWrittenInStepsReadsBackWhole)
{
    // Two writes to filter 20 with different flags: the second carries only E, and A to C must
    // survive it, since only present values are sent.
    qorcode::FilterParameters levels;
    levels.filterNumber = 20;
    levels.hasA = levels.hasB = levels.hasC = 1;
    levels.valueA = 40;
    levels.valueB = 70;
    levels.valueC = -123456;
    qorcode::FilterParameters enable;
    enable.filterNumber = 20;
    enable.hasE = 1;
    enable.valueE = 1;

    link.setFilterParameters(1, &levels);
    link.setFilterParameters(1, &enable);
    qorcode::FilterParameters back;
    link.getFilterParameters(20, back);

    EXPECT_EQ(back.valueA, 40);
    EXPECT_EQ(back.valueB, 70);
    EXPECT_EQ(back.valueC, -123456);
    EXPECT_EQ(back.valueE, 1);
}

TEST_F(ReplyTest, DatapackSelectionsReadBack)
{
    // 0x01020304 and -2 come back as the first eight info bytes, each little-endian: 04 03 02 01
    // and FE FF FF FF; the remaining four of the 12 bytes are not checked.
    link.setVehicleAndDatapack(0x01020304, -2);
    uint8_t info[12] = {};

    link.getDatapackInformation(info);

    EXPECT_EQ(Bytes(info, info + 8), (Bytes{0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ReplyTest, ProductIdFromBlock31)
{
    state([](ControllerState& s) { s.setProductId(4); });
    EXPECT_EQ(link.getProductId(), 4u);

    // Overwriting the first four bytes of block 31 with 0xFF yields product 0.
    state([](ControllerState& s) {
        for (int i = 0; i < 4; ++i)
            s.memory[31][i] = 0xFF;
    });
    EXPECT_EQ(link.getProductId(), 0u) << "an erased hardware block reads as product 0";
}

TEST_F(ReplyTest, ThreeWireModeReadsBackFromBlock31)
{
    // Channel 2 written with 3, 1 reads back as three-wire while channel 1 does not, and rewriting
    // channel 2 with 2, 0 clears it.
    link.setThreeWireConfiguration(2, 3, 1);

    EXPECT_TRUE(link.isThreeWireChannel(2));
    EXPECT_FALSE(link.isThreeWireChannel(1));

    link.setThreeWireConfiguration(2, 2, 0);
    EXPECT_FALSE(link.isThreeWireChannel(2));
}

TEST_F(ReplyTest, OutputSwitchAndDefaults)
{
    link.disableOutput(3);
    EXPECT_TRUE(controller().state().outputDisabled[3]);

    // restoreDefaults clears the disabled output and counts one restore in the simulated
    // controller.
    link.restoreDefaults();
    EXPECT_FALSE(controller().state().outputDisabled[3]);
    EXPECT_EQ(controller().state().defaultRestores, 1u);
}

TEST_F(ReplyTest, ConfigurationFaultCode)
{
    state([](ControllerState& s) { s.faultCode = 8; });
    EXPECT_EQ(link.checkConfigurationFault(), 8);
}

TEST_F(ReplyTest, StatusWordIsLoggedPaddedToFourDigitsNeverCut)
{
    // The log pads to four hex digits as a minimum: 5 becomes 0x0005, while 0x12345 keeps all five
    // digits.
    state([](ControllerState& s) { s.statusWord = 5; });
    EXPECT_EQ(link.getStatus(), 5u);
    state([](ControllerState& s) { s.statusWord = 0x12345; });
    EXPECT_EQ(link.getStatus(), 0x12345u);

    EXPECT_EQ(log.at(wxLOG_Message), (std::vector<std::string>{"Last Reset Cause: 0x0005", "Last Reset Cause: 0x12345"}));
}

TEST_F(ReplyTest, BootloaderDebugQueriesAreLogged)
{
    Bytes stack;
    // Fifty stack bytes 0 to 49, expected in the log as one line of "0xNN " items with a trailing
    // space.
    for (uint8_t i = 0; i < 50; ++i)
        stack.push_back(i);
    Bytes registers;
    // Six 32-bit register words serialised low byte first, expected in the log each on its own
    // labelled line in this order.
    for (uint32_t word : {0xDEADBEEFu, 2u, 0x1Cu, 0x9D001234u, 0x10u, 0x55555555u})
        for (int i = 0; i < 4; ++i)
            registers.push_back(static_cast<uint8_t>(word >> (8 * i)));
    sim().setHandler('T', kBootStatus,
                     [](const vucansim::Frame&) { return vucansim::Simulator::reply(kBootStatus, {200}); });
    sim().setHandler('T', kFunctionStack,
                     [stack](const vucansim::Frame&) { return vucansim::Simulator::reply(kFunctionStack, stack); });
    sim().setHandler('T', kConfigurationRegisters, [registers](const vucansim::Frame&) {
        return vucansim::Simulator::reply(kConfigurationRegisters, registers);
    });

    EXPECT_EQ(link.getBootloaderStatus(), 200);
    link.getFunctionStack();
    link.getConfigurationRegisters();

    std::string items;
    for (int i = 0; i < 50; ++i) {
        char item[8];
        // Each item is at most 5 characters plus the terminator, so an 8-byte buffer holds it.
        std::snprintf(item, sizeof item, "0x%02X ", i);
        items += item;
    }
    EXPECT_EQ(log.at(wxLOG_Message), (std::vector<std::string>{
                                         "Bootloader status: 200",
                                         "Function Stack:",
                                         items,
                                         "Bad virtual address: 0xDEADBEEF",
                                         "Count :0x00000002",
                                         "Cause: 0x0000001C",
                                         "Exception Program Counter: 0x9D001234",
                                         "Trace source: 0x00000010",
                                     }));
}

// ---- EEPROM error helpers ----

TEST_F(ReplyTest, ErrorReplyCheckers)
{
    // Error replies carry code 0xFF and payload [0x00, error]; 0xFE with no payload is an
    // acknowledgement. Error 4 counts as an error but not an EEPROM one, so it triggers no
    // exchange.
    const uint8_t eeprom[2] = {0x00, 19};
    const uint8_t other[2] = {0x00, 4};
    const qorcode::Response ack(0xFE, nullptr, 0);
    const qorcode::Response error4(0xFF, other, 2);
    const qorcode::Response error19(0xFF, eeprom, 2);

    EXPECT_FALSE(link.checkErrorResponse(ack));
    EXPECT_TRUE(link.checkErrorResponse(error4));
    EXPECT_FALSE(link.checkEepromError(error4));
    EXPECT_TRUE(sim().hostFrames().empty()) << "no exchange without an EEPROM error";

    EXPECT_TRUE(link.checkEepromError(error19));
    EXPECT_TRUE(link.checkErrorResponse(error19));
    // Each of the two checks on error 19 makes its own 0xF8 query, hence two 0xF8 codes.
    EXPECT_EQ(sentCodes(), (Bytes{0xF8, 0xF8}));
}

// ---- interface commands ----

TEST_F(ReplyTest, SerialNumberMatchingInfoBlock0IsFormattedAndCached)
{
    // The text is byte 0 as two hex digits, bytes 00 01 E2 40 as decimal (0x01E240 = 123456), and
    // AB CD in hex; the 0x77 byte does not appear in the text.
    state([](ControllerState& s) { s.setSerial({0x01, 0x77, 0x00, 0x01, 0xE2, 0x40, 0xAB, 0xCD}); });
    wxString text;

    // getSerialNumber also reads info block 0 and caches the serial payload only when the two
    // agree.
    const qorcode::Response reply = link.getSerialNumber(text);

    EXPECT_EQ(text, "01-123456-ABCD");
    EXPECT_EQ(bytesOf(reply.payload), (Bytes{0x01, 0x77, 0x00, 0x01, 0xE2, 0x40, 0xAB, 0xCD}));
    EXPECT_EQ(bytesOf(link.getCachedSerialNo()), bytesOf(reply.payload));
}

TEST_F(ReplyTest, SerialNumberDifferingFromInfoBlock0IsInvalidAndNotCached)
{
    wxString text;
    link.getSerialNumber(text);
    const Bytes cached = bytesOf(link.getCachedSerialNo());
    // Flipping one bit of info block 0 makes it disagree with the serial reply: the call fails
    // with kind 1 and the serial cached by the first call stays.
    state([](ControllerState& s) { s.infoBlocks[0][8] ^= 0x01; });

    EXPECT_EQ(linkFailure([&] { link.getSerialNumber(text); }).getCode(), 1);
    EXPECT_EQ(bytesOf(link.getCachedSerialNo()), cached);
}

TEST_F(ReplyTest, InterfaceVoltageAndSmallQueries)
{
    state([](ControllerState& s) {
        s.adcMv[0] = 13800;
        s.statusByte = 0x5A;
        s.blinkCode = 5;
        s.diagBusValue = 0xBEEF;
    });
    uint8_t status = 0;

    EXPECT_EQ(link.readVoltage(0), 13800u);
    // Only input 0 is read; input 1 returns 0xFFFFFFFF without sending a frame.
    EXPECT_EQ(link.readVoltage(1), 0xFFFFFFFFu);
    link.getStatusByte(&status);
    EXPECT_EQ(status, 0x5A);
    EXPECT_EQ(link.getBlinkCodeStatus(), 5);
    EXPECT_EQ(link.diagBusCommand3C(), 0xBEEF);
}

TEST_F(ReplyTest, BlinkCodeWithAnotherCodeFailsWithItsText)
{
    // A reply under code 0x40 gives kind -1 and the bare failure text, not the kind 1 with a
    // logged reply seen in OperationChecks.
    controller().inject(vucansim::CommandInjection::wrongCode(kBlinkCodeStatus, 0x40));
    const qorcode::CLinkException e = linkFailure([&] { link.getBlinkCodeStatus(); });
    EXPECT_EQ(e.getCode(), -1);
    EXPECT_STREQ(e.what(), "Failed to get blink code status");
}

TEST_F(ReplyTest, MemoryBlocksAcrossBlockBoundaries)
{
    // Blocks hold 32 bytes and byte i of block b holds b * 32 + i, so each byte's value equals its
    // offset from the start of block 0.
    state([](ControllerState& s) {
        for (unsigned b = 0; b < 2; ++b)
            for (unsigned i = 0; i < 32; ++i)
                s.memory[b][i] = static_cast<uint8_t>(b * 32 + i);
    });
    zelutil::CBuffer out;

    // 40 bytes from block 0 take all 32 of block 0 and 8 of block 1, hence two read frames.
    link.readMemoryBlocks(out, 40, 0);

    ASSERT_EQ(out.getLength(), 40u);
    EXPECT_EQ(out.getData()[39], 39);
    EXPECT_EQ(sentFrames().size(), 2u);
}

TEST_F(ReplyTest, ReadingPastBlock31Throws)
{
    zelutil::CBuffer out;
    // 64 bytes from block 31 would need a block 32: one block is read, then the call throws.
    const auto e = testsupport::failure<zelutil::IOException>([&] { link.readMemoryBlocks(out, 64, 31); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Could not read all data from interface");
    EXPECT_EQ(sentFrames().size(), 1u);
}

TEST_F(ReplyTest, WritingPastBlock31WritesWhatFitsThenThrows)
{
    // 80 bytes from block 31: the first 32 fill it, and the 48 left have no block to go to.
    Bytes data(80);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0x80 + i);
    zelutil::CBuffer buffer;
    buffer.append(data.data(), data.size());

    try {
        link.writeMemoryBlocks(buffer, 31);
        FAIL() << "data past block 31 vanished without a word";
    } catch (const zelutil::IOException& e) {
        EXPECT_STREQ(e.what(), "Could not write all data to interface");
    }
    EXPECT_EQ(sentFrames().size(), 1u);
    const auto block = controller().state().memory[31];
    EXPECT_EQ(Bytes(block.begin(), block.end()), Bytes(data.begin(), data.begin() + 32));
}

TEST_F(ReplyTest, WritingUpToBlock31WritesEveryByte)
{
    // 40 bytes from block 30: 32 fill block 30 and the last 8 land at the front of block 31,
    // leaving byte 8 onwards at zero.
    Bytes data(40, 0x11);
    zelutil::CBuffer buffer;
    buffer.append(data.data(), data.size());

    link.writeMemoryBlocks(buffer, 30);

    EXPECT_EQ(sentFrames().size(), 2u);
    EXPECT_EQ(controller().state().memory[31][7], 0x11);
    EXPECT_EQ(controller().state().memory[31][8], 0x00) << "a short last chunk fills the block's front";
}

TEST_F(ReplyTest, MemoryBlockWriteRejectedIsKind0)
{
    // An error reply 5 to the block write gives kind 0 with only the plain link-error text, no
    // operation text appended.
    controller().inject(vucansim::CommandInjection::errorReply(kWriteMemoryBlock, 5));
    zelutil::CBuffer buffer(4);
    buffer.zero();
    const qorcode::CLinkException e = linkFailure([&] { link.writeMemoryBlocks(buffer, 2); });
    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.what(), "Link error received from interface");
}

} // namespace
} // namespace cmdtest
