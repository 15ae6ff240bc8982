#include "tests/sim/controller/FactoryFilters.h"

namespace vucansim {

namespace {

constexpr int32_t kLampOn = 0x01000000;     // a circuit's feed record: byte 3 set
constexpr int32_t kBrakeLevels = 0x00010508; // [8, 5, 1, level 0]

} // namespace

bool FactoryFilters::isNewScale(uint32_t productId)
{
    return productId <= 10 && ((0x717u >> productId) & 1u) != 0;
}

bool FactoryFilters::isReseller(uint32_t productId)
{
    return productId == 4 || productId == 5 || productId == 7 || productId == 8;
}

FactoryFilters::Table FactoryFilters::forProduct(uint32_t productId)
{
    const bool newScale = isNewScale(productId);
    return isReseller(productId) ? reseller(newScale) : standard(newScale);
}

// The records both layouts share: brightness, flash and brake records at level 0, brake mode "no flashing",
// speed threshold 15 km/h and deceleration -21 in the hardware's own scale.
void FactoryFilters::setCommon(Table& t, bool newScale)
{
    t[17].d = 0x00000020;               // [32, 0, 0, intensity 0]
    t[19].d = 0x00030820;               // [32, 8, 3, intensity 0]
    t[30].c = newScale ? 0x0064FDE7 : 0x0064FFB0;
    t[32].c = newScale ? 1500 : 225;
    t[38].c = static_cast<int32_t>(0xFFFF2320u);
    for (int f : {38, 39, 40})
        t[f].d = kBrakeLevels;
}

FactoryFilters::Table FactoryFilters::standard(bool newScale)
{
    Table t{};
    setCommon(t, newScale);
    // Output assignment 0: lights on outputs 1 and 2, brake light on 3, accessory on 4; horn off.
    t[0].e = 15;
    t[1].e = t[2].e = 7;
    t[3].e = t[4].e = t[5].e = 8;
    for (int f = 6; f <= 10; ++f)
        t[f].e = 3;
    t[11].e = t[13].e = 1;
    t[12].e = t[14].e = 2;
    for (int f = 15; f <= 23; ++f)
        t[f].e = 3;
    for (int f = 33; f <= 42; ++f)
        t[f].e = 4;
    t[13].a = t[14].a = 4;
    t[13].d = t[14].d = kLampOn;        // two-wire lights
    if (newScale) {
        t[16].a = 3;
        t[45].e = t[46].e = 3;
        t[53].e = 7;
        t[54].e = 4;
        t[55].e = t[56].e = 3;
    } else {
        t[47].e = t[48].e = 3;
        t[50].e = 7;
        t[51].e = 4;
        t[52].e = 3;
    }
    t[4].b = 4;                         // accessory off
    return t;
}

FactoryFilters::Table FactoryFilters::reseller(bool newScale)
{
    Table t{};
    setCommon(t, newScale);
    // Every circuit in normal use (no over-ride), both light sets two-wire, options off.
    t[1].d = t[3].d = t[4].d = t[58].d = t[60].d = kLampOn;
    t[7].a = t[9].a = 2;
    t[8].a = t[10].a = 1;
    t[42].a = newScale ? 2 : 23;        // horn input record; the horn output itself (41) stays off
    t[33].a = t[34].a = 18;
    t[35].a = 17;
    if (newScale) {
        t[16].d = kLampOn;
        t[47].a = t[48].a = 3;
        t[62].a = t[63].a = 3;
    } else {
        t[62].d = kLampOn;
        t[49].e = 1;
        t[50].e = 8;
        t[51].e = 9;
    }
    t[53].a = 1;
    t[54].e = t[56].e = 13;
    t[55].e = 16;
    return t;
}

} // namespace vucansim
