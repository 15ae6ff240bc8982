// Write-out of the standard configuration to the simulated controller, checked command by command against
// frames worked out by hand.
#include "app/config/DeviceConfiguration.h"
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "tests/config/ConfigTestSupport.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

using DevConfig::DeviceConfiguration;
using namespace configtest;

namespace {

using Sequence = std::vector<std::pair<uint8_t, Bytes>>;

using qorcode::cmd::kSetFilters;
using qorcode::cmd::kGetFilter;
using qorcode::cmd::kResetFilters;
using qorcode::cmd::kResetFuses;
using qorcode::cmd::kThreeWire;

// Builds a 32-bit value from four bytes, lowest first. For example, le(55, 55, 0, 0) is 0x3737,
// the d that tail level 55 leaves in filter 33. b3 is widened first so that a top byte of 128 or
// more is not shifted into the sign bit of int.
uint32_t le(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return b0 | b1 << 8 | b2 << 16 | static_cast<uint32_t>(b3) << 24;
}

// The output-assignment table for an assignment, transcribed by hand: seven commands.
Sequence assignmentTable(int n, bool newScale)
{
    // Each array gives, for assignments 0 to 3, the e value written to one group of filters in the
    // commands below.
    const uint8_t all[4] = {15, 15, 15, 15};
    const uint8_t notAcc[4] = {7, 13, 7, 7};
    const uint8_t acc[4] = {8, 2, 8, 8};
    const uint8_t lights[4] = {3, 12, 2, 1};
    const uint8_t first[4] = {1, 4, 2, 1};
    const uint8_t second[4] = {2, 8, 2, 1};
    const uint8_t brake[4] = {4, 0, 4, 4};
    const uint8_t horn[4] = {0, 1, 1, 2};
    const uint8_t lightsBrake[4] = {7, 12, 6, 5};
    // Filters 13 and 14 get a=4 only for assignments 0 and 1, the same cases in which
    // OffWithTurnSignalDimmingRecords sees 4 there.
    const int a1314 = n <= 1 ? 4 : 0;
    // Filters 43 and 44 get a=0 for assignment 0, otherwise 1 and 2 on new-scale hardware and 22
    // and 23 on the other. The load tests accept both 2 and 23 on filter 44.
    const int a43 = n == 0 ? 0 : (newScale ? 1 : 22);
    const int a44 = n == 0 ? 0 : (newScale ? 2 : 23);
    const uint8_t L = lights[n];

    Sequence out;
    // The first three commands cover filters 0 to 23, eight records each.
    out.push_back({kSetFilters, records({recE(0, all[n]), recE(1, notAcc[n]), recE(2, notAcc[n]), recE(3, acc[n]),
                                         recE(4, acc[n]), recE(5, acc[n]), recE(6, L), recE(7, L)})});
    out.push_back({kSetFilters, records({recE(8, L), recE(9, L), recE(10, L), recE(11, first[n]), recE(12, second[n]),
                                         recAE(13, a1314, first[n]), recAE(14, a1314, second[n]), recE(15, L)})});
    // Filter 16 gets an a value only off the new scale: 0 for assignments 0 and 1, and 3 for the
    // others.
    out.push_back({kSetFilters, records({newScale ? recE(16, L) : recAE(16, n <= 1 ? 0 : 3, L), recE(17, L),
                                         recE(18, L), recE(19, L), recE(20, L), recE(21, L), recE(22, L),
                                         recE(23, L)})});
    out.push_back({kSetFilters, records({recE(33, brake[n]), recE(34, brake[n]), recE(35, brake[n]),
                                         recE(36, brake[n]), recE(37, brake[n]), recE(38, brake[n]),
                                         recE(39, brake[n]), recE(40, brake[n])})});
    out.push_back({kSetFilters, records({recE(41, brake[n]), recE(42, brake[n]), recAE(43, a43, horn[n]),
                                         recAE(44, a44, horn[n])})});
    // The last two commands differ by scale: new-scale hardware writes 45, 46 and 53 to 56, the
    // other writes 47, 48 and 50 to 52.
    if (newScale) {
        out.push_back({kSetFilters, records({recE(45, L), recE(46, L)})});
        out.push_back({kSetFilters, records({recE(53, lightsBrake[n]), recE(54, brake[n]), recE(55, L), recE(56, L)})});
    } else {
        out.push_back({kSetFilters, records({recE(47, L), recE(48, L)})});
        out.push_back({kSetFilters, records({recE(50, lightsBrake[n]), recE(51, brake[n]), recE(52, L)})});
    }
    return out;
}

// Builds the expected tail of a write: one fuse reset for each channel 0 to 3 when fuses is set,
// then an empty filter reset when filters is set.
Sequence fuseResetsAndFilterReset(bool fuses, bool filters)
{
    Sequence out;
    if (fuses) {
        for (uint8_t ch = 0; ch < 4; ++ch)
            out.push_back({kResetFuses, {ch}});
    }
    if (filters)
        out.push_back({kResetFilters, {}});
    return out;
}

// Appends b after a; a is taken by value, so neither operand changes.
Sequence operator+(Sequence a, const Sequence& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DeviceConfigurationWrite : public SimulatedController {
protected:
    /// A configuration of the product with its hardware definition read, and the records cleared.
    std::unique_ptr<DeviceConfiguration> configFor(uint32_t productId)
    {
        // The hardware definition is read so the scale is known, and the records are cleared
        // afterwards so sequence() and sent() hold only the traffic of the call under test.
        useProduct(productId);
        auto config = std::make_unique<DeviceConfiguration>(&link);
        config->ReadHardwareDefinition();
        sim().clearRecords();
        return config;
    }
};

TEST_F(DeviceConfigurationWrite, NothingDirtySendsNothing)
{
    auto config = configFor(0);
    config->ApplyChanges();
    EXPECT_TRUE(sent().empty());
}

TEST_F(DeviceConfigurationWrite, LowBeamNightSendsOneRecord)
{
    auto config = configFor(0);
    config->SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 30);
    config->ApplyChanges();
    // The day level is applied and the records cleared, so the expectation below holds only the
    // night change.
    sim().clearRecords();

    config->SetBrightness(0, BRIGHTNESS_LOW_BEAM_NIGHT, 60);
    config->ApplyChanges();
    // Day and night share filter 9's d, so the night change resends day level 30 beside 60. The
    // first byte is the record count, here one.
    EXPECT_EQ(sequence(), (Sequence{{kSetFilters, {0x01, 9, 0x08, 30, 60, 0, 0}}}));
    EXPECT_EQ(config->FirstDirtyFlag(), -1);
}

TEST_F(DeviceConfigurationWrite, BrakeLevelSendsLevelAndFlashRecords)
{
    auto config = configFor(0);
    config->SetBrightness(0, BRIGHTNESS_BRAKE, 80);
    config->ApplyChanges();
    // Brake raises flags 9 and 10. Flag 9 writes filter 35 with 80 in both low bytes, and flag 10
    // rewrites filters 38 to 40, whose last byte carries the brake level.
    EXPECT_EQ(sequence(), (Sequence{
                              {kSetFilters, {0x01, 35, 0x08, 80, 80, 0, 0}},
                              {kSetFilters, {0x03, 38, 0x08, 8, 5, 1, 80, 39, 0x08, 8, 5, 1, 80, 40, 0x08, 8, 5, 1, 80}},
                          }));
}

TEST_F(DeviceConfigurationWrite, SpareLevelResendsBrakeFlashRecordsOnly)
{
    auto config = configFor(0);
    config->SetBrightness(0, BRIGHTNESS_BRAKE, 50);
    config->ApplyChanges();
    sim().clearRecords();
    config->SetBrightness(0, BRIGHTNESS_SPARE, 99);
    config->ApplyChanges();
    // Spare raises only flag 10, so only the filter 38 to 40 records go out, and they carry the
    // brake level 50, not 99.
    EXPECT_EQ(sequence(), (Sequence{
                              {kSetFilters, {0x03, 38, 0x08, 8, 5, 1, 50, 39, 0x08, 8, 5, 1, 50, 40, 0x08, 8, 5, 1, 50}},
                          }));
}

TEST_F(DeviceConfigurationWrite, AccessoryOffSendsAllThreeRecords)
{
    auto config = configFor(0);
    config->SetAccessoryTimeout(20);
    config->SetAccessoryEnabled(false);
    config->ApplyChanges();
    // Timeout 20 is stored as 20000 (0x4E20), sent low byte first. Because the accessory is off,
    // the first command writes 0 into filter 3's a and filter 5's d.
    EXPECT_EQ(sequence(), (Sequence{
                              {kSetFilters, {0x03, 3, 0x01, 0, 4, 0x02, 4, 5, 0x08, 0, 0, 0, 0}},
                              // the time-out step still writes the time-out while the accessory is off
                              {kSetFilters, {0x01, 5, 0x08, 0x20, 0x4E, 0, 0}},
                          }));
}

TEST_F(DeviceConfigurationWrite, SpeedThresholdPerScale)
{
    // Product 0 writes 15 as 1500 (0x05DC), product 3 as 225 (0xE1), and product 9 writes 0. Each
    // speed write is followed by a read of filter 32 and a write of filter 38's c, whose bytes
    // differ when the threshold is 0.
    const struct {
        uint32_t product;
        int kmh;
        Bytes speed;
        Bytes filter38;
    } cases[] = {
        {0, 15, {0x01, 32, 0x04, 0xDC, 0x05, 0, 0}, {0x01, 38, 0x04, 0x20, 0x23, 0xFF, 0xFF}},
        {3, 15, {0x01, 32, 0x04, 0xE1, 0x00, 0, 0}, {0x01, 38, 0x04, 0x20, 0x23, 0xFF, 0xFF}},
        {9, 0, {0x01, 32, 0x04, 0, 0, 0, 0}, {0x01, 38, 0x04, 0x23, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& test : cases) {
        auto config = configFor(test.product);
        config->SetBrakeFlashSpeedThreshold(test.kmh);
        config->ApplyChanges();
        EXPECT_EQ(sequence(), (Sequence{{kSetFilters, test.speed}, {kGetFilter, {32}}, {kSetFilters, test.filter38}}))
            << "product " << test.product;
    }
}

TEST_F(DeviceConfigurationWrite, DecelerationPerScale)
{
    // The low half holds the raw deceleration and the upper half 0x0064. On product 0, -21 is
    // 0xFDE7 (-537); on product 3 it is 0xFFB0 (-80). -20 gives -512 and -76, and -19 on product 2
    // gives -486: the same pairs the load tests decode.
    const struct {
        uint32_t product;
        int value;
        uint32_t c;
    } cases[] = {
        {0, -21, 0x0064FDE7}, {3, -21, 0x0064FFB0}, {0, -20, 0x0064FE00}, {6, -20, 0x0064FFB4}, {2, -19, 0x0064FE1A},
    };
    for (const auto& test : cases) {
        auto config = configFor(test.product);
        config->SetDecelerationThreshold(test.value);
        config->ApplyChanges();
        EXPECT_EQ(sequence(), (Sequence{{kSetFilters, records({recC(30, test.c)})}})) << test.value;
    }
}

TEST_F(DeviceConfigurationWrite, BrakeModeRecords)
{
    const Bytes modeRecords37 = {37, 0x07, 20, 19, 0x1F, 0xFF, 0xFF, 0xFF};
    // Every mode writes filters 36 to 40 in one five-record command, with a=0 on records the mode
    // does not use. Emergency stop sets filter 36's a to 7 and fills filter 37. Products 0 and 3
    // then give both 39 and 40 a=15, while products 2 and 10 set only 40. Filter 38 takes 15/8 for
    // California and 15/6 for braking, matching the load decoding.
    const struct {
        uint32_t product;
        BrakeFlashingMode mode;
        Bytes payload;
    } cases[] = {
        {0, BRAKE_FLASH_NONE, {0x05, 36, 0x01, 0, 37, 0x01, 0, 38, 0x01, 0, 39, 0x01, 0, 40, 0x01, 0}},
        {0, BRAKE_FLASH_ON_BRAKING,
         {0x05, 36, 0x01, 0, 37, 0x07, 20, 7, 0x20, 0xFF, 0xFF, 0xFF, 38, 0x03, 15, 6, 39, 0x01, 0, 40, 0x01, 0}},
        {0, BRAKE_FLASH_CALIFORNIA, {0x05, 36, 0x01, 0, 37, 0x01, 0, 38, 0x03, 15, 8, 39, 0x01, 0, 40, 0x01, 0}},
        {0, BRAKE_FLASH_EMERGENCY_STOP,
         {0x05, 36, 0x01, 7, 37, 0x07, 20, 19, 0x1F, 0xFF, 0xFF, 0xFF, 38, 0x01, 0, 39, 0x01, 15, 40, 0x01, 15}},
        {2, BRAKE_FLASH_EMERGENCY_STOP,
         {0x05, 36, 0x01, 7, 37, 0x07, 20, 19, 0x1F, 0xFF, 0xFF, 0xFF, 38, 0x01, 0, 39, 0x01, 0, 40, 0x01, 15}},
        {10, BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP,
         {0x05, 36, 0x01, 7, 37, 0x07, 20, 19, 0x1F, 0xFF, 0xFF, 0xFF, 38, 0x03, 15, 8, 39, 0x01, 0, 40, 0x01, 15}},
        {3, BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP,
         {0x05, 36, 0x01, 7, 37, 0x07, 20, 19, 0x1F, 0xFF, 0xFF, 0xFF, 38, 0x03, 15, 8, 39, 0x01, 15, 40, 0x01, 15}},
    };
    for (const auto& test : cases) {
        auto config = configFor(test.product);
        config->SetBrakeFlashingMode(test.mode);
        config->ApplyChanges();
        EXPECT_EQ(sequence(), (Sequence{{kSetFilters, test.payload}}))
            << "product " << test.product << " mode " << test.mode;
    }
}

TEST_F(DeviceConfigurationWrite, AssignmentTableForEveryAssignmentAndScale)
{
    // Both scales and all four assignments are covered. Only the table and one filter reset
    // follow, with no fuse resets, and the controller counts exactly one filter reset.
    for (uint32_t product : {0u, 3u}) {
        const bool newScale = product == 0;
        for (int n = 0; n < 4; ++n) {
            auto config = configFor(product);
            config->SetOutputAssignment(static_cast<OutputAssignment>(n));
            config->ApplyChanges();
            EXPECT_EQ(sequence(), assignmentTable(n, newScale) + fuseResetsAndFilterReset(false, true))
                << "product " << product << " assignment " << n;
            EXPECT_EQ(controller().state().filterResets, 1u);
        }
    }
}

TEST_F(DeviceConfigurationWrite, DisableFilter26SendsOneRecordWithA)
{
    auto config = configFor(0);
    // DisableFilter26 writes at once, without ApplyChanges: one record setting filter 26's a to 0.
    config->DisableFilter26();
    EXPECT_EQ(sequence(), (Sequence{{kSetFilters, {0x01, 26, 0x01, 0}}}));
}

TEST_F(DeviceConfigurationWrite, FullRestoreOfProductZero)
{
    // RestoreToDevice writes every step whether or not its flag is raised, in the order below,
    // followed by the assignment table, fuse resets for channels 0 to 3 and a filter reset. No
    // flag is left raised afterwards.
    auto config = configFor(0);
    config->SetOffWithTurnSignal(0, true);
    config->SetStrobeWithHorn(0, true);
    config->SetInverseHazardFlashing(0, true);
    config->SetAccessoryEnabled(true);
    config->SetAccessoryTimeout(10);
    config->SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 70);
    config->SetBrightness(0, BRIGHTNESS_LOW_BEAM_NIGHT, 30);
    config->SetBrightness(0, BRIGHTNESS_HIGH_BEAM_DAY, 90);
    config->SetBrightness(0, BRIGHTNESS_HIGH_BEAM_NIGHT, 50);
    config->SetBrightness(0, BRIGHTNESS_TAIL, 40);
    config->SetBrightness(0, BRIGHTNESS_BRAKE, 80);
    config->SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, 60);
    config->SetBrakeFlashingMode(BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP);

    config->RestoreToDevice();

    // Even untouched settings are written, such as speed 15 as 1500 and deceleration -21 as
    // 0xFDE7. The horn and strobe records carry 1 on this new-scale product, and timeout 10 goes
    // out as 10000 (0x2710).
    const Sequence expected =
        Sequence{
            // three-wire configuration, mode off, assignment 0
            {kSetFilters, {0x05, 11, 0x10, 1, 12, 0x10, 2, 13, 0x09, 4, 0, 0, 0, 1, 14, 0x09, 4, 0, 0, 0, 1, 16, 0x01, 3}},
            {kThreeWire, {0, 2, 1}},
            {kThreeWire, {1, 2, 5}},
            {kSetFilters, {0x04, 11, 0x01, 1, 12, 0x01, 1, 13, 0x01, 4, 14, 0x01, 4}},
            {kSetFilters, {0x01, 17, 0x01, 1}},
            {kSetFilters, {0x01, 19, 0x01, 0}},
            {kSetFilters, {0x02, 20, 0x01, 1, 21, 0x01, 1}},
            {kSetFilters, {0x03, 3, 0x01, 1, 4, 0x02, 3, 5, 0x08, 0x10, 0x27, 0, 0}},
            {kSetFilters, {0x01, 43, 0x01, 0}},
            {kSetFilters, {0x01, 9, 0x08, 70, 30, 0, 0}},
            {kSetFilters, {0x01, 10, 0x08, 90, 50, 0, 0}},
            {kSetFilters, {0x01, 33, 0x08, 40, 40, 0, 0}},
            {kSetFilters, {0x01, 35, 0x08, 80, 80, 0, 0}},
            {kSetFilters, {0x03, 17, 0x08, 32, 0, 0, 60, 19, 0x08, 32, 8, 3, 60, 20, 0x08, 0, 0, 0, 60}},
            {kSetFilters, {0x03, 38, 0x08, 8, 5, 1, 80, 39, 0x08, 8, 5, 1, 80, 40, 0x08, 8, 5, 1, 80}},
            {kSetFilters, {0x01, 5, 0x08, 0x10, 0x27, 0, 0}},
            {kSetFilters, {0x01, 32, 0x04, 0xDC, 0x05, 0, 0}},
            {kGetFilter, {32}},
            {kSetFilters, {0x01, 38, 0x04, 0x20, 0x23, 0xFF, 0xFF}},
            {kSetFilters, {0x01, 30, 0x04, 0xE7, 0xFD, 0x64, 0x00}},
            {kSetFilters,
             {0x05, 36, 0x01, 7, 37, 0x07, 20, 19, 0x1F, 0xFF, 0xFF, 0xFF, 38, 0x03, 15, 8, 39, 0x01, 15, 40, 0x01, 15}},
        } +
        assignmentTable(0, true) + fuseResetsAndFilterReset(true, true);
    EXPECT_EQ(sequence(), expected);
    EXPECT_EQ(config->FirstDirtyFlag(), -1);
}

TEST_F(DeviceConfigurationWrite, FullRestoreOfProductThreeWithThreeWireMode)
{
    auto config = configFor(3);
    config->SetOutputAssignment(ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY);
    config->SetThreeWireMode(0, true);
    config->SetOffWithTurnSignal(0, true);
    config->SetStrobeWithHorn(0, true);
    config->SetStrobeOnFlashToPass(0, true);
    config->SetAccessoryEnabled(false);
    config->SetAccessoryTimeout(30);
    config->SetBrightness(0, BRIGHTNESS_LOW_BEAM_DAY, 100);
    config->SetBrightness(0, BRIGHTNESS_HIGH_BEAM_DAY, 10);
    config->SetBrightness(0, BRIGHTNESS_HIGH_BEAM_NIGHT, 20);
    config->SetBrightness(0, BRIGHTNESS_BRAKE, 100);
    config->SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, 100);
    config->SetBrakeFlashSpeedThreshold(0);
    config->SetDecelerationThreshold(-20);
    config->SetBrakeFlashingMode(BRAKE_FLASH_EMERGENCY_STOP);
    // The records are cleared again so only the restore itself is compared.
    sim().clearRecords();

