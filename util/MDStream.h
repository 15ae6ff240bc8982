#pragma once

#include <cstddef>
#include <openssl/evp.h>

/// A message digest of the bytes that pass through a stream.
class MDStream {
public:
    /// Starts a digest with the given algorithm (for example EVP_sha256()).
    explicit MDStream(const EVP_MD* algorithm);
    /// Frees the digest and its context.
    ~MDStream();
    MDStream(const MDStream&) = delete;
    MDStream& operator=(const MDStream&) = delete;

    /// The finished digest, or null while it is still collecting.
    const unsigned char* getDigest() const { return digest; }
    /// Length of the finished digest, 0 while it is still collecting.
    size_t getDigestLength() const { return digestLength; }
    /// Whether the digest is finished.
    bool isDigestFinished() const { return digest != nullptr; }

protected:
    /// Adds bytes to an unfinished digest.
    void digestUpdate(const void* bytes, size_t count);
    /// Finishes the digest (at most once).
    void digestFinish();

private:
    unsigned char* digest = nullptr;
    EVP_MD_CTX* context = nullptr;
    size_t digestLength = 0;
};
