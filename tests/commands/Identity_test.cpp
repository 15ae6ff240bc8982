// What the command sets report about themselves, and the record types' own encodings.
#include "link/C3PinInterface.h"
#include "link/CHIDPort.h"
#include "link/DeviceVersions.h"
#include "link/FilterParameters.h"
#include "link/FuseParameters.h"
#include "link/vuCANInterface.h"
#include "util/Exception.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Seen through its C3PinInterface base, the vuCANInterface still reports the class name
// "3PinInterface" and type 4. Only the static product id differs: 0x044A for vuCANInterface and
// 0x0447 for C3PinInterface.
TEST(Identity, ClassNameTypeAndPorts)
{
    qorcode::vuCANInterface controller;
    qorcode::C3PinInterface& asInterface = controller;
    EXPECT_STREQ(asInterface.getClassName(), "3PinInterface");
    EXPECT_EQ(asInterface.getInterfaceType(), 4);
    EXPECT_EQ(qorcode::vuCANInterface::getUsbProductId(), 0x044A);
    EXPECT_EQ(qorcode::C3PinInterface::getUsbProductId(), 0x0447);

    // createPort fills in the vendor and product ids but does not open the port.
    const auto port = qorcode::vuCANInterface::createPort();
    EXPECT_EQ(port->vendorId, 0x1C40);
    EXPECT_EQ(port->productId, 0x044A);
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(qorcode::C3PinInterface::createPort()->productId, 0x0447);
}

// reserved10 throws, while the other reserved calls return fixed results. fillTestPattern writes
// 12 bytes that start at 0x00 and end at 0x0B.
TEST(Identity, ReservedOperations)
{
    qorcode::vuCANInterface link;
    EXPECT_THROW(link.reserved10(), zelutil::Exception);
    EXPECT_TRUE(link.reserved12());
    EXPECT_EQ(link.reserved33(), 1);
    EXPECT_NO_THROW(link.reserved34());
    EXPECT_FALSE(link.getCopyRight().empty());

    zelutil::CBuffer pattern;
    qorcode::C3PinInterface::fillTestPattern(pattern);
    ASSERT_EQ(pattern.getLength(), 12u);
    EXPECT_EQ(pattern.getData()[0], 0x00);
    EXPECT_EQ(pattern.getData()[11], 0x0B);
}

// The last two wire bytes, 0x14 then 0x01, decode low byte first as 0x0114. toWire must then
// reproduce all ten bytes exactly.
TEST(Records, VersionRecordWireLayout)
{
    const uint8_t wire[10] = {0x00, 0x23, 0x00, 0x03, 0x00, 0x1C, 0x00, 0x00, 0x14, 0x01};
    qorcode::DeviceVersions v;
    v.fromWire(wire);
    EXPECT_EQ(v.versionAMinor, 0x23);
    EXPECT_EQ(v.numberB, 3);
    EXPECT_EQ(v.versionCMinor, 0x1C);
    EXPECT_EQ(v.versionDMinor, 0x0114);
    uint8_t back[10];
    v.toWire(back);
    EXPECT_EQ(Bytes(back, back + 10), Bytes(wire, wire + 10));
}

// The three words decode low byte first: 7D gives 125, A8 61 gives 0x61A8 = 25000, and 00 24 F4 00
// gives 0xF42400 = 16000000.
TEST(Records, FuseParametersAreThreeLittleEndianWords)
{
    const uint8_t wire[12] = {0x7D, 0, 0, 0, 0xA8, 0x61, 0, 0, 0x00, 0x24, 0xF4, 0x00};
    qorcode::FuseParameters p;
    p.fromWire(wire);
    EXPECT_EQ(p.value1, 125u);
    EXPECT_EQ(p.value2, 25000u);
    EXPECT_EQ(p.value3, 16000000u);
}

// A bare number encodes to 2 bytes. Setting B and D makes the mask 0x0A and appends B as one byte
// and D as four bytes of -1, for 7 bytes in all.
TEST(Records, FilterEncodingSizesAndMask)
{
    qorcode::FilterParameters f;
    f.filterNumber = 0x3F;
    EXPECT_EQ(f.encodedSize(), 2u);
    f.hasB = 1;
    f.hasD = 1;
    f.valueB = 0x80;
    f.valueD = -1;
    uint8_t out[qorcode::FilterParameters::kMaxEncodedSize];
    ASSERT_EQ(f.encode(out), 7u);
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{0x3F, 0x0A, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// decodeReply reads A, B and E from bytes 22 to 24, then C and D as signed little-endian words
// from 25 and 29. So 00 00 00 80 gives INT32_MIN and FE FF FF FF gives -2.
TEST(Records, FilterReplyOffsets)
{
    Bytes reply(33, 0xEE);
    reply[22] = 1;
    reply[23] = 2;
    reply[24] = 3;
    const uint8_t c[4] = {0x00, 0x00, 0x00, 0x80};
    const uint8_t d[4] = {0xFE, 0xFF, 0xFF, 0xFF};
    std::copy(c, c + 4, reply.begin() + 25);
    std::copy(d, d + 4, reply.begin() + 29);
    qorcode::FilterParameters f;
    f.decodeReply(reply.data());
    EXPECT_EQ(f.valueA, 1);
    EXPECT_EQ(f.valueB, 2);
    EXPECT_EQ(f.valueE, 3);
    EXPECT_EQ(f.valueC, INT32_MIN);
    EXPECT_EQ(f.valueD, -2);
}

} // namespace