    config->RestoreToDevice();

    // With three-wire on under assignment 3, only channel 0 moves to wiring 3. These records
    // appear twice: before the options and again after the assignment table, which overwrites
    // them.
    const Sequence threeWireOn = {
        {kSetFilters, {0x05, 11, 0x10, 1, 12, 0x10, 1, 13, 0x09, 0, 0, 0, 0, 0, 14, 0x09, 0, 0, 0, 0, 0, 16, 0x01, 3}},
        {kThreeWire, {0, 3, 1}},
    };
    // On this old-scale product the horn and strobe records carry 22. The accessory being off
    // zeroes the first timeout write, though 30000 still follows. Speed 0 switches filter 38's c,
    // and -20 is 0xFFB4 (-76).
    const Sequence expected =
        threeWireOn +
        Sequence{
            {kSetFilters, {0x04, 11, 0x01, 1, 12, 0x01, 1, 13, 0x01, 0, 14, 0x01, 0}},
            {kSetFilters, {0x01, 17, 0x01, 22}},
            {kSetFilters, {0x01, 19, 0x01, 5}},
            {kSetFilters, {0x02, 20, 0x01, 0, 21, 0x01, 0}},
            {kSetFilters, {0x03, 3, 0x01, 0, 4, 0x02, 4, 5, 0x08, 0, 0, 0, 0}},
            {kSetFilters, {0x01, 43, 0x01, 22}},
            {kSetFilters, {0x01, 9, 0x08, 100, 0, 0, 0}},
            {kSetFilters, {0x01, 10, 0x08, 10, 20, 0, 0}},
            {kSetFilters, {0x01, 33, 0x08, 0, 0, 0, 0}},
            {kSetFilters, {0x01, 35, 0x08, 100, 100, 0, 0}},
            {kSetFilters, {0x03, 17, 0x08, 32, 0, 0, 100, 19, 0x08, 32, 8, 3, 100, 20, 0x08, 0, 0, 0, 100}},
            {kSetFilters, {0x03, 38, 0x08, 8, 5, 1, 100, 39, 0x08, 8, 5, 1, 100, 40, 0x08, 8, 5, 1, 100}},
            {kSetFilters, {0x01, 5, 0x08, 0x30, 0x75, 0, 0}},
            {kSetFilters, {0x01, 32, 0x04, 0, 0, 0, 0}},
            {kGetFilter, {32}},
            {kSetFilters, {0x01, 38, 0x04, 0x23, 0xFF, 0xFF, 0xFF}},
            {kSetFilters, {0x01, 30, 0x04, 0xB4, 0xFF, 0x64, 0x00}},
            {kSetFilters,
             {0x05, 36, 0x01, 7, 37, 0x07, 20, 19, 0x1F, 0xFF, 0xFF, 0xFF, 38, 0x01, 0, 39, 0x01, 15, 40, 0x01, 15}},
        } +
        assignmentTable(3, false) + threeWireOn + fuseResetsAndFilterReset(true, true);
    EXPECT_EQ(sequence(), expected);
    EXPECT_EQ(controller().state().wiring[0].wiring, 3);
}

