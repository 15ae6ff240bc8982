// Log files that users hand in, damaged or forged: whole files through the decoder, and bodies behind a valid
// header (the fuzz input is the plaintext, encrypted here as the program writes it). The decoder never throws
// past its header checks, hands out only lines the file holds, in order, and says where and why it stopped.
#include "platform/CryptoSetup.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tools/logdecode/LogDecoder.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const size_t kFileKeyLength = 56;
const size_t kIvLength = 8;
const size_t kBlock = 8;

// A valid header for one fixed file key and IV: the magic, the key sealed for the test key, the IV.
struct Header {
    std::vector<uint8_t> bytes;
    uint8_t fileKey[kFileKeyLength];
    uint8_t iv[kIvLength];
};

const Header& header()
{
    static Header h = [] {
        Header out;
        for (size_t i = 0; i < kFileKeyLength; ++i)
            out.fileKey[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
        for (size_t i = 0; i < kIvLength; ++i)
            out.iv[i] = static_cast<uint8_t>(i * 11 + 3);
        std::ifstream in(VUCAN_SOURCE_DIR "/resources/keys/log-test-public.der", std::ios::binary);
        const std::vector<uint8_t> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const uint8_t* p = der.data();
        EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
        FUZZ_REQUIRE(key, "test public key unreadable");
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        size_t sealedLength = 0;
        FUZZ_REQUIRE(ctx && EVP_PKEY_encrypt_init(ctx) > 0 &&
                         EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
                         EVP_PKEY_encrypt(ctx, nullptr, &sealedLength, out.fileKey, kFileKeyLength) > 0,
                     "cannot seal the file key");
        std::vector<uint8_t> sealed(sealedLength);
        FUZZ_REQUIRE(EVP_PKEY_encrypt(ctx, sealed.data(), &sealedLength, out.fileKey, kFileKeyLength) > 0,
                     "cannot seal the file key");
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(key);
        const char magic[] = "0A0A0A0A";
        out.bytes.assign(magic, magic + 8);
        out.bytes.insert(out.bytes.end(), sealed.begin(), sealed.begin() + sealedLength);
        out.bytes.insert(out.bytes.end(), out.iv, out.iv + kIvLength);
        return out;
    }();
    return h;
}

const LogDecoder& decoder()
{
    static LogDecoder d(VUCAN_SOURCE_DIR "/tests/keys/log-test-private.pem");
    return d;
}

// A decoder for whole files with a 1024-bit key of its own: random headers never unseal, and the smaller key
// makes each refusal several times cheaper, so the fuzzer gets through many more files.
const LogDecoder& quickDecoder()
{
    static const std::unique_ptr<LogDecoder> d = [] {
        EVP_PKEY* key = EVP_RSA_gen(1024);
        FUZZ_REQUIRE(key, "cannot make an RSA key");
        char path[] = "/tmp/vucan-fuzz-key-XXXXXX";
        const int fd = mkstemp(path);
        FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
        FUZZ_REQUIRE(file && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
                     "cannot write the key");
        std::fclose(file);
        EVP_PKEY_free(key);
        auto made = std::make_unique<LogDecoder>(path);
        std::remove(path);
        return made;
    }();
    return *d;
}

// Blowfish-CBC without padding over whole blocks, as the log's cipher chain runs. The key schedule is made once
// (it costs more than a whole short log); each call starts the chain afresh from the IV.
std::vector<uint8_t> encrypt(const std::vector<uint8_t>& plain)
{
    static EVP_CIPHER_CTX* const ctx = [] {
        EVP_CIPHER_CTX* made = EVP_CIPHER_CTX_new();
        FUZZ_REQUIRE(made && EVP_EncryptInit_ex(made, EVP_bf_cbc(), nullptr, header().fileKey, nullptr) == 1,
                     "no Blowfish");
        EVP_CIPHER_CTX_set_padding(made, 0);
        return made;
    }();
    FUZZ_REQUIRE(EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, header().iv) == 1, "cannot restart the chain");
    std::vector<uint8_t> out(plain.size() + kBlock);
    int n = 0;
    FUZZ_REQUIRE(plain.empty() || EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(),
                                                    static_cast<int>(plain.size())) == 1,
                 "encryption failed");
    out.resize(static_cast<size_t>(n));
    return out;
}

