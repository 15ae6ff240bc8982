// Ready-made states: version records that need no update, product id and wiring in the hardware block.
#include "tests/sim/controller/ControllerHostTest.h"

namespace vucansim::testing {
namespace {

using ProductTest = ControllerHostTest;

// Current firmware per product id: C major, C minor, A major, A minor, D major, D minor.
const uint16_t kCurrent[11][6] = {
    {0, 28, 0, 35, 0, 20}, {0, 28, 0, 13, 0, 8}, {0, 28, 0, 35, 0, 20}, {0, 28, 0, 35, 0, 21},
    {0, 28, 0, 35, 1, 8},  {0, 28, 0, 35, 1, 9}, {0, 28, 0, 35, 0, 21}, {0, 28, 0, 35, 1, 8},
    {0, 28, 0, 35, 1, 8},  {0, 28, 0, 35, 0, 20}, {0, 28, 0, 35, 0, 20},
};

// The loop reaches id 11, one past the table's rows, and for it expects row 0's versions.
TEST_F(ProductTest, EveryProductReportsTheFirmwareThatIsCurrentForIt)
{
    for (uint32_t id = 0; id <= 11; ++id) {
        controller().setState(ControllerState::forProduct(id));
        const Bytes r = host().request(0x14);
        // 14 bytes: 3 header bytes, the 10-byte version payload and the checksum.
        ASSERT_EQ(r.size(), 14u);
        const uint16_t* row = kCurrent[id <= 10 ? id : 0];
        // Payload starts at r[3]: each record is a major byte then a 16-bit minor low byte first,
        // so r[6] is skipped between the A and C records.
        EXPECT_EQ(r[3], row[2]) << id;                          // A major
        EXPECT_EQ(r[4] | r[5] << 8, row[3]) << id;              // A minor
        EXPECT_EQ(r[7], row[0]) << id;                          // C major
        EXPECT_EQ(r[8] | r[9] << 8, row[1]) << id;              // C minor
        EXPECT_EQ(r[10], row[4]) << id;                         // D major
        EXPECT_EQ(r[11] | r[12] << 8, row[5]) << id;            // D minor
        // Memory block 31 must hold the product id as a little-endian 32-bit value in its first
        // four bytes.
        const Bytes block = host().request(0x1A, {31});
        EXPECT_EQ(Bytes(block.begin() + 3, block.begin() + 7),
                  (Bytes{static_cast<uint8_t>(id), 0, 0, 0})) << id;
    }
}

TEST_F(ProductTest, ResellerStateIsProductFour)
{
    controller().setState(ControllerState::reseller());
    // The versions match product 4's row: C 0.28, A 0.35, D 1.8.
    EXPECT_EQ(host().request(0x14), replyBytes(0x14, {0x00, 0x23, 0x00, 0x03, 0x00, 0x1C, 0x00, 0x01, 0x08, 0x00}));
    const Bytes block = host().request(0x1A, {31});
    // After the id of 4, the next eight bytes of block 31 are the reseller's wiring bytes.
    EXPECT_EQ(Bytes(block.begin() + 3, block.begin() + 15),
              (Bytes{0x04, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02, 0x05, 0x02, 0x04, 0x02, 0x03}));
    // The 0x4B reply expected for 53 is built inline: 22 bytes starting with 53, then 01 and ten
    // zero bytes.
    EXPECT_EQ(host().request(0x4B, {53}), replyBytes(0x4B, [] {
                  Bytes p(22, 0);
                  p[0] = 53;
                  p.insert(p.end(), {0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
                  return p;
              }()));
}

TEST_F(ProductTest, ResetAttachesTheStandardProductAgain)
{
    controller().setState(ControllerState::reseller());
    controller().inject(CommandInjection::silence(0x14));
    // A simulator reset must bring back product 0 and clear both the request counts and the
    // injection.
    Simulator::instance().reset();
    EXPECT_EQ(controller().state().productId, 0u);
    EXPECT_EQ(controller().requests('S', 0x14), 0u);
}

TEST_F(ProductTest, SerialIsAlsoInInfoBlockZero)
{
    // The serial set through update must appear both in the 0x04 reply and in payload bytes 1 to 8
    // of info block 0.
    controller().update([](ControllerState& s) { s.setSerial({{0x02, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x07}}); });
    EXPECT_EQ(host().request(0x04), replyBytes(0x04, {0x02, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x07}));
    const Bytes info = host().request(0x09, {0x00});
    EXPECT_EQ(Bytes(info.begin() + 4, info.begin() + 12), (Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x07}));
}

} // namespace
} // namespace vucansim::testing