TEST_F(DeviceConfigurationWrite, AssignmentChangeInThreeWireMode)
{
    auto config = configFor(3);
    config->SetThreeWireMode(0, true);
    config->ApplyChanges();
    sim().clearRecords();

    // Changing the assignment while three-wire is on sends the records switching the old outputs,
    // channels 0 and 1, back to wiring 2 from inside the setter. The call returns true because
    // assignment 1 turns the horn on.
    EXPECT_TRUE(config->SetOutputAssignment(ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS));
    // At once: three-wire off for the outputs of the old assignment.
    EXPECT_EQ(sequence(), (Sequence{
                              {kSetFilters, {0x05, 11, 0x10, 1, 12, 0x10, 2, 13, 0x09, 4, 0, 0, 0, 1, 14, 0x09, 4, 0, 0,
                                             0, 1, 16, 0x01, 3}},
                              {kThreeWire, {0, 2, 1}},
                              {kThreeWire, {1, 2, 5}},
                          }));
    // The mode stays on and its flag is raised, which makes ApplyChanges switch the new outputs to
    // three-wire.
    EXPECT_TRUE(config->GetThreeWireMode(0));
    EXPECT_TRUE(config->IsDirty(DeviceConfiguration::DIRTY_THREE_WIRE_1));
    sim().clearRecords();

    config->ApplyChanges();
    // Under assignment 1 the lights are channels 2 and 3, which get wiring 3 and 4.
    const Sequence threeWireOnForOne = {
        {kSetFilters, {0x05, 11, 0x10, 12, 12, 0x10, 12, 13, 0x09, 0, 0, 0, 0, 0, 14, 0x09, 0, 0, 0, 0, 0, 16, 0x01, 3}},
        {kThreeWire, {2, 3, 2}},
        {kThreeWire, {3, 4, 2}},
    };
    const Sequence expected = threeWireOnForOne +
                              Sequence{
                                  {kSetFilters, {0x01, 9, 0x08, 0, 0, 0, 0}},
                                  {kSetFilters, {0x01, 10, 0x08, 0, 0, 0, 0}},
                              } +
                              assignmentTable(1, false) + threeWireOnForOne + fuseResetsAndFilterReset(true, true);
    EXPECT_EQ(sequence(), expected);

    // The fuses are reset only after the 50 ms pause.
    const std::vector<Sent> all = sent();
    const std::vector<Sent> fuses = sent(kResetFuses);
    ASSERT_EQ(fuses.size(), 4u);
    // The last five commands are the four fuse resets and the filter reset, so the sixth from the
    // end is the final three-wire command. The fuse resets follow it by at least 50 ms.
    const Sent& beforePause = all[all.size() - 6];
    EXPECT_GE(fuses.front().atMillis - beforePause.atMillis, 50);
    EXPECT_EQ(controller().state().wiring[2].wiring, 3);
    EXPECT_EQ(controller().state().wiring[3].wiring, 4);
}

