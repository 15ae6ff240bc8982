/*
 * Writes through to the parent and digests only the bytes it accepted; only Sync finishes the
 * digest, never the destructor.
 */
#include "util/MDOutputStream.h"

MDOutputStream::MDOutputStream(wxOutputStream& parent, const EVP_MD* algorithm)
    : wxFilterOutputStream(parent), MDStream(algorithm)
{
}

MDOutputStream::~MDOutputStream()
{
    GetFilterOutputStream()->Sync();
}

void MDOutputStream::Sync()
{
    GetFilterOutputStream()->Sync();
    // digestFinish ignores calls after the first, so later Syncs only sync the parent.
    digestFinish();
}

size_t MDOutputStream::OnSysWrite(const void* buffer, size_t size)
{
    wxOutputStream* parent = GetFilterOutputStream();
    parent->Write(buffer, size);
    const size_t count = parent->LastWrite();
    m_lasterror = parent->GetLastError();
    digestUpdate(buffer, count);
    return count;
}