void requireSound(const DecodedLog& r, size_t fileSize)
{
    FUZZ_REQUIRE(r.stoppedAt <= fileSize, "stopped at %zu of %zu", r.stoppedAt, fileSize);
    FUZZ_REQUIRE(r.closed == r.problem.empty(), "closed %d with problem '%s'", r.closed, r.problem.c_str());
    FUZZ_REQUIRE(!r.closed || (r.stoppedAt == fileSize && !r.records.empty() && r.records.back() == "Closing log."),
                 "closed without reading the whole file up to its closing line");
    for (const std::string& line : r.records)
        FUZZ_REQUIRE(line.find('\n') == std::string::npos && line.find('\0') == std::string::npos,
                     "a record holds a line feed or a zero byte");
    FUZZ_REQUIRE(r.incomplete.find('\n') == std::string::npos, "the incomplete line holds a line feed");
}

// The first line is followed by one block of padding and repetition; the other lines follow one another.
void requireFromPlaintext(const DecodedLog& r, const std::vector<uint8_t>& plain)
{
    const std::string text(plain.begin(), plain.end());
    if (r.records.empty()) {
        FUZZ_REQUIRE(text.compare(0, r.incomplete.size(), r.incomplete) == 0, "incomplete first line invented");
        return;
    }
    FUZZ_REQUIRE(text.compare(0, r.records[0].size() + 1, r.records[0] + "\n") == 0, "first line invented");
    std::string rest;
    for (size_t i = 1; i < r.records.size(); ++i)
        rest += r.records[i] + "\n";
    rest += r.incomplete;
    const size_t start = r.records[0].size() + 1 + kBlock;
    FUZZ_REQUIRE(start <= text.size() || rest.empty(), "lines after the end of the plaintext");
    FUZZ_REQUIRE(rest.empty() || text.compare(start, rest.size(), rest) == 0, "later lines invented");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::initCrypto();
    header();
    decoder();
    quickDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    if (mode < 16) {
        // A whole file as it comes.
        const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();
        try {
            requireSound(quickDecoder().decode(file), file.size());
        } catch (const std::runtime_error&) {
            // Only the header may be refused as a whole.
        }
        return 0;
    }
    // A valid header, a body encrypted from the input's plaintext, and 0 to 7 stray bytes of a cut block.
    const size_t stray = mode % kBlock;
    std::vector<uint8_t> plain = in.ConsumeRemainingBytes<uint8_t>();
    plain.resize(plain.size() - plain.size() % kBlock);
    std::vector<uint8_t> body = encrypt(plain);
    body.insert(body.end(), stray, 0x5A);
    const Header& h = header();
    const DecodedLog r = LogDecoder::decodeBody(h.fileKey, h.iv, body.data(), body.size(), h.bytes.size());
    requireSound(r, h.bytes.size() + body.size());
    requireFromPlaintext(r, plain);
    FUZZ_REQUIRE(stray == 0 || !r.closed, "a file with a cut block counts as closed");
    if (mode == 0xFF) {
        // Through the header too, now and then (the key unsealing is slow): the same result.
        std::vector<uint8_t> file = h.bytes;
        file.insert(file.end(), body.begin(), body.end());
        const DecodedLog whole = decoder().decode(file);
        FUZZ_REQUIRE(whole.records == r.records && whole.incomplete == r.incomplete && whole.closed == r.closed &&
                         whole.problem == r.problem && whole.stoppedAt == r.stoppedAt,
                     "the whole file decodes otherwise than its body");
    }
    return 0;
}
