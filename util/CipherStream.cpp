/*
 * Creates the OpenSSL cipher context the stream classes share and frees it on destruction; if any
 * setup step fails, the context stays null and the block size 0.
 */
#include "util/CipherStream.h"
#include "platform/CryptoSetup.h"

#include <wx/log.h>

CipherStream::CipherStream(const Cipher& cipher, const unsigned char* key, const unsigned char* iv, int enc)
{
    // Blowfish lives in OpenSSL's legacy provider; loading is done once per process.
    platform::initCrypto();
    EVP_CIPHER_CTX* candidate = EVP_CIPHER_CTX_new();
    if (!candidate || !cipher.getCipher() ||
        EVP_CipherInit_ex(candidate, cipher.getCipher(), nullptr, key, iv, enc) != 1) {
        wxLogError("Init failed");
        // EVP_CIPHER_CTX_free does nothing on null, so a failed allocation also takes this path.
        EVP_CIPHER_CTX_free(candidate);
        return;
    }
    context = candidate;
    blockSizeOfCipher = EVP_CIPHER_CTX_get_block_size(context);
}

CipherStream::~CipherStream()
{
    EVP_CIPHER_CTX_free(context);
}
