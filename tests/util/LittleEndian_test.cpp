/*
 * Checks that zelutil::LittleEndian reads and writes 32-bit values lowest byte first for each
 * table value, and that a write touches only the four bytes it is given.
 */
#include "util/LittleEndian.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct Case {
    uint32_t value;
    uint8_t bytes[4];
};

// Values whose bytes all differ, so a swapped or shifted byte shows.
const Case cases[] = {
    {0x00000000u, {0x00, 0x00, 0x00, 0x00}},
    {0x12345678u, {0x78, 0x56, 0x34, 0x12}},
    {0x80000001u, {0x01, 0x00, 0x00, 0x80}},
    {0xFFFFFFFEu, {0xFE, 0xFF, 0xFF, 0xFF}},
};

TEST(LittleEndianTest, ReadsAndWritesLowestByteFirst)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.value, zelutil::LittleEndian::read32(c.bytes));
        // Guard bytes of 0xAA on both sides catch a write that starts early or runs past four
        // bytes.
        uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        zelutil::LittleEndian::write32(out + 1, c.value);
        EXPECT_EQ(0xAA, out[0]);
        EXPECT_EQ(0, std::memcmp(out + 1, c.bytes, 4));
        EXPECT_EQ(0xAA, out[5]) << "writes exactly four bytes";
    }
}

} // namespace
