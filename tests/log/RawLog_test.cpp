// The tests' own reading of log files, written against the file layout with raw OpenSSL EVP and RSA calls.
#include "tests/log/RawLog.h"

#include "platform/CryptoSetup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

// The pointer holds null when the file is missing or holds no PEM private key. The FILE is closed
// in both cases before returning.
std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> loadPrivate(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    EVP_PKEY* key = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f)
        std::fclose(f);
    return {key, &EVP_PKEY_free};
}

} // namespace

RawLog RawLog::open(const std::string& path, const std::string& privateKeyPath)
{
    RawLog log;
    std::ifstream in(path, std::ios::binary);
    log.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file shorter than the 272-byte header has no key block or IV to read.
    if (log.bytes.size() < 272) {
        ADD_FAILURE() << path << " has only " << log.bytes.size() << " bytes, less than its header";
        return log;
    }

    auto key = loadPrivate(privateKeyPath);
    if (!key) {
        ADD_FAILURE() << "cannot read " << privateKeyPath;
        return log;
    }
    // RSA-OAEP with SHA-1 for the hash and for MGF1, and no label, spelled out.
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> rsa(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                     &EVP_PKEY_CTX_free);
    // The buffer is 256 bytes, matching the RSA block. fileKeyLength goes in as its capacity and
    // comes back as the real key length; the layout test expects 56.
    unsigned char fileKey[256];
    size_t fileKeyLength = sizeof fileKey;
    const bool decrypted = EVP_PKEY_decrypt_init(rsa.get()) == 1 &&
                           EVP_PKEY_CTX_set_rsa_padding(rsa.get(), RSA_PKCS1_OAEP_PADDING) == 1 &&
                           EVP_PKEY_CTX_set_rsa_oaep_md(rsa.get(), EVP_sha1()) == 1 &&
                           EVP_PKEY_CTX_set_rsa_mgf1_md(rsa.get(), EVP_sha1()) == 1 &&
                           EVP_PKEY_decrypt(rsa.get(), fileKey, &fileKeyLength, log.bytes.data() + 8, 256) == 1;
    if (!decrypted) {
        ADD_FAILURE() << "the file key at bytes 8 to 263 does not decrypt with RSA-OAEP/SHA-1";
        return log;
    }
    log.fileKey.assign(fileKey, fileKey + fileKeyLength);
    log.iv.assign(log.bytes.begin() + 264, log.bytes.begin() + 272);

    // Blowfish-CBC keyed with exactly the first 16 bytes of the file key.
    platform::initCrypto();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> bf(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr),
                                                                    &EVP_CIPHER_free);
    // The body length is rounded down to whole blocks. For example, a 45-byte body decrypts 40
    // bytes and ignores the last 5, matching a live file's missing partial block.
    const size_t bodyLength = log.bytes.size() - 272;
    const size_t whole = bodyLength - bodyLength % 8;
    // Eight spare bytes give EVP_DecryptUpdate room for up to one extra block of output. The
    // vector is then trimmed to what was actually produced.
    log.plain.resize(whole + 8);
    int produced = 0;
    // The cipher is set first and the key length second, so that the key given in the later init
    // call uses only 16 bytes. Padding is switched off and no final call is made, because the body
    // carries its own in-stream padding.
    const bool started = cipher && EVP_DecryptInit_ex(bf.get(), cipher.get(), nullptr, nullptr, nullptr) == 1 &&
                         EVP_CIPHER_CTX_set_key_length(bf.get(), 16) == 1 &&
                         EVP_DecryptInit_ex(bf.get(), nullptr, nullptr, fileKey, log.iv.data()) == 1 &&
                         EVP_CIPHER_CTX_set_padding(bf.get(), 0) == 1;
    // An empty body skips the update, leaving plain empty.
    if (!started || (whole > 0 && EVP_DecryptUpdate(bf.get(), log.plain.data(), &produced,
                                                    log.bytes.data() + 272, static_cast<int>(whole)) != 1)) {
        ADD_FAILURE() << "Blowfish-CBC decryption failed";
        log.plain.clear();
        return log;
    }
    log.plain.resize(static_cast<size_t>(produced));
    return log;
}

std::vector<std::string> plainLines(const std::vector<unsigned char>& plain, size_t* zeroBytes)
{
    std::vector<std::string> lines;
    const std::string text(plain.begin(), plain.end());
    size_t feed = text.find('\n');
    if (feed == std::string::npos) {
        ADD_FAILURE() << "no first line in the plain stream";
        return lines;
    }
    lines.push_back(text.substr(0, feed));
    // Worked example for a 13-byte first line: tail is 5 and m is 3, so three bytes of value 3
    // come next, followed by the line's last five bytes. A tail of 0 gives m = 8 and no repeated
    // bytes.
    const size_t tail = (feed + 1) % 8;
    const size_t m = 8 - tail;
    size_t at = feed + 1;
    // The full 8-byte group after the first line must be present before it can be checked.
    if (text.size() < at + 8) {
        ADD_FAILURE() << "the stream stops inside the first line's padding";
        return lines;
    }
    for (size_t k = 0; k < m; ++k)
        EXPECT_EQ(static_cast<unsigned char>(text[at + k]), m) << "padding byte " << k;
    EXPECT_EQ(text.substr(at + m, tail), text.substr(feed + 1 - tail, tail)) << "repeated bytes of the first line";
    at += 8;
    // Reading stops at the first zero byte, which marks the normal end of the log.
    while (at < text.size() && text[at] != '\0') {
        feed = text.find('\n', at);
        if (feed == std::string::npos)
            break; // an unfinished last line: not a record
        lines.push_back(text.substr(at, feed - at));
        at = feed + 1;
    }
    // The zero bytes are counted from where the lines stop. A stream that ends on an unfinished
    // line counts 0.
    if (zeroBytes) {
        const size_t zerosFrom = at;
        while (at < text.size() && text[at] == '\0')
            ++at;
        *zeroBytes = at - zerosFrom;
    }
    return lines;
}

std::vector<unsigned char> publicDerOf(const std::string& privateKeyPath)
{
    auto key = loadPrivate(privateKeyPath);
    unsigned char* der = nullptr;
    // Given a pointer to null, i2d_PUBKEY allocates the DER buffer. Without a key the length is -1
    // and the result stays empty.
    const int length = key ? i2d_PUBKEY(key.get(), &der) : -1;
    std::vector<unsigned char> bytes;
    if (length > 0)
        bytes.assign(der, der + length);
    OPENSSL_free(der);
    return bytes;
}
