// Ciphertext from anywhere, read through the decrypting stream in pieces of any size: the stream must hand out
// exactly what one-shot decryption of the whole ciphertext gives (the final block only when its padding is
// valid), and nothing after its end.
#include "platform/CryptoSetup.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/QuietLog.h"
#include "util/Cipher.h"
#include "util/DecryptInputStream.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>
#include <wx/mstream.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Decrypts the whole ciphertext with one Update and one Final call, giving the reference output
// that the stream must match. When Final fails, which happens with bad padding or a ciphertext
// that is not a whole number of blocks, the held-back last block is dropped and only Update's
// output is kept.
std::vector<uint8_t> oneShot(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv,
                             const std::vector<uint8_t>& cipherText)
{
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    FUZZ_REQUIRE(context && EVP_DecryptInit_ex(context.get(), cipher, nullptr, key, iv) == 1, "no cipher");
    // Update can emit up to one block more than it is given, so this size can never be too small.
    std::vector<uint8_t> plain(cipherText.size() + EVP_MAX_BLOCK_LENGTH);
    int updated = 0;
    FUZZ_REQUIRE(EVP_DecryptUpdate(context.get(), plain.data(), &updated, cipherText.data(),
                                   static_cast<int>(cipherText.size())) == 1,
                 "update failed");
    int finished = 0;
    // A failed Final counts as a final block that gives no bytes, not as a failed run.
    if (EVP_DecryptFinal_ex(context.get(), plain.data() + updated, &finished) != 1)
        finished = 0;
    // For example, 32 bytes of AES ciphertext give 16 bytes from Update, because the last block is
    // held back for its padding, plus 16 minus the padding length from Final.
    plain.resize(static_cast<size_t>(updated + finished));
    return plain;
}

} // namespace

// Runs once per process, before any input, so crypto setup and the quiet log are not repeated for
// each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::initCrypto();
    fuzzsupport::QuietLog::install(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const EVP_CIPHER* cipher = in.ConsumeBool() ? EVP_aes_256_cbc() : EVP_bf_cbc();
    const std::vector<uint8_t> key = in.ConsumeBytes<uint8_t>(EVP_CIPHER_get_key_length(cipher));
    const std::vector<uint8_t> iv = in.ConsumeBytes<uint8_t>(EVP_CIPHER_get_iv_length(cipher));
    // If the input runs out before a full key and IV, there is nothing valid to compare against,
    // so the input is skipped.
    if (key.size() < static_cast<size_t>(EVP_CIPHER_get_key_length(cipher)) ||
        iv.size() < static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher)))
        return 0;
    const uint8_t pieceSeed = in.ConsumeIntegral<uint8_t>();
    const std::vector<uint8_t> cipherText = in.ConsumeRemainingBytes<uint8_t>();
    const std::vector<uint8_t> expected = oneShot(cipher, key.data(), iv.data(), cipherText);

    wxMemoryInputStream parent(cipherText.data(), cipherText.size());
    DecryptInputStream stream(parent, Cipher(cipher), key.data(), iv.data());
    std::vector<uint8_t> got;
    // Piece sizes from 1 to 80 bytes, changing from read to read.
    size_t piece = pieceSeed % 80 + 1;
    // The read cap bounds a stream that never reports its end.
    for (int reads = 0; reads < 100000; ++reads) {
        std::vector<uint8_t> buffer(piece);
        stream.Read(buffer.data(), buffer.size());
        const size_t n = stream.LastRead();
        FUZZ_REQUIRE(n <= buffer.size(), "read %zu into %zu", n, buffer.size());
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        // A read that gives nothing is taken as the end of the stream.
        if (n == 0)
            break;
        piece = (piece * 7 + pieceSeed) % 80 + 1;
    }
    FUZZ_REQUIRE(got == expected, "stream gave %zu bytes, one-shot decryption %zu", got.size(), expected.size());
    // Once the stream has ended, a further read must give nothing, not leftover or repeated bytes.
    uint8_t more[16];
    stream.Read(more, sizeof more);
    FUZZ_REQUIRE(stream.LastRead() == 0, "bytes after the end of the stream");
    return 0;
}