TEST_F(DeviceConfigurationWrite, FailedImmediateThreeWireWriteKeepsTheMode)
{
    auto config = configFor(9);
    config->SetThreeWireMode(0, true);
    config->ApplyChanges();
    ASSERT_EQ(controller().state().wiring[0].wiring, 3);

    // The immediate three-wire write fails, and the setter throws before changing the assignment:
    // it stays 0, with the mode still on and dirty.
    controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 5, 1, 2));
    EXPECT_THROW(config->SetOutputAssignment(ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY), qorcode::CLinkException);
    EXPECT_TRUE(config->GetThreeWireMode(0));
    EXPECT_TRUE(config->IsDirty(DeviceConfiguration::DIRTY_THREE_WIRE_1));
    EXPECT_EQ(config->GetOutputAssignment(), ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY);

    // The next write of anything leaves three-wire mode on at the controller.
    config->SetBrightness(0, BRIGHTNESS_TAIL, 20);
    // Because the flag stayed raised, this write sends three-wire again for the old assignment's
    // channels 0 and 1.
    config->ApplyChanges();
    EXPECT_EQ(controller().state().wiring[0].wiring, 3);
    EXPECT_EQ(controller().state().wiring[1].wiring, 4);
}

TEST_F(DeviceConfigurationWrite, RestoreKeepsThreeWireOffAfterTheUserSwitchedItOff)
{
    auto config = configFor(9);
    config->SetThreeWireMode(0, true);
    config->ApplyChanges();
    config->SetOutputAssignment(ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY);
    config->ApplyChanges();
    ASSERT_EQ(controller().state().wiring[0].wiring, 3);

    config->SetThreeWireMode(0, false);
    config->ApplyChanges();
    ASSERT_EQ(controller().state().wiring[0].wiring, 2);

    // The restore follows the configuration's mode, which the user turned off, so channel 0 stays
    // at wiring 2.
    config->RestoreToDevice();
    EXPECT_EQ(controller().state().wiring[0].wiring, 2);
    EXPECT_FALSE(config->GetThreeWireMode(0));
}

