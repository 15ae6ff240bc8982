#pragma once
#include "util/CipherStream.h"

#include <wx/stream.h>

/// Decrypts what it reads from the parent stream (PKCS#7 padding checked and removed at the end).
class DecryptInputStream : public wxFilterInputStream, public CipherStream {
public:
    /// A filter on `parent` (not owned, never closed).
    DecryptInputStream(wxInputStream& parent, const Cipher& cipher, const unsigned char* key,
                       const unsigned char* iv);
    /// Leaves the parent open.
    ~DecryptInputStream() override;

protected:
    /// Hands out decrypted bytes until `size` are given or the stream ends.
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    void refill();

    unsigned char plainBuffer[64];
    int plainLength = 0;
    int plainPosition = 0;
    int blockSize = 0;
    bool finalDone = false;
};
