/*
 * Wraps OpenSSL's AES-256-CBC in four calls that all go through one helper, run. That helper
 * builds a fresh cipher context per call, feeds the whole input in one update and then the final
 * step. encrypt and decrypt keep PKCS #7 padding on; the Blocks pair turns it off and so needs a
 * whole number of 16-byte blocks. encryptBlocks and both decrypt calls refuse empty or misaligned
 * input before reaching OpenSSL. The two keys are function-local statics, and randomBytes draws
 * from OpenSSL's generator.
 */
#include "tests/sim/controller/ValueCipher.h"

#include "platform/CryptoSetup.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vucansim {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Returns nothing when the context, init, update or final step fails; enc is 1 to encrypt and 0 to
// decrypt, as EVP_CipherInit_ex takes it.
std::optional<std::vector<uint8_t>> run(const ValueCipher::Key& key, const ValueCipher::Iv& iv,
                                        const std::vector<uint8_t>& in, int enc, bool padding = true)
{
    platform::initCrypto();
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), enc) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    // Update writes at most the input length plus one block less a byte, and final at most one
    // more block, so 32 spare bytes cover both: 20 plain bytes become 32 cipher bytes, within the
    // 52 reserved.
    std::vector<uint8_t> out(in.size() + 32);
    int n = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())) != 1)
        return std::nullopt;
    // On padded decryption a bad pad makes this step fail, so decrypt returns nothing rather than
    // garbage.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
        return std::nullopt;
    // Trims to the bytes actually written by update and final together.
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

} // namespace

// Built once on first use; every call returns the same array.
const ValueCipher::Key& ValueCipher::valueKey()
{
    static const Key key{{0x51, 0x4F, 0x52, 0x76, 0x75, 0x43, 0x41, 0x4E, 0x2D, 0x76, 0x61, 0x6C, 0x75, 0x65, 0x2D, 0x6B,
                          0x65, 0x79, 0x2D, 0x31, 0x9A, 0x3C, 0x5E, 0x71, 0x08, 0xD4, 0x2B, 0xE6, 0x17, 0x93, 0xC0, 0x4F}};
    return key;
}

const ValueCipher::Key& ValueCipher::recordKey()
{
    static const Key key{{0x51, 0x4F, 0x52, 0x76, 0x75, 0x43, 0x41, 0x4E, 0x2D, 0x72, 0x65, 0x63, 0x6F, 0x72, 0x64, 0x2D,
                          0x6B, 0x65, 0x79, 0x2D, 0x32, 0x6E, 0xB1, 0x04, 0x7D, 0x29, 0xF3, 0x86, 0x5A, 0xC8, 0x1E, 0x60}};
    return key;
}

std::vector<uint8_t> ValueCipher::encrypt(const Key& key, const Iv& iv, const std::vector<uint8_t>& plain)
{
    auto out = run(key, iv, plain, 1);
    // Empty output can only mean failure, since padding turns even empty plain text into one
    // 16-byte block.
    return out ? *out : std::vector<uint8_t>{};
}

std::vector<uint8_t> ValueCipher::encryptBlocks(const Key& key, const Iv& iv, const std::vector<uint8_t>& plain)
{
    // Without padding OpenSSL needs whole blocks; checking here returns empty before any cipher
    // work.
    if (plain.empty() || plain.size() % 16 != 0)
        return {};
    auto out = run(key, iv, plain, 1, false);
    return out ? *out : std::vector<uint8_t>{};
}

std::optional<std::vector<uint8_t>> ValueCipher::decrypt(const Key& key, const Iv& iv, const std::vector<uint8_t>& cipher)
{
    // Padded cipher text is always a non-zero multiple of 16 bytes, so other lengths cannot
    // decrypt.
    if (cipher.empty() || cipher.size() % 16 != 0)
        return std::nullopt;
    return run(key, iv, cipher, 0);
}

std::optional<std::vector<uint8_t>> ValueCipher::decryptBlocks(const Key& key, const Iv& iv,
                                                               const std::vector<uint8_t>& cipher)
{
    if (cipher.empty() || cipher.size() % 16 != 0)
        return std::nullopt;
    return run(key, iv, cipher, 0, false);
}

std::vector<uint8_t> ValueCipher::randomBytes(size_t count)
{
    platform::initCrypto();
    std::vector<uint8_t> out(count);
    if (count != 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        out.assign(count, 0x5A);
    return out;
}

} // namespace vucansim
