/*
 * Encrypts block-aligned input with EVP padding turned off. OnSysWrite holds a remainder shorter
 * than a block in pending, joins it with new data and writes the ciphertext of whole blocks to the
 * parent. finalise, run once from Sync or the destructor, appends the padding block.
 */
#include "util/EncryptOutputStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

// OpenSSL 3 drops the pending bytes at its final step, so padding is done here: EVP only ever sees whole
// blocks, and the pending remainder stays ours to carry into the block after a Sync.

EncryptOutputStream::EncryptOutputStream(wxOutputStream& parent, const Cipher& cipher, const unsigned char* key,
                                         const unsigned char* iv)
    : wxFilterOutputStream(parent), CipherStream(cipher, key, iv, 1)
{
    // With padding off, partial blocks stay inside this class and EVP never pads.
    if (context)
        EVP_CIPHER_CTX_set_padding(context, 0);
}

EncryptOutputStream::~EncryptOutputStream()
{
    if (!finalised)
        finalise();
}

void EncryptOutputStream::Sync()
{
    if (!finalised)
        finalise();
}

size_t EncryptOutputStream::OnSysWrite(const void* buffer, size_t size)
{
    if (!context || cipherBlockSize() < 1) {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    const size_t block = static_cast<size_t>(cipherBlockSize());
    const auto* input = static_cast<const unsigned char*>(buffer);
    const size_t total = static_cast<size_t>(pendingLength) + size;
    // Room for every whole block of pending plus new bytes and one spare block; with 5 pending, 30
    // new and block 16, total is 35 and the buffer holds 48.
    std::vector<unsigned char> cipherText(total - total % block + block);
    size_t produced = 0;
    bool failed = false;
    size_t consumed = 0;

    if (total >= block) {
        if (pendingLength > 0) {
            // Tops up the pending block from the input first; in the example 11 input bytes
            // complete it and one block is encrypted.
            consumed = block - static_cast<size_t>(pendingLength);
            std::memcpy(pending + pendingLength, input, consumed);
            int out = 0;
            failed = EVP_CipherUpdate(context, cipherText.data(), &out, pending, static_cast<int>(block)) != 1;
            produced += static_cast<size_t>(out);
            pendingLength = 0;
        }
        // Whole blocks left in the input: 30 minus 11 is 19, so 16 bytes are encrypted and 3 carry
        // over.
        const size_t whole = (size - consumed) - (size - consumed) % block;
        // EVP takes an int count: feed large writes in slices.
        const size_t slice = 1u << 30;
        for (size_t done = 0; !failed && done < whole;) {
            const size_t now = std::min(slice, whole - done);
            int out = 0;
            failed = EVP_CipherUpdate(context, cipherText.data() + produced, &out, input + consumed + done,
                                      static_cast<int>(now)) != 1;
            produced += static_cast<size_t>(out);
            done += now;
        }
        consumed += whole;
    }
    // The remainder is always shorter than a block; when total is under a block, all input lands
    // here and nothing is encrypted.
    std::memcpy(pending + pendingLength, input + consumed, size - consumed);
    pendingLength += static_cast<int>(size - consumed);

    wxOutputStream* parent = GetFilterOutputStream();
    parent->Write(cipherText.data(), produced);
    m_lasterror = failed ? wxSTREAM_WRITE_ERROR : parent->GetLastError();
    // Reports ciphertext bytes the parent took, not input bytes consumed.
    return parent->LastWrite();
}

void EncryptOutputStream::finalise()
{
    finalised = true;
    const int block = cipherBlockSize();
    if (!context || block <= 1)
        return;
    // The padded block is encrypted in the chain; the pending bytes stay pending.
    unsigned char padded[EVP_MAX_BLOCK_LENGTH];
    std::memcpy(padded, pending, static_cast<size_t>(pendingLength));
    // With 5 pending and block 16, eleven bytes of value 11 follow; with none pending, a whole
    // block of bytes of value 16 is encrypted.
    const int padding = block - pendingLength;
    std::memset(padded + pendingLength, padding, static_cast<size_t>(padding));
    unsigned char cipherText[EVP_MAX_BLOCK_LENGTH];
    int out = 0;
    if (EVP_CipherUpdate(context, cipherText, &out, padded, block) != 1)
        return;
    GetFilterOutputStream()->Write(cipherText, static_cast<size_t>(out));
}
