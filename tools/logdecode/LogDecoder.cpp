// The log file's header (magic, sealed file key, IV) and the body read behind it, whole or as it comes.
#include "tools/logdecode/LogDecoder.h"

#include "tools/logdecode/LogBodyReader.h"
#include "tools/logdecode/OpenSslError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

// Compared as 8 bytes; the terminating zero is not part of the file.
const char magic[] = "0A0A0A0A";
constexpr size_t magicLength = 8;
constexpr size_t fileKeyLength = 56;
constexpr size_t ivLength = 8;
// Bytes read from a file at a time.
constexpr size_t chunkLength = size_t(1) << 20;

struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// The file key leaves memory however decoding ends.
struct FileKey {
    // Room for the decrypted file key; EVP_PKEY_decrypt gets this size as its limit, and only a
    // 56-byte result is accepted.
    unsigned char bytes[512];
    // Cleansed in the destructor, so the key is wiped when an exception leaves the decode call as
    // well.
    ~FileKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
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
    // The file is closed before the result is checked, so a throw does not leave it open.
    std::fclose(file);
    if (!key)
        throw std::runtime_error(privateKeyPath + " holds no readable private key in PEM form (" + openSslError() +
                                 ")");
    // Only RSA keys are accepted, since the sealed file key is unsealed with RSA-OAEP.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        throw std::runtime_error(privateKeyPath + " is not an RSA private key");
}

LogDecoder::~LogDecoder() = default;

size_t LogDecoder::headerLength() const
{
    // Example: a 2048-bit key gives 8 + 256 + 8 = 272 bytes.
    return magicLength + static_cast<size_t>(EVP_PKEY_get_size(key.get())) + ivLength;
}

void LogDecoder::unsealHeader(const unsigned char* header, size_t length, unsigned char* fileKey) const
{
    const size_t rsaLength = static_cast<size_t>(EVP_PKEY_get_size(key.get()));
    if (length == 0)
        throw std::runtime_error("the file is empty");
    // The magic is checked over whatever bytes exist first, so a short file that is not a log is
    // reported as not a log rather than as a cut header.
    if (std::memcmp(header, magic, std::min(length, magicLength)) != 0)
        throw std::runtime_error("not a vuCAN log file (it does not start with \"0A0A0A0A\")");
    if (length < headerLength())
        throw std::runtime_error("the file is cut short inside its header: " + std::to_string(length) +
                                 " bytes, the header has " + std::to_string(headerLength()));

    // The file key: RSA-OAEP with SHA-1, as the program writes it.
    size_t fileKeyGot = sizeof(FileKey::bytes);
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0)
        throw std::runtime_error("cannot set up RSA decryption (" + openSslError() + ")");
    if (EVP_PKEY_decrypt(ctx.get(), fileKey, &fileKeyGot, header + magicLength, rsaLength) <= 0) {
        // The message gives no OpenSSL detail, so the error queue is cleared to keep a later
        // openSslError from reporting a stale entry.
        ERR_clear_error();
        throw std::runtime_error("the private key does not fit this log file: its file key does not decrypt "
                                 "(a log of another key, or a damaged header)");
    }
    if (fileKeyGot != fileKeyLength)
        throw std::runtime_error("damaged header: the file key has " + std::to_string(fileKeyGot) +
                                 " bytes instead of " + std::to_string(fileKeyLength));
}

DecodedLog LogDecoder::decode(const std::vector<unsigned char>& file) const
{
    FileKey fileKey;
    // unsealHeader throws when the file is shorter than the header, so file.size() - header below
    // cannot wrap around.
    unsealHeader(file.data(), file.size(), fileKey.bytes);
    const size_t header = headerLength();
    return decodeBody(fileKey.bytes, file.data() + header - ivLength, file.data() + header, file.size() - header,
                      header);
}

DecodedLog LogDecoder::decode(std::istream& file, const DecodedLog::RecordSink& sink) const
{
    const size_t header = headerLength();
    // One buffer serves first for the header and then for every body chunk.
    std::vector<unsigned char> bytes(std::max(header, chunkLength));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(header));
    if (file.bad())
        throw std::runtime_error("cannot read the log file");
    FileKey fileKey;
    // gcount is what was actually read, so a file shorter than its header reaches the cut-header
    // message.
    unsealHeader(bytes.data(), static_cast<size_t>(file.gcount()), fileKey.bytes);

    // The IV is the header's last 8 bytes; the reader is built before the loop overwrites the
    // buffer, and the cipher init copies the IV.
    LogBodyReader reader(fileKey.bytes, bytes.data() + header - ivLength, header, sink);
    // At end of file a short read sets failbit, but gcount still reports the final bytes, which
    // are passed on before the loop ends.
    while (file) {
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(chunkLength));
        const size_t got = static_cast<size_t>(file.gcount());
        // Once the reader has stopped, the rest of the file is not read.
        if (got > 0 && !reader.add(bytes.data(), got))
            return reader.finish();
    }
    // badbit tells a read error apart from a normal end of file.
    if (file.bad())
        throw std::runtime_error("cannot read the log file");
    return reader.finish();
}

DecodedLog LogDecoder::decodeBody(const unsigned char* fileKey, const unsigned char* iv, const unsigned char* body,
                                  size_t bodyLength, size_t headerLength)
{
    LogBodyReader reader(fileKey, iv, headerLength, DecodedLog::RecordSink());
    // The whole body goes in one add call; the reader still decrypts it in 64 KiB slices.
    reader.add(body, bodyLength);
    return reader.finish();
}
