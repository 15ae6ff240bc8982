// The controller's VUCAN_SIM_* settings, as the preloaded library reads them.
#include "tests/sim/controller/ControllerEnvironment.h"
#include "tests/sim/controller/ControllerFixture.h"

#include <cstdlib>
#include <functional>

namespace vucansim::testing {
namespace {

using EnvironmentTest = ControllerFixture;

// One setting: the variable, its text value and a check that the parsed value landed in the right
// state field.
struct Setting {
    const char* name;
    const char* value;
    std::function<bool(const ControllerState&)> holds;
};

// Includes hex and decimal forms, dashed and plain serials, lists with and without spaces, and
// negative values.
const Setting kSettings[] = {
    {"VUCAN_SIM_HARDWARE_ID", "4", [](const ControllerState& s) { return s.productId == 4 && s.memory[31][0] == 4; }},
    {"VUCAN_SIM_HARDWARE_ID", "0xA", [](const ControllerState& s) { return s.productId == 10; }},
    {"VUCAN_SIM_SERIAL", "01-123456-ABCD",
     [](const ControllerState& s) { return s.serial == std::array<uint8_t, 8>{1, 0, 0, 1, 0xE2, 0x40, 0xAB, 0xCD}; }},
    {"VUCAN_SIM_SERIAL", "020000000000002A",
     [](const ControllerState& s) { return s.serial == std::array<uint8_t, 8>{2, 0, 0, 0, 0, 0, 0, 0x2A} &&
                                           s.infoBlocks[0][8] == 0x2A; }},
    {"VUCAN_SIM_VERSIONS", "3 - 0.28 - 0.34 - 1.7",
     [](const ControllerState& s) {
         // For "3 - 0.28 - 0.34 - 1.7" the third field comes first (0, 34), then the first (0, 3),
         // the second (0, 28) and the fourth (0, 1, 7, 0).
         return s.versions == std::array<uint8_t, 10>{0, 34, 0, 3, 0, 28, 0, 1, 7, 0};
     }},
    {"VUCAN_SIM_BATTERY_MV", "10999", [](const ControllerState& s) { return s.adcMv[0] == 10999; }},
    {"VUCAN_SIM_CANBUS_MV", "999", [](const ControllerState& s) { return s.adcMv[4] == 999; }},
    {"VUCAN_SIM_HORN_MV", "0x3138", [](const ControllerState& s) { return s.adcMv[7] == 12600; }},
    {"VUCAN_SIM_TEMPERATURE", "-200", [](const ControllerState& s) { return s.temperature == -200; }},
    {"VUCAN_SIM_FUSE_TRIPPED", "0,3",
     [](const ControllerState& s) { return s.fuses[0].state && !s.fuses[1].state && s.fuses[3].state; }},
    {"VUCAN_SIM_THREE_WIRE", "0", [](const ControllerState& s) { return s.memory[31][4] == 3; }},
    {"VUCAN_SIM_FAULT_CODE", "8", [](const ControllerState& s) { return s.faultCode == 8; }},
    {"VUCAN_SIM_UNTRIGGERED", "11, 43",
     [](const ControllerState& s) { return s.untriggeredFilters == std::vector<uint8_t>{11, 43}; }},
    {"VUCAN_SIM_EEPROM_ERROR", "255", [](const ControllerState& s) { return s.lastEepromError == 255; }},
    {"VUCAN_SIM_REBOOT_MS", "2500", [](const ControllerState& s) { return s.boot.rebootMillis == 2500; }},
    {"VUCAN_SIM_XMODEM_FAULT", "unplug@3",
     [](const ControllerState& s) { return s.boot.fault == BootState::Fault::Unplug && s.boot.faultAfterBlocks == 3; }},
    {"VUCAN_SIM_XMODEM_FAULT", "noeot", [](const ControllerState& s) { return s.boot.fault == BootState::Fault::NoEotAck; }},
    {"VUCAN_SIM_BOOT", "empty",
     [](const ControllerState& s) { return s.boot.mode == BootState::Mode::Bootloader && !s.boot.applicationValid; }},
    {"VUCAN_SIM_VERSIONS_AFTER_IMAGE", "3 - 0.28 - 0.36 - 0.20",
     [](const ControllerState& s) {
         // Follows the same field order as VUCAN_SIM_VERSIONS.
         return s.boot.versionsAfterImage == std::array<uint8_t, 10>{0, 36, 0, 3, 0, 28, 0, 0, 20, 0};
     }},
    {"VUCAN_SIM_FILTERS", "44.a=4, 3.e=0x2,9.d=0x1432,30.c=-21,4.b=3",
     [](const ControllerState& s) {
         // Entries are "filter.field=value" separated by commas with optional spaces; filter 44
         // field a gets 4, filter 30 field c gets -21.
         return s.filters[44].a == 4 && s.filters[3].e == 2 && s.filters[9].d == 0x1432 && s.filters[30].c == -21 &&
                s.filters[4].b == 3;
     }},
};

TEST_F(EnvironmentTest, EachSettingLandsInTheState)
{
    for (const Setting& s : kSettings) {
        // Each setting starts from the standard state, so nothing set by an earlier entry can make
        // a check pass.
        controller().setState(ControllerState::standard());
        // The streamed name and value show which entry failed.
        ASSERT_TRUE(controller().configure(s.name, s.value)) << s.name << "=" << s.value;
        EXPECT_TRUE(s.holds(controller().state())) << s.name << "=" << s.value;
    }
}

// Each value must be refused: malformed text, out-of-range numbers (a battery of -1, a fault code
// of 256, fuse 4, filter 64, field f), an unknown mode or fault, and an unknown variable name.
const std::pair<const char*, const char*> kRejected[] = {
    {"VUCAN_SIM_HARDWARE_ID", "four"},
    {"VUCAN_SIM_SERIAL", "01-1234567-ABCD"},
    {"VUCAN_SIM_SERIAL", "0102"},
    {"VUCAN_SIM_VERSIONS", "1.2.3"},
    {"VUCAN_SIM_VERSIONS", "3 - 0.28 - 0.35 - 0.20 extra"},
    {"VUCAN_SIM_BATTERY_MV", "-1"},
    {"VUCAN_SIM_TEMPERATURE", "40000"},
    {"VUCAN_SIM_FUSE_TRIPPED", "4"},
    {"VUCAN_SIM_FAULT_CODE", "256"},
    {"VUCAN_SIM_UNTRIGGERED", "1,,2"},
    {"VUCAN_SIM_INJECT", "0x4C:explode=1"},
    {"VUCAN_SIM_INJECT", "0x4C:error"},
    {"VUCAN_SIM_INJECT", "0x4C:error=19@0"},
    {"VUCAN_SIM_INJECT", "0x14C:silence"},
    {"VUCAN_SIM_BOOT", "recovery"},
    {"VUCAN_SIM_REBOOT_MS", "-5"},
    {"VUCAN_SIM_XMODEM_FAULT", "nak@2"},
    {"VUCAN_SIM_XMODEM_FAULT", "slow"},
    {"VUCAN_SIM_VERSIONS_AFTER_IMAGE", "0.36"},
    {"VUCAN_SIM_FILTERS", "64.a=1"},
    {"VUCAN_SIM_FILTERS", "4.f=1"},
    {"VUCAN_SIM_FILTERS", "4a=1"},
    {"VUCAN_SIM_FILTERS", "4.a=one"},
    {"VUCAN_SIM_NOT_A_SETTING", "1"},
};

TEST_F(EnvironmentTest, ValuesThatDoNotParseChangeNothing)
{
    // Snapshot taken so the test can show that the refused values changed no field.
    const ControllerState before = controller().state();
    for (const auto& [name, value] : kRejected)
        EXPECT_FALSE(controller().configure(name, value)) << name << "=" << value;
    const ControllerState after = controller().state();
    EXPECT_EQ(after.serial, before.serial);
    EXPECT_EQ(after.versions, before.versions);
    EXPECT_EQ(after.adcMv, before.adcMv);
    EXPECT_EQ(after.productId, before.productId);
    // No refused 0x4C injection may have been installed: the controller has counted no 0x4C
    // request yet.
    EXPECT_EQ(controller().requests('S', 0x4C), 0u);
    // A count of zero makes an empty update, and it is acknowledged normally, so no fault is left
    // on 0x4C.
    EXPECT_EQ(host().request(0x4C, {0x00}), replyBytes(0xFE));
}

TEST_F(EnvironmentTest, InjectionListFaultsTheNamedRequests)
{
    // Entries are separated by semicolons; "error=19@2*1" faults only the second 0x92 request,
    // with error 19 (0x13), as the three replies below show.
    ASSERT_TRUE(controller().configure("VUCAN_SIM_INJECT", "0x92:error=19@2*1; 0xA8:channel=3; 0x14:silence"));
    EXPECT_EQ(host().request(0x92), replyBytes(0x92, {0x00}));
    EXPECT_EQ(host().request(0x92), replyBytes(0xFF, {0x00, 0x13}));
    EXPECT_EQ(host().request(0x92), replyBytes(0x92, {0x00}));
    // The channel injection shows up as 3 in byte 3 of the reply.
    EXPECT_EQ(host().request(0xA8, {0x00})[3], 0x03);
    // A silenced request gets no frame back at all.
    EXPECT_FALSE(host().exchange('S', 0x14).has_value());
    // The next 0x14 request is answered again, with its code in byte 2.
    EXPECT_EQ(host().request(0x14)[2], 0x14);
}

TEST_F(EnvironmentTest, ReadFromTheProcessEnvironment)
{
    expectViolations();
    // setenv changes the whole process, so both variables are removed again before any check can
    // return early.
    setenv("VUCAN_SIM_BATTERY_MV", "11500", 1);
    setenv("VUCAN_SIM_FAULT_CODE", "seven", 1);
    controller().configureFromEnvironment();
    unsetenv("VUCAN_SIM_BATTERY_MV");
    unsetenv("VUCAN_SIM_FAULT_CODE");
    // The valid variable applies even though the other one fails to parse.
    EXPECT_EQ(controller().state().adcMv[0], 11500u);
    EXPECT_EQ(controller().state().faultCode, 0);
    // The unparsable value is recorded as exactly one violation naming its variable, and the fault
    // code keeps 0.
    ASSERT_EQ(Simulator::instance().violations().size(), 1u);
    EXPECT_NE(Simulator::instance().violations()[0].find("VUCAN_SIM_FAULT_CODE"), std::string::npos);
}

TEST_F(EnvironmentTest, BootSettingStartsInTheBootloader)
{
    ASSERT_TRUE(controller().configure("VUCAN_SIM_BOOT", "bootloader"));
    // The frame opens with 0x54, the byte for 'T', and ends with the XOR of the four bytes before
    // it (0x54 ^ 0x05 ^ 0x09 ^ 0x04 = 0x5C).
    EXPECT_EQ(host().exchange('T', 0x09), (Bytes{0x54, 0x05, 0x09, 0x04, 0x5C}));
}

} // namespace
} // namespace vucansim::testing
