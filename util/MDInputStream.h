#pragma once
#include "util/MDStream.h"

#include <wx/stream.h>

/// Digests the bytes read from the parent stream; the parent's end finishes the digest.
class MDInputStream : public wxFilterInputStream, public MDStream {
public:
    /// A filter on `parent` (not owned, never closed).
    MDInputStream(wxInputStream& parent, const EVP_MD* algorithm);
    /// Leaves the parent open.
    ~MDInputStream() override;

protected:
    /// Reads from the parent and digests what came.
    size_t OnSysRead(void* buffer, size_t size) override;
};
