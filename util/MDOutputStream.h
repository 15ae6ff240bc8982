#pragma once
#include "util/MDStream.h"

#include <wx/stream.h>

/// Passes bytes to the parent stream and digests those the parent took; the first Sync finishes the digest.
class MDOutputStream : public wxFilterOutputStream, public MDStream {
public:
    /// A filter on `parent` (not owned, never closed).
    MDOutputStream(wxOutputStream& parent, const EVP_MD* algorithm);
    /// Syncs the parent; does not finish the digest.
    ~MDOutputStream() override;

    /// Syncs the parent, then finishes the digest if it is not finished yet.
    void Sync() override;

protected:
    /// Writes to the parent and digests what it took.
    size_t OnSysWrite(const void* buffer, size_t size) override;
};