TEST_F(DeviceConfigurationWrite, RestoreRewritesThreeWireModeAfterTheTable)
{
    // Mode on without an assignment change in this run: the table overwrites filters 11 to 14 and 16, so the
    // three-wire records must follow it.
    auto config = configFor(10);
    config->SetThreeWireMode(0, true);
    config->RestoreToDevice();
    // Filters 11 and 12 end with e=3, and filter 13's a and d with 0: the three-wire values, not
    // the table's.
    EXPECT_EQ(filter(11).e, 3);
    EXPECT_EQ(filter(12).e, 3);
    EXPECT_EQ(filter(13).a, 0);
    EXPECT_EQ(filter(13).d, 0);
    EXPECT_EQ(controller().state().wiring[0].wiring, 3);
}

struct ResumeCase {
    const char* name;
    unsigned failingCommand; // n-th filter-record command of the call
    // FirstDirtyFlag gives the lowest raised index, not the next step, so it can be 8 even when
    // step 2 (flag 12) failed.
    int firstStillDirty;
    std::vector<int> clearedBefore;
};

TEST_F(DeviceConfigurationWrite, ApplyChangesResumesAfterAFailedStep)
{
    // Dirty: off-with-turn (step 2, flag 12), tail (step 10, flag 8), brake mode (step 17, flag 21).
    const ResumeCase cases[] = {
        {"first step", 1, 8, {}},
        {"tail", 2, 8, {12}},
        {"brake mode", 3, 21, {12, 8}},
    };
    // Three dirty steps give three filter-record commands; the failing one and those after it stay
    // dirty.
    for (const ResumeCase& test : cases) {
        auto config = configFor(0);
        config->SetOffWithTurnSignal(0, true);
        config->SetBrightness(0, BRIGHTNESS_TAIL, 55);
        config->SetBrakeFlashingMode(BRAKE_FLASH_ON_BRAKING);
        controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 5, test.failingCommand, 2));

        EXPECT_THROW(config->ApplyChanges(), qorcode::CLinkException) << test.name;
        EXPECT_EQ(config->FirstDirtyFlag(), test.firstStillDirty) << test.name;
        for (int flag : test.clearedBefore)
            EXPECT_FALSE(config->IsDirty(flag)) << test.name << " flag " << flag;
        EXPECT_TRUE(config->IsDirty(21)) << test.name;
        if (test.failingCommand <= 2) {
            EXPECT_TRUE(config->IsDirty(8)) << test.name;
        }
        if (test.failingCommand == 1) {
            EXPECT_TRUE(config->IsDirty(12)) << test.name;
        }

        controller().clearInjections();
        sim().clearRecords();
        config->ApplyChanges();
        // Steps already done are not sent again.
        EXPECT_EQ(sent(kSetFilters).size(), 4 - test.failingCommand) << test.name;
        // All three values reach the controller: a=1 on filter 11, tail 55 in filter 33's d, and
        // b=6 on filter 38 for flashing on braking.
        EXPECT_EQ(filter(11).a, 1) << test.name;
        EXPECT_EQ(filter(33).d, static_cast<int32_t>(le(55, 55, 0, 0))) << test.name;
        EXPECT_EQ(filter(38).b, 6) << test.name;
        EXPECT_EQ(config->FirstDirtyFlag(), -1);
    }
}

