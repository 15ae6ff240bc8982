/*
 * Exception subclass that only changes the reported class name to IOException.
 */
#include "util/IOException.h"

namespace zelutil {

IOException::IOException(const wxString& message, int code) : Exception(message, code) {}

IOException::~IOException() = default;

const char* IOException::getClassName() const
{
    return "IOException";
}

} // namespace zelutil
