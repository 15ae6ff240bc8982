/*
 * Wraps OpenSSL's EVP interface for AES-256-CBC with its default PKCS #7 padding, and supplies the
 * two fixed keys and random bytes for IVs. encrypt and decrypt each build a fresh cipher context
 * through start, run one update and one final step, then shrink the output to the bytes actually
 * produced. The context is freed by its unique_ptr on every path, including when an exception is
 * thrown.
 */
#include "link/AesCbc.h"

#include "platform/CryptoSetup.h"
#include "util/Exception.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qorcode {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The controller holds the same two keys.
const uint8_t kValueKey[AesCbc::kKeySize] = {0x51, 0x4F, 0x52, 0x76, 0x75, 0x43, 0x41, 0x4E, 0x2D, 0x76, 0x61,
                                             0x6C, 0x75, 0x65, 0x2D, 0x6B, 0x65, 0x79, 0x2D, 0x31, 0x9A, 0x3C,
                                             0x5E, 0x71, 0x08, 0xD4, 0x2B, 0xE6, 0x17, 0x93, 0xC0, 0x4F};
const uint8_t kRecordKey[AesCbc::kKeySize] = {0x51, 0x4F, 0x52, 0x76, 0x75, 0x43, 0x41, 0x4E, 0x2D, 0x72, 0x65,
                                              0x63, 0x6F, 0x72, 0x64, 0x2D, 0x6B, 0x65, 0x79, 0x2D, 0x32, 0x6E,
                                              0xB1, 0x04, 0x7D, 0x29, 0xF3, 0x86, 0x5A, 0xC8, 0x1E, 0x60};

// Calls platform::initCrypto before each context is made; encrypt is 1 to encrypt and 0 to
// decrypt, as EVP_CipherInit_ex takes it.
CipherContext start(const uint8_t* key, const uint8_t* iv, int encrypt)
{
    platform::initCrypto();
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt) != 1)
        throw zelutil::Exception("Init failed", -1);
    return context;
}

} // namespace

const uint8_t* AesCbc::valueKey()
{
    return kValueKey;
}

const uint8_t* AesCbc::recordKey()
{
    return kRecordKey;
}

std::vector<uint8_t> AesCbc::encrypt(const uint8_t* key, const uint8_t* iv, const uint8_t* data, std::size_t length)
{
    CipherContext context = start(key, iv, 1);
    // Padding adds 1 to 16 bytes, so length + 16 always holds the result; e.g. 4 bytes in give 16
    // out, and 16 bytes in give 32.
    std::vector<uint8_t> out(length + kBlockSize);
    int produced = 0;
    int last = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &produced, data, static_cast<int>(length)) != 1
        || EVP_CipherFinal_ex(context.get(), out.data() + produced, &last) != 1)
        throw zelutil::Exception("Update failed", -1);
    out.resize(static_cast<std::size_t>(produced + last));
    return out;
}

bool AesCbc::decrypt(const uint8_t* key, const uint8_t* iv, const uint8_t* data, std::size_t length,
                     std::vector<uint8_t>& plain)
{
    CipherContext context = start(key, iv, 0);
    // Plaintext never exceeds the input, and the spare block gives the update step room; the
    // vector is shrunk afterwards.
    plain.assign(length + kBlockSize, 0);
    int produced = 0;
    if (EVP_CipherUpdate(context.get(), plain.data(), &produced, data, static_cast<int>(length)) != 1) {
        plain.clear();
        return false;
    }
    int last = 0;
    const bool padded = EVP_CipherFinal_ex(context.get(), plain.data() + produced, &last) == 1;
    // On a failed padding check the final block's bytes are dropped, and only what the update step
    // released is kept.
    plain.resize(static_cast<std::size_t>(produced + (padded ? last : 0)));
    return padded;
}

std::vector<uint8_t> AesCbc::randomBytes(std::size_t count)
{
    std::vector<uint8_t> bytes(count);
    // RAND_bytes is skipped for zero, so an empty request returns an empty vector.
    if (count && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw zelutil::Exception("Random generator failed", -1);
    return bytes;
}

} // namespace qorcode