TEST_F(DeviceConfigurationWrite, RestoreLogsTheStepThatFailed)
{
    auto config = configFor(0);
    CapturingLog log;
    // Filter-record commands of a full write: three-wire records, steps 2 to 7, the two beam levels, then tail.
    controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 5, 10, 2));
    config->RestoreToDevice();
    EXPECT_TRUE(log.has("Restore failed: Invalid response received from interface"));
    EXPECT_TRUE(log.has("Retrying restore update. Failed at 8"));
    EXPECT_EQ(config->FirstDirtyFlag(), -1);
}

TEST_F(DeviceConfigurationWrite, RestoreRetriesFiveTimesAndThrowsTheFirstFailure)
{
    auto config = configFor(0);
    CapturingLog log;
    // The first attempt fails with an EEPROM error (kind 0), every later one with another error (kind 1).
    controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 19, 1, 2));
    controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 5, 3, 0));
    try {
        config->RestoreToDevice();
        FAIL() << "restore succeeded";
    } catch (const qorcode::CLinkException&) {
        FAIL() << "the first failure is rethrown as a new library exception";
    } catch (const zelutil::Exception& e) {
        // The thrown exception is a new library exception carrying the first failure: code 0 with
        // EEPROM in its text, not the code-1 error of the later attempts.
        EXPECT_EQ(e.getCode(), 0);
        EXPECT_NE(std::string(e.what()).find("EEPROM"), std::string::npos) << e.what();
    }
    // One initial attempt and five retries, each sent once and resent once.
    EXPECT_EQ(controller().requests('S', kSetFilters), 12u);
    // Retries are logged as 0 to 4, with no retry 5. Step 0 is reported both when retrying and
    // when giving up.
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_TRUE(log.has("Restore retry failed (" + std::to_string(attempt) +
                            "): Invalid response received from interface"))
            << attempt;
    }
    EXPECT_FALSE(log.has("Restore retry failed (5): Invalid response received from interface"));
    EXPECT_TRUE(log.has("Retrying restore update. Failed at 0"));
    EXPECT_TRUE(log.has("Restore update failed at 0"));
}

