// Encrypted values and the encrypted record, round-tripped through the simulated controller, which holds the
// same keys; and the info record that shares device memory with them.
#include "link/CommandCodes.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/sim/controller/ValueCipher.h"
#include "tests/support/Failures.h"

namespace cmdtest {
namespace {

using qorcode::cmd::kReadEncryptedValues;
using qorcode::cmd::kWriteEncryptedValue;

// No extra setup is needed. The controller shares the link's keys, so a written value can be
// checked in its state, and a read value comes from it.
class EncryptedTest : public CommandTest {};

TEST_F(EncryptedTest, WrittenValueIsWhatTheControllerDecrypts)
{
    // Zero, both signs and INT32_MIN are covered, so a sign or byte-order slip anywhere in the
    // encrypt-and-decrypt path shows in the decrypted value.
    for (int32_t value : {0, 1, -1, 0x12345678, INT32_MIN}) {
        link.writeEncryptedValue(value);
        EXPECT_EQ(controller().state().encryptedA, value);
    }
}

TEST_F(EncryptedTest, WrittenValueFrameCarriesIvAndOneCipherBlockUnderAFreshIv)
{
    // The same value is written twice. Identical payloads would mean the IV and filler were
    // reused.
    link.writeEncryptedValue(42);
    link.writeEncryptedValue(42);

    const auto frames = sim().hostFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame.code, 0x19);
    // The payload has a fixed 64 bytes, whatever the value.
    ASSERT_EQ(frames[0].frame.payload.size(), 64u);
    EXPECT_NE(frames[0].frame.payload, frames[1].frame.payload) << "IV and filler are drawn anew each time";
}

TEST_F(EncryptedTest, ReadValuesAreTheControllersTwo)
{
    state([](vucansim::ControllerState& s) {
        s.encryptedA = -123456;
        s.encryptedB = 0x7FFFFFFF;
    });
    int32_t a = 1, b = 1;

    link.readEncryptedValues(&a, &b);

    EXPECT_EQ(a, -123456);
    EXPECT_EQ(b, 0x7FFFFFFF);
}

// A value reply sealed here: IV 00 01 .. 0F, 16 unused bytes, then the 32 cipher bytes of the plaintext, which
// starts with A = 0x11223344 and B = -2 (little-endian) and goes on with the given tail.
Bytes valueReply(const Bytes& tail, bool padded)
{
    using vucansim::ValueCipher;
    // The 0xC3 filler occupies bytes 16 to 31, which the reader must skip. Only 0..15 (the IV) and
    // 32..63 (the cipher text) are overwritten below.
    Bytes payload(64, 0xC3);
    ValueCipher::Iv iv;
    for (uint8_t i = 0; i < 16; ++i)
        payload[i] = iv[i] = i;
    // 0x11223344 and -2 as little-endian bytes: 44 33 22 11, then FE FF FF FF.
    const uint8_t values[8] = {0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF};
    Bytes plain(8 + tail.size());
    std::copy(values, values + 8, plain.begin());
    std::copy(tail.begin(), tail.end(), plain.begin() + 8);
    // Both paths must give 32 bytes. Padded: 8 value bytes plus an 8-byte tail make 16, and
    // encrypt adds a whole padding block. Unpadded: 8 plus a 24-byte tail make exactly 32, which
    // encryptBlocks seals block for block.
    const Bytes sealed = padded ? ValueCipher::encrypt(ValueCipher::valueKey(), iv, plain)
                                : ValueCipher::encryptBlocks(ValueCipher::valueKey(), iv, plain);
    EXPECT_EQ(sealed.size(), 32u);
    std::copy(sealed.begin(), sealed.end(), payload.begin() + 32);
    return payload;
}

TEST_F(EncryptedTest, ValuesComeFromTheFirstBlockWhateverTheLastBlockHolds)
{
    const struct {
        const char* name;
        Bytes tail;
        bool padded;
    } cases[] = {
        {"a padding block", Bytes(8, 0x5A), true},
        {"zeros", Bytes(24, 0x00), false},
        {"a pad byte above the block size", Bytes(24, 0x11), false},
        {"pad bytes that disagree", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 3, 3},
         false},
    };
    for (const auto& c : cases) {
        const Bytes payload = valueReply(c.tail, c.padded);
        // The 'S' handler is replaced on each pass, so each case's payload answers only its own
        // read.
        sim().setHandler('S', kReadEncryptedValues, [payload](const vucansim::Frame&) {
            return std::optional<vucansim::Frame>(vucansim::Simulator::reply(kReadEncryptedValues, payload));
        });
        int32_t a = 0, b = 0;
        // The values sit in the first cipher block. The second block holds either real padding or
        // bytes that no padding check accepts. A and B must decode the same either way, and no
        // "Final failed" line may be logged.
        link.readEncryptedValues(&a, &b);
        EXPECT_EQ(a, 0x11223344) << c.name;
        EXPECT_EQ(b, -2) << c.name;
    }
    EXPECT_EQ(log.count("Final failed"), 0);
}

