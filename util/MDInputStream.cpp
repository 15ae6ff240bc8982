/*
 * Reads through to the parent, copies its error state, digests only the bytes actually read, and
 * finishes the digest once the parent reports its end.
 */
#include "util/MDInputStream.h"

MDInputStream::MDInputStream(wxInputStream& parent, const EVP_MD* algorithm)
    : wxFilterInputStream(parent), MDStream(algorithm)
{
}

MDInputStream::~MDInputStream() = default;

size_t MDInputStream::OnSysRead(void* buffer, size_t size)
{
    wxInputStream* parent = GetFilterInputStream();
    parent->Read(buffer, size);
    const size_t count = parent->LastRead();
    m_lasterror = parent->GetLastError();
    digestUpdate(buffer, count);
    if (parent->Eof() || m_lasterror == wxSTREAM_EOF)
        digestFinish();
    return count;
}
