#include "tools/logdecode/LogDecoder.h"

#include "platform/CryptoSetup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

const char magic[] = "0A0A0A0A";
constexpr size_t magicLength = 8;
constexpr size_t fileKeyLength = 56;
constexpr size_t ivLength = 8;
constexpr size_t blockLength = 8;
const std::string closingLine = "Closing log.";
// 32 zero bytes close a log; of the last partial block fewer than 8 stay behind in the cipher.
constexpr size_t minClosingZeros = 25;

std::string openSslError()
{
    const unsigned long code = ERR_get_error();
    if (code == 0)
        return "no detail";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

/// Length of the valid UTF-8 prefix of a line.
size_t validUtf8Prefix(const unsigned char* text, size_t length)
{
    size_t i = 0;
    while (i < length) {
        const unsigned char c = text[i];
        size_t extra;
        unsigned int value;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            value = c & 0x07;
        } else {
            return i;
        }
        if (i + extra >= length)
            return i;
        for (size_t k = 1; k <= extra; ++k) {
            if ((text[i + k] & 0xC0) != 0x80)
                return i;
            value = (value << 6) | (text[i + k] & 0x3F);
        }
        const bool overlong = (extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000);
        if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += extra + 1;
    }
    return length;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

} // namespace

void LogDecoder::KeyFree::operator()(EVP_PKEY* k) const
{
    EVP_PKEY_free(k);
}

