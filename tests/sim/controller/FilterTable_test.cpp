// The filter table: partial writes merge, the read reply's layout, and factory tables that load as the tool's
// default settings on every product.
#include "tests/sim/controller/ControllerHostTest.h"
#include "tests/sim/controller/FactoryFilters.h"

#include <cmath>

namespace vucansim::testing {
namespace {

using FilterTest = ControllerHostTest;

// Builds the expected 0x4B reply: the filter number, 21 zero bytes, then A, B, E and the
// little-endian C and D.
Bytes filterReply(uint8_t filter, const Bytes& abecd)
{
    Bytes p(22, 0);
    p[0] = filter;
    p.insert(p.end(), abecd.begin(), abecd.end());
    return replyBytes(0x4B, p);
}

TEST_F(FilterTest, OnlyPresentValuesOverwriteTheStoredFilter)
{
    // D first, then A and E in a later command: D must survive.
    ASSERT_EQ(host().request(0x4C, {0x01, 9, 0x08, 100, 50, 0, 0}), replyBytes(0xFE));
    // Mask 0x11 sets A (bit 0) and E (bit 4): A=2, E=3, with no B, C or D bytes.
    ASSERT_EQ(host().request(0x4C, {0x01, 9, 0x11, 2, 3}), replyBytes(0xFE));
    // D stays 100 + 50·256 from the first write; C was never written and reads back as zero.
    EXPECT_EQ(host().request(0x4B, {9}), filterReply(9, {2, 0, 3, 0, 0, 0, 0, 100, 50, 0, 0}));
}

TEST_F(FilterTest, ReadReplyPutsEBeforeCAndD)
{
    ASSERT_EQ(host().request(0x4C, {0x01, 5, 0x1F, 0x01, 0x02, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF, 0x05}),
              replyBytes(0xFE));
    // Mask 0x1F carries all five values in A, B, C, D, E order in the request, but the reply lists
    // E right after B.
    EXPECT_EQ(host().request(0x4B, {5}), filterReply(5, {0x01, 0x02, 0x05, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF}));
    const ControllerState::Filter f = controller().state().filters[5];
    EXPECT_EQ(f.c, 0x11223344);
    // D's bytes FE FF FF FF, read as signed, give -2.
    EXPECT_EQ(f.d, -2);
}

TEST_F(FilterTest, EightRecordsInOneCommandAllLand)
{
    // Eight is the largest record count a single 0x4C request accepts.
    Bytes request{8};
    for (uint8_t f = 0; f < 8; ++f) {
        request.push_back(static_cast<uint8_t>(56 + f));
        // Mask 0x10 carries only E, so each record is three bytes long; filters 56 to 63 end the
        // table.
        request.push_back(0x10);
        request.push_back(static_cast<uint8_t>(f + 1));
    }
    ASSERT_EQ(host().request(0x4C, request), replyBytes(0xFE));
    const ControllerState s = controller().state();
    for (unsigned f = 0; f < 8; ++f)
        EXPECT_EQ(s.filters[56 + f].e, f + 1);
}

TEST_F(FilterTest, AMaskOfZeroChangesNothing)
{
    const auto before = controller().state().filters;
    // Mask 0 needs no value bytes, so the three-byte payload parses exactly and overwrites
    // nothing.
    ASSERT_EQ(host().request(0x4C, {0x01, 38, 0x00}), replyBytes(0xFE));
    EXPECT_EQ(controller().state().filters, before);
}

// The tool's view of a loaded configuration, decoded here from the filters by the tool's load rules.
struct Loaded {
    bool offWithTurn = false, strobeHorn = false, strobeFlash = false, inverseHazard = false;
    bool accessory = false, horn = false, threeWire = false, overrides = false;
    unsigned levels = 0, tail = 0, brake = 0, intensity = 0;
    int deceleration = 0;
    unsigned speed = 0;
    // -1 means the decoder never set the field.
    int mode = -1;
    int assignment = -1;
};

bool hornOn(uint8_t a)
{
    // A value of 1 or 22 counts as the horn being on.
    return a == 1 || a == 22;
}

int decodeDeceleration(const ControllerState::Filter& f, bool newScale)
{
    // Only the low 16 bits of C carry the deceleration, read as signed.
    const int c = static_cast<int16_t>(f.c & 0xFFFF);
    const int x = newScale ? c * 10 : (c * 1000) / 15;
    // Worked: new scale 0xFDE7 is -537, times 10 is -5370, /256 rounds to -21; old scale 0xFFB0 is
    // -80, ·1000/15 truncates to -5333, /256 rounds to -21.
    return static_cast<int>(std::lround(x / 256.0));
}

int decodeMode(const ControllerState::Filter* t)
{
    if (t[38].a != 0)
        return t[38].b == 8 ? (t[40].a == 15 ? 4 : t[40].a == 0 ? 2 : 0) : t[38].b == 6 ? 1 : 0;
    return t[40].a == 15 ? 3 : 0;
}

Loaded loadStandard(const ControllerState& s, bool newScale)
{
    const auto* t = s.filters.data();
    Loaded l;
    l.offWithTurn = t[11].a == 1;
    // The intensity is the top byte of D; the factory value 0x00000020 gives 0.
    l.intensity = static_cast<uint32_t>(t[17].d) >> 24;
    l.strobeHorn = hornOn(t[17].a);
    l.strobeFlash = t[19].a == 5;
    l.inverseHazard = t[20].a == 1;
    l.accessory = t[3].a == 1;
    l.horn = hornOn(t[43].a);
    l.levels = (t[9].d & 0xFFFF) | (t[10].d & 0xFFFF);
    l.tail = t[33].d & 0xFF;
    l.brake = t[35].d & 0xFF;
    l.deceleration = decodeDeceleration(t[30], newScale);
    // Both scales give 15 from their factory values: 1500/100 and 225/15.
    l.speed = static_cast<uint32_t>(t[32].c) / (newScale ? 100 : 15);
    l.mode = decodeMode(t);
    // Filter 44's A of 0 means assignment 0; otherwise filter 3's E, and then filter 43's E, pick
    // 1 or 2, and anything else is 3.
    l.assignment = t[44].a == 0 ? 0 : t[3].e == 2 ? 1 : t[43].e == 1 ? 2 : 3;
    const unsigned ch = l.assignment == 1 ? 2 : 0;
    // Assignment 1 reads byte 8 of memory row 31 instead of byte 4; assignment 2 is never
    // three-wire.
    l.threeWire = l.assignment != 2 && s.memory[31][4 + 2 * ch] == 3;
    return l;
}

Loaded loadReseller(const ControllerState& s, bool newScale)
{
    const auto* t = s.filters.data();
    Loaded l;
    l.overrides = (t[53].e & 0x0F) != 0;
    l.offWithTurn = (t[11].e & 0x09) != 0;
    l.intensity = static_cast<uint32_t>(t[17].d) >> 24;
    // Reseller options count only when E also has bit 0 or bit 3 set, as well as the A value.
    l.strobeHorn = hornOn(t[17].a) && (t[17].e & 0x09) != 0;
    l.strobeFlash = t[19].a == 5 && (t[19].e & 0x09) != 0;
    l.inverseHazard = t[20].a == 1 && (t[20].e & 0x09) != 0;
    l.horn = hornOn(t[41].a);
    l.levels = (t[7].d & 0xFFFF) | (t[8].d & 0xFFFF) | (t[9].d & 0xFFFF) | (t[10].d & 0xFFFF);
    l.tail = t[33].d & 0xFF;
    l.brake = t[35].d & 0xFF;
    l.deceleration = decodeDeceleration(t[30], newScale);
    l.speed = static_cast<uint32_t>(t[32].c) / (newScale ? 100 : 15);
    l.mode = decodeMode(t);
    l.assignment = 0;
    // Either byte 4 or byte 10 of memory row 31 being 3 counts as three-wire.
    l.threeWire = s.memory[31][4] == 3 || s.memory[31][10] == 3;
    return l;
}

TEST(FactoryFilters, EveryProductLoadsAsTheToolsDefaults)
{
    // Id 11 lies past the range of the new-scale mask and must still load as a standard product.
    for (uint32_t id = 0; id <= 11; ++id) {
        const ControllerState s = ControllerState::forProduct(id);
        // The mask 0x717 has bits 0, 1, 2, 4, 8, 9 and 10 set; these ids use the new scale.
        const bool newScale = id <= 10 && ((0x717 >> id) & 1);
        EXPECT_EQ(FactoryFilters::isNewScale(id), newScale) << id;
        const bool reseller = id == 4 || id == 5 || id == 7 || id == 8;
        const Loaded l = reseller ? loadReseller(s, newScale) : loadStandard(s, newScale);
        EXPECT_FALSE(l.offWithTurn || l.strobeHorn || l.strobeFlash || l.inverseHazard) << id;
        EXPECT_FALSE(l.accessory || l.horn || l.threeWire || l.overrides) << id;
        // Levels, tail, brake and intensity must all decode to 0.
        EXPECT_EQ(l.levels + l.tail + l.brake + l.intensity, 0u) << id;
        EXPECT_EQ(l.deceleration, -21) << id;
        EXPECT_EQ(l.speed, 15u) << id;
        EXPECT_EQ(l.mode, 0) << id;
        EXPECT_EQ(l.assignment, 0) << id;
    }
}

TEST(FactoryFilters, ScaledRecordsFollowTheHardware)
{
    const ControllerState newScale = ControllerState::forProduct(0);
    const ControllerState oldScale = ControllerState::forProduct(3);
    // Id 0 is a new-scale product and id 3 an old-scale one, so each scale's deceleration and
    // speed record is checked.
    EXPECT_EQ(static_cast<uint32_t>(newScale.filters[30].c), 0x0064FDE7u);
    EXPECT_EQ(static_cast<uint32_t>(oldScale.filters[30].c), 0x0064FFB0u);
    EXPECT_EQ(newScale.filters[32].c, 1500);
    EXPECT_EQ(oldScale.filters[32].c, 225);
}

TEST_F(FilterTest, FactoryRestoreUndoesEveryFilterWrite)
{
    const auto factory = controller().state().filters;
    // Mask 0x1F with eleven 9s sets every field of all 64 filters, C and D to 0x09090909.
    for (uint8_t f = 0; f < 64; ++f)
        ASSERT_EQ(host().request(0x4C, {0x01, f, 0x1F, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}), replyBytes(0xFE));
    ASSERT_NE(controller().state().filters, factory);
    ASSERT_EQ(host().request(0x4D), replyBytes(0xFE));
    // Command 0x4D must bring back the table exactly as the fixture's product left the factory.
    EXPECT_EQ(controller().state().filters, factory);
}

} // namespace
} // namespace vucansim::testing
