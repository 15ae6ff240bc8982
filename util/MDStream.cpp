/*
 * Wraps an OpenSSL digest context: updates feed it until digestFinish stores the result, after
 * which updates are ignored.
 */
#include "util/MDStream.h"

MDStream::MDStream(const EVP_MD* algorithm) : context(EVP_MD_CTX_new())
{
    // A null algorithm or a failed init frees the context, so every later update and finish does
    // nothing.
    if (context && (!algorithm || EVP_DigestInit_ex(context, algorithm, nullptr) != 1)) {
        EVP_MD_CTX_free(context);
        context = nullptr;
    }
}

MDStream::~MDStream()
{
    EVP_MD_CTX_free(context);
    delete[] digest;
}

void MDStream::digestUpdate(const void* bytes, size_t count)
{
    if (context && !digest && count > 0)
        EVP_DigestUpdate(context, bytes, count);
}

void MDStream::digestFinish()
{
    if (!context || digest)
        return;
    // The buffer is sized from the context's digest size, for example 32 bytes for SHA-256.
    const int size = EVP_MD_CTX_get_size(context);
    if (size <= 0)
        return;
    auto* result = new unsigned char[static_cast<size_t>(size)];
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context, result, &written) != 1) {
        delete[] result;
        return;
    }
    digest = result;
    digestLength = written;
}