LogDecoder::LogDecoder(const std::string& privateKeyPath)
{
    FILE* file = std::fopen(privateKeyPath.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open the private key " + privateKeyPath + ": " + std::strerror(errno));
    key.reset(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    if (!key)
        throw std::runtime_error(privateKeyPath + " holds no readable private key in PEM form (" + openSslError() +
                                 ")");
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw std::runtime_error(privateKeyPath + " is not an RSA private key");
}

LogDecoder::~LogDecoder() = default;

std::vector<unsigned char> LogDecoder::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

LogDecoder::Result LogDecoder::decode(const std::vector<unsigned char>& file) const
{
    const size_t rsaLength = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    const size_t headerLength = magicLength + rsaLength + ivLength;

    if (file.empty())
        throw std::runtime_error("the file is empty");
    const size_t magicSeen = std::min(file.size(), magicLength);
    if (std::memcmp(file.data(), magic, magicSeen) != 0)
        throw std::runtime_error("not a vuCAN log file (it does not start with \"0A0A0A0A\")");
    if (file.size() < headerLength)
        throw std::runtime_error("the file is cut short inside its header: " + std::to_string(file.size()) +
                                 " bytes, the header has " + std::to_string(headerLength));

    // The file key: RSA-OAEP with SHA-1, as the program writes it.
    unsigned char fileKey[512];
    size_t fileKeyGot = sizeof fileKey;
    {
        std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
        if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0)
            throw std::runtime_error("cannot set up RSA decryption (" + openSslError() + ")");
        if (EVP_PKEY_decrypt(ctx.get(), fileKey, &fileKeyGot, file.data() + magicLength, rsaLength) <= 0) {
            ERR_clear_error();
            throw std::runtime_error("the private key does not fit this log file: its file key does not decrypt "
                                     "(a log of another key, or a damaged header)");
        }
    }
    if (fileKeyGot != fileKeyLength) {
        OPENSSL_cleanse(fileKey, sizeof fileKey);
        throw std::runtime_error("damaged header: the file key has " + std::to_string(fileKeyGot) +
                                 " bytes instead of " + std::to_string(fileKeyLength));
    }

    // The key leaves memory however decoding ends.
    struct Cleanse {
        unsigned char* bytes;
        size_t length;
        ~Cleanse() { OPENSSL_cleanse(bytes, length); }
    } cleanse{fileKey, sizeof fileKey};
    const unsigned char* iv = file.data() + magicLength + rsaLength;
    return decodeBody(fileKey, iv, iv + ivLength, file.size() - headerLength, headerLength);
}

LogDecoder::Result LogDecoder::decodeBody(const unsigned char* fileKey, const unsigned char* iv,
                                          const unsigned char* body, size_t bodyLength, size_t headerLength)
{
    const size_t fileSize = headerLength + bodyLength;
    // The body as one CBC chain without padding removal: padding follows only the first line.
    const size_t wholeLength = bodyLength - bodyLength % blockLength;
    std::vector<unsigned char> plain(wholeLength + blockLength);
    int plainLength = 0;
    {
        platform::initCrypto();
        std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
        const bool started = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_bf_cbc(), nullptr, fileKey, iv) == 1;
        if (!started)
            throw std::runtime_error("Blowfish is not available (OpenSSL's legacy provider did not load): " +
                                     openSslError());
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        if (wholeLength > 0 &&
            EVP_DecryptUpdate(ctx.get(), plain.data(), &plainLength, body, static_cast<int>(wholeLength)) != 1)
            throw std::runtime_error("decryption failed (" + openSslError() + ")");
    }
    plain.resize(static_cast<size_t>(plainLength));

    Result result;
    const size_t end = plain.size();
    auto fileOffset = [&](size_t plainOffset) { return headerLength + plainOffset; };
    auto blockStart = [&](size_t plainOffset) { return headerLength + plainOffset - plainOffset % blockLength; };
    auto stop = [&](size_t at, const std::string& problem) {
        result.stoppedAt = at;
        result.problem = problem;
        return result;
    };
    const std::string cutShort = bodyLength % blockLength != 0
                                     ? "the file ends inside a cipher block (" +
                                           std::to_string(bodyLength % blockLength) + " stray bytes after byte " +
                                           std::to_string(fileOffset(end)) + "): it was cut short"
                                     : "the file ends at byte " + std::to_string(fileSize) +
                                           " without the closing line: the run did not end normally, or the file "
                                           "was cut short";

    // Reads one line from `at`; false when no line feed follows (the rest becomes the incomplete record).
    auto readLine = [&](size_t& at, std::string& line, std::string& problem) {
        const unsigned char* start = plain.data() + at;
        const void* feed = std::memchr(start, '\n', end - at);
        const size_t length = feed ? static_cast<const unsigned char*>(feed) - start : end - at;
        const size_t valid = validUtf8Prefix(start, length);
        const void* zero = std::memchr(start, 0, length);
        const size_t zeroAt = zero ? static_cast<const unsigned char*>(zero) - start : length;
        if (valid < length || zeroAt < length) {
            const size_t bad = std::min(valid, zeroAt);
            result.incomplete.assign(reinterpret_cast<const char*>(start), bad);
            problem = "damaged data in the cipher block at byte " + std::to_string(blockStart(at + bad)) +
                      " of the file";
            at += bad;
            return false;
        }
        line.assign(reinterpret_cast<const char*>(start), length);
        if (!feed) {
            result.incomplete = line;
            at = end;
            problem = cutShort;
            return false;
        }
        at += length + 1;
        return true;
    };

    size_t at = 0;
    std::string line;
    std::string problem;
    if (end == 0)
        return stop(fileOffset(0), bodyLength == 0 ? "the file holds no records: it ends after its header" : cutShort);

    // The first line, its padding run, and the repetition of its last partial block.
    if (!readLine(at, line, problem))
        return stop(blockStart(at), problem);
    result.records.push_back(line);
    const size_t tail = (line.size() + 1) % blockLength;
    const size_t padding = blockLength - tail;
    if (end - at < blockLength)
        return stop(fileOffset(at), cutShort);
    for (size_t k = 0; k < padding; ++k)
        if (plain[at + k] != padding)
            return stop(blockStart(at), "damaged padding after the first record in the cipher block at byte " +
                                            std::to_string(blockStart(at)) + " of the file");
    at += padding;
    const size_t firstEnd = at - padding; // the first line's end, line feed included
    if (std::memcmp(plain.data() + at, plain.data() + firstEnd - tail, tail) != 0)
        return stop(blockStart(at), "damaged data after the first record in the cipher block at byte " +
                                        std::to_string(blockStart(at)) + " of the file");
    at += tail;

    // Then line after line, up to the closing zero bytes.
    while (at < end) {
        if (plain[at] == 0) {
            const size_t zerosFrom = at;
            while (at < end && plain[at] == 0)
                ++at;
            if (at < end || result.records.back() != closingLine)
                return stop(blockStart(zerosFrom), "damaged data in the cipher block at byte " +
                                                       std::to_string(blockStart(zerosFrom)) + " of the file");
            if (bodyLength % blockLength != 0)
                return stop(fileOffset(end), cutShort);
            if (at - zerosFrom < minClosingZeros)
                return stop(fileOffset(end), "the file is cut short after its closing line");
            result.closed = true;
            result.stoppedAt = fileSize;
            return result;
        }
        if (!readLine(at, line, problem))
            return stop(blockStart(at), problem);
        result.records.push_back(line);
    }
    return stop(fileOffset(end), cutShort);
}