TEST_F(DeviceConfigurationWrite, RestoreSucceedsOnALaterAttempt)
{
    auto config = configFor(0);
    config->SetBrightness(0, BRIGHTNESS_TAIL, 33);
    CapturingLog log;
    controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 5, 1, 6));
    // The log shows retries 0 and 1 failing and no failure at retry 2, which then writes tail
    // level 33 to filter 33.
    config->RestoreToDevice();
    EXPECT_TRUE(log.has("Restore retry failed (1): Invalid response received from interface"));
    EXPECT_FALSE(log.has("Restore retry failed (2): Invalid response received from interface"));
    EXPECT_EQ(filter(33).d, static_cast<int32_t>(le(33, 33, 0, 0)));
}

} // namespace

namespace {

TEST_F(DeviceConfigurationWrite, HornAndStrobeOnValuePerProduct)
{
    // Strobe with horn writes filter 17 and the horn writes filter 43. Both carry 1 on new-scale
    // products 0, 2, 9 and 10, and 22 on products 3 and 6.
    const struct {
        uint32_t product;
        uint8_t on;
    } cases[] = {{0, 1}, {2, 1}, {3, 22}, {6, 22}, {9, 1}, {10, 1}};
    for (const auto& test : cases) {
        auto config = configFor(test.product);
        config->SetStrobeWithHorn(0, true);
        config->SetHornEnabled(true);
        config->ApplyChanges();
        EXPECT_EQ(sequence(), (Sequence{
                                  {kSetFilters, {0x01, 17, 0x01, test.on}},
                                  {kSetFilters, {0x01, 43, 0x01, test.on}},
                              }))
            << "product " << test.product;
    }
}

TEST_F(DeviceConfigurationWrite, OffWithTurnSignalDimmingRecords)
{
    // Filters 13 and 14 carry 4 only while the option is on, the lights take two outputs and three-wire is off.
    const struct {
        OutputAssignment assignment;
        bool threeWire;
        bool option;
        uint8_t a11;
        uint8_t a13;
    } cases[] = {
        {ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY, false, true, 1, 4},
        {ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS, false, true, 1, 4},
        {ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY, false, true, 1, 0},
        {ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY, false, true, 1, 0},
        {ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY, true, true, 1, 0},
        {ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS, true, true, 1, 0},
        {ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY, false, false, 0, 0},
    };
    for (const auto& test : cases) {
        auto config = configFor(3);
        config->SetOutputAssignment(test.assignment);
        config->SetThreeWireMode(0, test.threeWire);
        config->ApplyChanges();
        // The assignment and three-wire mode are applied first and the records cleared, so only
        // the option's command is compared.
        sim().clearRecords();

        config->SetOffWithTurnSignal(0, test.option);
        config->ApplyChanges();
        // Filters 11 and 12 get a=1 whenever the option is on, whatever the assignment or
        // three-wire state.
        EXPECT_EQ(sequence(), (Sequence{{kSetFilters, {0x04, 11, 0x01, test.a11, 12, 0x01, test.a11, 13, 0x01,
                                                       test.a13, 14, 0x01, test.a13}}}))
            << "assignment " << test.assignment << " three-wire " << test.threeWire;
    }
}

} // namespace