TEST_F(EncryptedTest, ValueReplyOfWrongLengthFailsAndLeavesZeros)
{
    // The reply is 48 bytes instead of the 64 the reader takes. Both outputs start at 1, so the
    // zeros below show the failure clears them.
    controller().inject(vucansim::CommandInjection::shortPayload(kReadEncryptedValues, 48));
    int32_t a = 1, b = 1;

    const auto e = testsupport::plainFailure<zelutil::IOException>([&] { link.readEncryptedValues(&a, &b); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Failed to read from interface");
    EXPECT_EQ(e->getCode(), -1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(EncryptedTest, ValueErrorReplyIsKind0WithTheLinkErrorText)
{
    // 0xD0 has its own entry in the link-error table, so the exception carries that text in kind
    // 0.
    controller().inject(vucansim::CommandInjection::errorReply(kWriteEncryptedValue, 0xD0));

    const qorcode::CLinkException e = linkFailure([&] { link.writeEncryptedValue(5); });

    EXPECT_EQ(e.getCode(), 0);
    EXPECT_STREQ(e.what(), "Link error received from interface: invalid key");
}

Bytes pattern(size_t n)
{
    Bytes out(n);
    // The bytes run 3, 10, 17, … and wrap modulo 256, so shifted or truncated data does not
    // compare equal by chance.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + 3);
    return out;
}

zelutil::CBuffer bufferOf(const Bytes& bytes)
{
    zelutil::CBuffer b;
    b.append(bytes.data(), bytes.size());
    return b;
}

TEST_F(EncryptedTest, RecordRoundTripsThroughTheController)
{
    // 46 data bytes plus 2 padding bytes fill exactly three 16-byte cipher blocks.
    const Bytes data = pattern(46);

    link.writeEncryptedData(bufferOf(data));

    // The controller decrypts its blocks 6 on: the data, then the padding of 2 bytes of value 2.
    const auto stored = controller().encryptedRecord();
    ASSERT_TRUE(stored.has_value());
    ASSERT_GE(stored->size(), 48u);
    EXPECT_EQ(Bytes(stored->begin(), stored->begin() + 46), data);
    EXPECT_EQ((*stored)[46], 2);
    EXPECT_EQ((*stored)[47], 2);

    zelutil::CBuffer out;
    link.readEncryptedData(out);
    // 304 is the 320 bytes read back from memory less the 16-byte IV, whatever length was written.
    // Only the first 46 are the data.
    ASSERT_EQ(out.getLength(), 304u);
    EXPECT_EQ(Bytes(out.getData(), out.getData() + 46), data);
}

TEST_F(EncryptedTest, FullSizeRecordReadsBackWithoutPaddingFailure)
{
    const Bytes data = pattern(288); // IV + 288 + 16 padding = the 320 bytes that are read back

    link.writeEncryptedData(bufferOf(data));
    zelutil::CBuffer out;
    link.readEncryptedData(out);

    ASSERT_EQ(out.getLength(), 304u);
    EXPECT_EQ(Bytes(out.getData(), out.getData() + 288), data);
    // 288 data bytes make the padding a whole extra block. The padding check on the last block
    // must still pass there, not only in the short case.
    EXPECT_EQ(log.count("Final failed"), 0);
}

TEST_F(EncryptedTest, RecordIsWrittenFromBlock6UnderAFreshIv)
{
    // Block 6 is where the record starts, so its first 16 bytes hold the IV of the latest write.
    auto ivOfBlock6 = [] {
        const auto block = controller().state().memory[6];
        return Bytes(block.begin(), block.begin() + 16);
    };
    link.writeEncryptedData(bufferOf(pattern(16)));
    const Bytes firstIv = ivOfBlock6();
    link.writeEncryptedData(bufferOf(pattern(16)));
    const Bytes secondIv = ivOfBlock6();

    // 16 bytes of data take IV + two cipher blocks: 48 bytes, blocks 6 and 7, twice.
    EXPECT_EQ(sentCodes(), (Bytes{0x1B, 0x1B, 0x1B, 0x1B}));
    // Two writes of identical data must differ in their IVs.
    EXPECT_NE(firstIv, secondIv);
}

TEST_F(EncryptedTest, InfoRecordKeepsTheFirstFiveBytesOfBlock4)
{
    state([](vucansim::ControllerState& s) {
        for (uint8_t i = 0; i < 32; ++i)
            s.memory[4][i] = static_cast<uint8_t>(0xA0 + i);
    });
    const Bytes record = pattern(46);

    // The record must not overwrite bytes 0 to 4 of block 4. Their A0..A4 marker survives, yet the
    // record still reads back byte for byte.
    link.writeInfoRecord(bufferOf(record));

    const auto block4 = controller().state().memory[4];
    EXPECT_EQ(Bytes(block4.begin(), block4.begin() + 5), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));
    zelutil::CBuffer out;
    link.readInfoRecord(out);
    EXPECT_EQ(bytesOf(out), record);
}

} // namespace
} // namespace cmdtest
