// Every command family's request frame, byte for byte: [type][length][code][payload][XOR].
#include "tests/commands/CommandTestSupport.h"
#include "tests/support/CaseName.h"

namespace cmdtest {
namespace {

using qorcode::vuCANInterface;

// One request-frame case: the call to make and the exact frames it must write. Most calls write
// one frame; getSerialNumber writes two, its own request 0x04 and then an info block 0 read 0x09.
struct FrameCase {
    const char* name;
    std::function<void(vuCANInterface&)> call;
    std::vector<Bytes> frames; ///< every frame the call writes, in order
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

// Zero padding for the 32-byte memory block payloads.
Bytes zeros(size_t n)
{
    return Bytes(n, 0);
}

// head is taken by value, so the caller's bytes stay untouched and the joined copy is returned.
Bytes concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A filter record with only its number set; its has flags start at zero, as the 0x00 flag byte of
// the NoFlags case shows.
qorcode::FilterParameters filter(uint8_t number)
{
    qorcode::FilterParameters f;
    f.filterNumber = number;
    return f;
}

// Each frame is [type][length][code][payload][checksum]: type 'S' (0x53) or 'T' (0x54), length
// counting every byte of the frame including itself and the checksum, and the checksum the XOR of
// all bytes before it. For getVersions, 0x53 ^ 0x04 ^ 0x14 = 0x43; setVehicleAndDatapack has 8
// payload bytes, so its length is 3 + 8 + 1 = 12 = 0x0C. Multi-byte values go out little-endian:
// 0x01020304 becomes 04 03 02 01 and -1 becomes FF FF FF FF.
const FrameCase kCases[] = {
    // controller: versions, datapack, ADC, temperature
    {"getVersions", [](vuCANInterface& l) { qorcode::DeviceVersions v; l.getVersions(v); }, {{0x53, 0x04, 0x14, 0x43}}},
    {"getDatapackInformation", [](vuCANInterface& l) { uint8_t d[12]; l.getDatapackInformation(d); },
     {{0x53, 0x04, 0x4F, 0x18}}},
    {"setVehicleAndDatapack", [](vuCANInterface& l) { l.setVehicleAndDatapack(0x01020304, -1); },
     {{0x53, 0x0C, 0x4E, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x15}}},
    {"getADCInputValue", [](vuCANInterface& l) { l.getADCInputValue(4); }, {{0x53, 0x05, 0x12, 0x04, 0x40}}},
    {"getTemperature", [](vuCANInterface& l) { int16_t t; l.getTemperature(t); }, {{0x53, 0x04, 0x1E, 0x49}}},
    // fuses
    {"resetFuses", [](vuCANInterface& l) { l.resetFuses(2); }, {{0x53, 0x05, 0xA0, 0x02, 0xF4}}},
    {"setFuseMaxCurrent", [](vuCANInterface& l) { l.setFuseMaxCurrent(0, 125); },
     {{0x53, 0x06, 0xA1, 0x00, 0x7D, 0x89}}},
    {"setFuseSlowBlowLowerThreshold", [](vuCANInterface& l) { l.setFuseSlowBlowLowerThreshold(0, 25); },
     {{0x53, 0x06, 0xA2, 0x00, 0x19, 0xEE}}},
    {"setFuseSlowBlowUpperThreshold", [](vuCANInterface& l) { l.setFuseSlowBlowUpperThreshold(1, 20 * 800000); },
     {{0x53, 0x09, 0xA3, 0x01, 0x00, 0x24, 0xF4, 0x00, 0x28}}},
    {"getFuseAverageCurrent", [](vuCANInterface& l) { uint32_t v; l.getFuseAverageCurrent(1, v); },
     {{0x53, 0x05, 0xA4, 0x01, 0xF3}}},
    {"getFuseState", [](vuCANInterface& l) { uint8_t v; l.getFuseState(3, v); }, {{0x53, 0x05, 0xA5, 0x03, 0xF0}}},
    {"getFuseMaxCurrent", [](vuCANInterface& l) { uint32_t v; l.getFuseMaxCurrent(2, v); },
     {{0x53, 0x05, 0xA6, 0x02, 0xF2}}},
    {"getFuseSlowBlowMaxAccumulatedSendsNoChannel",
     [](vuCANInterface& l) { uint32_t v; l.getFuseSlowBlowMaxAccumulated(2, v); }, {{0x53, 0x04, 0xA7, 0xF0}}},
    {"getFuseParameters", [](vuCANInterface& l) { qorcode::FuseParameters p; l.getFuseParameters(3, p); },
     {{0x53, 0x05, 0xA8, 0x03, 0xFD}}},
    // filters: only present values go out, C and D little-endian and signed
    {"setFilterParametersTwoRecords",
     [](vuCANInterface& l) {
         // Count 2, then per record its number, a flag byte and the present values in A-to-E
         // order: record 5 has flags 0x05 (A = 0x01, C = 0x04), A as one byte and C = -2 as FE FF
         // FF FF; record 9 has flag 0x10 for E and E = 03. Length 0x0F = 3 header bytes + count +
         // 7 + 3 + checksum.
         qorcode::FilterParameters r[2] = {filter(5), filter(9)};
         r[0].hasA = 1;
         r[0].valueA = 1;
         r[0].hasC = 1;
         r[0].valueC = -2;
         r[1].hasE = 7; // any non-zero flag counts
         r[1].valueE = 3;
         l.setFilterParameters(2, r);
     },
     {{0x53, 0x0F, 0x4C, 0x02, 0x05, 0x05, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x09, 0x10, 0x03, 0x08}}},
    {"setFilterParametersEveryValue",
     [](vuCANInterface& l) {
         // Every flag set gives flag byte 0x1F; A, B and E take one byte each, C and D four each,
         // so 0x12345678 goes out as 78 56 34 12 and INT32_MIN as 00 00 00 80.
         qorcode::FilterParameters r = filter(42);
         r.hasA = r.hasB = r.hasC = r.hasD = r.hasE = 1;
         r.valueA = 1;
         r.valueB = 2;
         r.valueC = 0x12345678;
         r.valueD = INT32_MIN;
         r.valueE = 3;
         l.setFilterParameters(1, &r);
     },
     {{0x53, 0x12, 0x4C, 0x01, 0x2A, 0x1F, 0x01, 0x02, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80, 0x03, 0xB1}}},
    {"setFilterParametersNoRecords", [](vuCANInterface& l) { l.setFilterParameters(0, nullptr); },
     {{0x53, 0x05, 0x4C, 0x00, 0x1A}}},
    {"setFilterParametersNoFlags",
     [](vuCANInterface& l) {
         // With no flags the record still carries its number, 07, followed by flag byte 0x00 and
         // no values.
         qorcode::FilterParameters r = filter(7);
         r.valueA = 9; // not present, not sent
         l.setFilterParameters(1, &r);
     },
     {{0x53, 0x07, 0x4C, 0x01, 0x07, 0x00, 0x1E}}},
    {"getFilterParameters", [](vuCANInterface& l) { auto f = filter(17); l.getFilterParameters(17, f); },
     {{0x53, 0x05, 0x4B, 0x11, 0x0C}}},
    {"resetFilters", [](vuCANInterface& l) { l.resetFilters(); }, {{0x53, 0x04, 0x49, 0x1E}}},
    // outputs, defaults, faults, wiring
    {"disableOutput0", [](vuCANInterface& l) { l.disableOutput(0); }, {{0x53, 0x06, 0x13, 0x03, 0x00, 0x45}}},
    {"disableOutput3", [](vuCANInterface& l) { l.disableOutput(3); }, {{0x53, 0x06, 0x13, 0x06, 0x00, 0x40}}},
    {"restoreDefaults", [](vuCANInterface& l) { l.restoreDefaults(); }, {{0x53, 0x04, 0x4D, 0x1A}}},
    {"checkConfigurationFault", [](vuCANInterface& l) { l.checkConfigurationFault(); }, {{0x53, 0x04, 0x92, 0xC5}}},
    {"getUntriggeredFilters", [](vuCANInterface& l) { uint8_t n, list[64]; l.getUntriggeredFilters(n, list); },
     {{0x53, 0x04, 0x91, 0xC6}}},
    {"setThreeWireConfiguration", [](vuCANInterface& l) { l.setThreeWireConfiguration(1, 3, 7); },
     {{0x53, 0x07, 0xAD, 0x01, 0x03, 0x07, 0xFC}}},
    // status, debug, EEPROM error: the debug queries are bootloader frames
    {"getLastEepromError", [](vuCANInterface& l) { l.getLastEepromError(); }, {{0x53, 0x04, 0xF8, 0xAF}}},
    {"getStatus", [](vuCANInterface& l) { l.getStatus(); }, {{0x53, 0x04, 0x0C, 0x5B}}},
    {"getBootloaderStatus", [](vuCANInterface& l) { l.getBootloaderStatus(); }, {{0x54, 0x04, 0x09, 0x59}}},
    {"getFunctionStack", [](vuCANInterface& l) { l.getFunctionStack(); }, {{0x54, 0x04, 0x0A, 0x5A}}},
    {"getConfigurationRegisters", [](vuCANInterface& l) { l.getConfigurationRegisters(); },
     {{0x54, 0x04, 0x0B, 0x5B}}},
    {"resetDevice", [](vuCANInterface& l) { l.resetDevice(); }, {{0x53, 0x04, 0x01, 0x56}}},
    // hardware definition: one block read of block 31
    {"getProductId", [](vuCANInterface& l) { l.getProductId(); }, {{0x53, 0x05, 0x1A, 0x1F, 0x53}}},
    {"isThreeWireChannel", [](vuCANInterface& l) { l.isThreeWireChannel(2); }, {{0x53, 0x05, 0x1A, 0x1F, 0x53}}},
    // interface command set
    {"readVoltage", [](vuCANInterface& l) { l.readVoltage(0); }, {{0x53, 0x05, 0x12, 0x00, 0x44}}},
    {"readVoltageOtherInputSendsNothing", [](vuCANInterface& l) { l.readVoltage(1); }, {}},
    {"getSerialNumberThenInfoBlock0", [](vuCANInterface& l) { wxString s; l.getSerialNumber(s); },
     {{0x53, 0x04, 0x04, 0x53}, {0x53, 0x05, 0x09, 0x00, 0x5F}}},
    {"getStatusByte", [](vuCANInterface& l) { uint8_t b; l.getStatusByte(&b); }, {{0x53, 0x04, 0x03, 0x54}}},
    {"startBootloader", [](vuCANInterface& l) { l.startBootloader(); }, {{0x53, 0x04, 0x06, 0x51}}},
    {"bootloaderReset", [](vuCANInterface& l) { l.bootloaderReset(); }, {{0x54, 0x04, 0x01, 0x51}}},
    {"resetInterface", [](vuCANInterface& l) { l.resetInterface(); }, {{0x53, 0x04, 0x01, 0x56}}},
    {"getBootloaderVersion", [](vuCANInterface& l) { uint8_t v[3]; l.getBootloaderVersion(v); },
     {{0x54, 0x04, 0x02, 0x52}}},
    {"getBootloaderState", [](vuCANInterface& l) { l.getBootloaderState(); }, {{0x54, 0x04, 0x09, 0x59}}},
    {"bootloaderTransfer", [](vuCANInterface& l) { zelutil::CBuffer r; l.bootloaderTransfer("AB", "CD", r); },
     {{0x54, 0x08, 0x08, 0x41, 0x42, 0x43, 0x44, 0x50}}},
    {"readMemoryBlock", [](vuCANInterface& l) { uint8_t b[32]; l.readMemoryBlock(b, 31); },
     {{0x53, 0x05, 0x1A, 0x1F, 0x53}}},
    {"writeDeviceMemory", [](vuCANInterface& l) { const uint8_t b[32] = {}; l.writeDeviceMemory(5, b); },
     {concat({0x53, 0x25, 0x08, 0x05}, concat(zeros(32), {0x7B}))}},
    {"writeMemoryBlocksShortChunkFillsTheFront",
     [](vuCANInterface& l) {
         // Three data bytes for block 31 (0x1F) still fill a whole 32-byte payload, 01 02 03 then
         // 29 zeros, so the length is 3 + 1 + 32 + 1 = 37 = 0x25.
         const uint8_t data[3] = {1, 2, 3};
         zelutil::CBuffer b;
         b.append(data, 3);
         l.writeMemoryBlocks(b, 31);
     },
     {concat({0x53, 0x25, 0x1B, 0x1F, 0x01, 0x02, 0x03}, concat(zeros(29), {0x72}))}},
    {"readEncryptedValues", [](vuCANInterface& l) { int32_t a, b; l.readEncryptedValues(&a, &b); },
     {{0x53, 0x04, 0x18, 0x4F}}},
    // diagnostic bus, K-line, self test
    {"diagBusCommand31",
     [](vuCANInterface& l) { const uint8_t d[2] = {0xAA, 0xBB}; l.diagBusCommand31(d, 2, 1, 2, 3, 4); },
     {{0x53, 0x10, 0x31, 0x01, 0x03, 0x04, 0x02, 0xA0, 0x28, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xEF}}},
    {"diagBusCommand32", [](vuCANInterface& l) { wxString t; l.diagBusCommand32(t, 7); },
     {{0x53, 0x0B, 0x32, 0x01, 0x07, 0xFF, 0xB8, 0x03, 0xB8, 0x03, 0x93}}},
    {"diagBusCommand33", [](vuCANInterface& l) { l.diagBusCommand33(0xA1B2, 1, 2, 3); },
     {{0x53, 0x0E, 0x33, 0x01, 0xB2, 0xA1, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x7C}}},
    {"diagBusCommand35", [](vuCANInterface& l) { const uint8_t d = 0xCC; l.diagBusCommand35(&d, 1); },
     {{0x53, 0x07, 0x35, 0x00, 0x00, 0xCC, 0xAD}}},
    {"sendDiagBusData", [](vuCANInterface& l) { const uint8_t d[2] = {1, 2}; l.sendDiagBusData(d, 2); },
     {{0x53, 0x08, 0x35, 0x00, 0x00, 0x01, 0x02, 0x6D}}},
    {"diagBusCommand36", [](vuCANInterface& l) { l.diagBusCommand36(); }, {{0x53, 0x05, 0x36, 0x01, 0x61}}},
    {"diagBusCommand3A", [](vuCANInterface& l) { l.diagBusCommand3A(false); }, {{0x53, 0x04, 0x3A, 0x6D}}},
    {"diagBusCommand3AFlagSends3D", [](vuCANInterface& l) { l.diagBusCommand3A(true); }, {{0x53, 0x04, 0x3D, 0x6A}}},
    {"diagBusCommand3B", [](vuCANInterface& l) { l.diagBusCommand3B(); }, {{0x53, 0x04, 0x3B, 0x6C}}},
    {"diagBusCommand3C", [](vuCANInterface& l) { l.diagBusCommand3C(); }, {{0x53, 0x04, 0x3C, 0x6B}}},
    {"diagBusCommand3E", [](vuCANInterface& l) { l.diagBusCommand3E(9, 10); }, {{0x53, 0x06, 0x3E, 0x09, 0x0A, 0x68}}},
    {"getBlinkCodeStatus", [](vuCANInterface& l) { l.getBlinkCodeStatus(); }, {{0x53, 0x04, 0x3F, 0x68}}},
    {"diagnoseKLine", [](vuCANInterface& l) { l.diagnoseKLine(); }, {{0x53, 0x04, 0x30, 0x67}}},
    {"selfTest", [](vuCANInterface& l) { l.selfTest(); }, {{0x53, 0x05, 0x90, 0x02, 0xC4}}},
};

// Parameterised over kCases; CommandTest supplies the link and the frames it wrote.
class RequestFrameTest : public CommandTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(RequestFrameTest, WritesExactlyTheseFrames)
{
    try {
        GetParam().call(link);
    } catch (const zelutil::Throwable&) {
        // Only the request bytes count here; bootloader frames, for one, go unanswered in application mode.
    }
    // Whole frame lists are compared, so an extra or missing frame fails as well as a wrong byte,
    // and readVoltage(1) must write nothing. Output numbers go out shifted by three:
    // disableOutput(0) carries 03 00 and disableOutput(3) carries 06 00.
    EXPECT_EQ(sentFrames(), GetParam().frames);
}

// Each case becomes one test, named by CaseName.
INSTANTIATE_TEST_SUITE_P(CommandFamilies, RequestFrameTest, ::testing::ValuesIn(kCases),
                         testsupport::CaseName());

} // namespace
} // namespace cmdtest
