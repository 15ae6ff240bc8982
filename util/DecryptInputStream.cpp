/*
 * Decrypts the parent stream on demand. OnSysRead hands out bytes from a small plaintext buffer
 * and calls refill whenever it is drained. refill reads one cipher block at a time until the
 * cipher yields plaintext or the parent ends; at the end the final step runs once and sets
 * finalDone, after which the stream reports end of file.
 */
#include "util/DecryptInputStream.h"

#include <algorithm>
#include <cstring>
#include <wx/log.h>

DecryptInputStream::DecryptInputStream(wxInputStream& parent, const Cipher& cipher, const unsigned char* key,
                                       const unsigned char* iv)
    : wxFilterInputStream(parent), CipherStream(cipher, key, iv, 0), blockSize(cipherBlockSize())
{
}

DecryptInputStream::~DecryptInputStream() = default;

size_t DecryptInputStream::OnSysRead(void* buffer, size_t size)
{
    // Without a cipher context or a usable block size nothing can be decrypted, so the read fails
    // at once.
    if (!context || blockSize < 1) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    auto* output = static_cast<unsigned char*>(buffer);
    size_t given = 0;
    while (given < size) {
        if (plainPosition == plainLength) {
            // Plaintext of the final step is handed out in full before the stream ends.
            if (finalDone) {
                if (m_lasterror == wxSTREAM_NO_ERROR)
                    m_lasterror = wxSTREAM_EOF;
                break;
            }
            refill();
            continue;
        }
        const size_t count = std::min(size - given, static_cast<size_t>(plainLength - plainPosition));
        std::memcpy(output + given, plainBuffer + plainPosition, count);
        plainPosition += static_cast<int>(count);
        given += count;
    }
    return given;
}

void DecryptInputStream::refill()
{
    plainPosition = 0;
    plainLength = 0;
    unsigned char cipherText[EVP_MAX_BLOCK_LENGTH];
    wxInputStream* parent = GetFilterInputStream();
    for (;;) {
        // Reads at most one block; a short read still goes to the cipher, which buffers partial
        // input.
        parent->Read(cipherText, static_cast<size_t>(blockSize));
        const size_t got = parent->LastRead();
        if (got == 0) {
            if (parent->GetLastError() == wxSTREAM_READ_ERROR) {
                m_lasterror = wxSTREAM_READ_ERROR;
            } else if (EVP_CipherFinal_ex(context, plainBuffer, &plainLength) != 1) {
                wxLogError("Final failed");
                plainLength = 0;
            }
            finalDone = true;
            return;
        }
        // The cipher holds the last block back until it knows whether it is the final one.
        if (EVP_CipherUpdate(context, plainBuffer, &plainLength, cipherText, static_cast<int>(got)) != 1) {
            wxLogError("Update failed");
            plainLength = 0;
        }
        // An update that only buffered input yields zero bytes, so the loop reads the next block
        // instead of returning an empty buffer.
        if (plainLength > 0)
            return;
    }
}
