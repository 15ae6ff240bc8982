#pragma once
#include "util/CipherStream.h"

#include <openssl/evp.h>
#include <wx/stream.h>

/// Encrypts everything written to it (CBC chain) and passes the ciphertext to the parent stream.
///
/// The first Sync (or the destructor, when Sync never ran) writes one padded block; the bytes that were
/// pending stay pending and start the next block. Later Syncs write nothing; a remainder shorter than a
/// block that is still pending at destruction after a Sync is never written. Encrypted log files rely on
/// exactly this layout.
class EncryptOutputStream : public wxFilterOutputStream, public CipherStream {
public:
    /// A filter on `parent` (not owned, never closed).
    EncryptOutputStream(wxOutputStream& parent, const Cipher& cipher, const unsigned char* key,
                        const unsigned char* iv);
    /// Finalises as Sync does unless a Sync already ran.
    ~EncryptOutputStream() override;

    /// The first call writes the padded block; later calls do nothing. Never syncs the parent.
    void Sync() override;

protected:
    /// Encrypts whole blocks and writes them to the parent; returns the ciphertext bytes the parent took.
    size_t OnSysWrite(const void* buffer, size_t size) override;

private:
    void finalise();

    bool finalised = false;
    unsigned char pending[EVP_MAX_BLOCK_LENGTH];
    int pendingLength = 0;
};
