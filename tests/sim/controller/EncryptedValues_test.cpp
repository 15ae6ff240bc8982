// The encrypted value exchange, sealed and opened on the test side with OpenSSL directly.
#include "tests/sim/controller/ControllerFixture.h"
#include "tests/sim/controller/ValueCipher.h"

#include "platform/CryptoSetup.h"

#include <openssl/evp.h>

namespace vucansim::testing {
namespace {

using EncryptedTest = ControllerFixture;

// Runs AES-256-CBC under ValueCipher::valueKey with the given 16-byte IV; enc 1 encrypts and 0
// decrypts. The buffer has 32 bytes to spare for the padding block, and any failing step, such as
// bad padding on decryption, returns an empty vector.
Bytes aes(const Bytes& in, const uint8_t* iv, int enc, bool padding = true)
{
    platform::initCrypto();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, ValueCipher::valueKey().data(), iv, enc);
    EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0);
    Bytes out(in.size() + 32);
    int n = 0, tail = 0;
    const bool ok = EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx, out.data() + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

// [IV 16][filler 16][one block: value LE32 padded][filler 16]
Bytes sealValue(int32_t v, uint8_t ivByte)
{
    // Filler 0xA5 fills bytes 16-31 and 48-63; bytes 0-15 become the IV ivByte, ivByte+1 and so
    // on.
    Bytes p(64, 0xA5);
    for (int i = 0; i < 16; ++i)
        p[static_cast<size_t>(i)] = static_cast<uint8_t>(ivByte + i);
    const uint32_t u = static_cast<uint32_t>(v);
    // The four value bytes, low first, are padded to one 16-byte block; with 0x12345678 the
    // plaintext is 78 56 34 12 followed by twelve padding bytes.
    const Bytes block = aes({uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)}, p.data(), 1);
    std::copy(block.begin(), block.end(), p.begin() + 32);
    return p;
}

std::pair<int32_t, int32_t> openValues(const Bytes& reply)
{
    // Drops the three leading frame bytes and the last one, leaving the 64-byte payload.
    const Bytes payload(reply.begin() + 3, reply.end() - 1);
    // Only plaintext bytes 0-7 carry meaning: the last block is not padding.
    const Bytes plain = aes(Bytes(payload.begin() + 32, payload.end()), payload.data(), 0, false);
    EXPECT_EQ(plain.size(), 32u);
    auto le = [&](size_t at) {
        // The top byte is widened to uint32_t before the 24-bit shift, because a promoted int
        // would overflow when that byte is 0x80 or more.
        return static_cast<int32_t>(plain[at] | plain[at + 1] << 8 | plain[at + 2] << 16 | uint32_t(plain[at + 3]) << 24);
    };
    return {le(0), le(4)};
}

TEST_F(EncryptedTest, WrittenValueComesBackEncrypted)
{
    // Values chosen to cover a mixed pattern, all bits set and zero.
    for (int32_t v : {0x12345678, -1, 0}) {
        ASSERT_EQ(host().request(0x19, sealValue(v, 0x10)), replyBytes(0xFE));
        const Bytes reply = host().request(0x18);
        // Three leading bytes, the 64-byte payload and one trailing byte.
        ASSERT_EQ(reply.size(), 68u);
        EXPECT_EQ(reply[2], 0x18);
        const auto [a, b] = openValues(reply);
        EXPECT_EQ(a, v);
        EXPECT_EQ(b, 0x00010001);
    }
}

TEST_F(EncryptedTest, EveryReadUsesAFreshIv)
{
    const Bytes first = host().request(0x18);
    const Bytes second = host().request(0x18);
    // Bytes 3-18 of the reply are the IV: they must differ between reads while the decrypted
    // values stay equal.
    EXPECT_NE(Bytes(first.begin() + 3, first.begin() + 19), Bytes(second.begin() + 3, second.begin() + 19));
    EXPECT_EQ(openValues(first), openValues(second));
}

TEST_F(EncryptedTest, ValueWhosePaddingDoesNotCheckOutIsRefused)
{
    Bytes p = sealValue(77, 0x20);
    // In CBC, flipping IV byte 5 flips plaintext byte 5, which is one of the twelve padding bytes
    // after the four value bytes.
    p[5] ^= 0x01; // the IV byte over a padding byte
    EXPECT_EQ(host().request(0x19, p), replyBytes(0xFF, {0x00, 0xD1}));
    // The refused write leaves the stored value as it was.
    EXPECT_EQ(controller().state().encryptedA, 0);
}

TEST_F(EncryptedTest, RecordInMemoryOpensWithTheRecordKey)
{
    const Bytes plain{'v', 'u', 'C', 'A', 'N'};
    ValueCipher::Iv iv{};
    iv[0] = 7;
    const Bytes sealed = ValueCipher::encrypt(ValueCipher::recordKey(), iv, plain);
    Bytes image(iv.begin(), iv.end());
    image.insert(image.end(), sealed.begin(), sealed.end());
    // The IV and ciphertext are zero-filled to 64 bytes so that they split into two 32-byte
    // writes.
    image.resize(64, 0);
    for (uint8_t b = 0; b < 2; ++b) {
        // The writes lead with 6 and then 7, each followed by one half of the image.
        Bytes req{static_cast<uint8_t>(6 + b)};
        req.insert(req.end(), image.begin() + 32 * b, image.begin() + 32 * (b + 1));
        ASSERT_EQ(host().request(0x1B, req), replyBytes(0xFE));
    }
    const auto record = controller().encryptedRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(Bytes(record->begin(), record->begin() + 5), plain);
}

} // namespace
} // namespace vucansim::testing
