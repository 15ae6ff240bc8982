#pragma once

#include <openssl/evp.h>

/// Names an OpenSSL cipher (for example EVP_bf_cbc() or EVP_aes_256_cbc()); the cipher is not owned.
class Cipher {
public:
    /// Wraps the cipher.
    Cipher(const EVP_CIPHER* cipher) : cipher(cipher) {}
    /// The wrapped cipher.
    const EVP_CIPHER* getCipher() const { return cipher; }

private:
    const EVP_CIPHER* cipher;
};
