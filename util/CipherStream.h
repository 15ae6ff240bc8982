#pragma once
#include "util/Cipher.h"

#include <openssl/evp.h>

/// Owns the OpenSSL cipher context shared by the encrypting and decrypting streams.
class CipherStream {
public:
    /// Starts the cipher with the cipher's default key length; enc 1 encrypts, 0 decrypts. Logs "Init failed".
    CipherStream(const Cipher& cipher, const unsigned char* key, const unsigned char* iv, int enc);
    /// Frees the cipher context.
    virtual ~CipherStream();
    CipherStream(const CipherStream&) = delete;
    CipherStream& operator=(const CipherStream&) = delete;

    /// Whether the cipher started; a stream that did not refuses reads and writes.
    bool isCipherReady() const { return context != nullptr; }
    /// The cipher's block size (1 for a stream cipher, 0 when it did not start).
    int cipherBlockSize() const { return blockSizeOfCipher; }

protected:
    /// Null when the cipher failed to start.
    EVP_CIPHER_CTX* context = nullptr;

private:
    int blockSizeOfCipher = 0;
};
