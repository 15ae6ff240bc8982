#include "util/Exception.h"

namespace zelutil {

namespace {

// The message ends at its first NUL character, as the C string form of the UTF-8 text does.
std::string utf8UpToNul(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data() ? utf8.data() : "");
}

} // namespace

Exception::Exception(const wxString& message, int code) : Throwable(utf8UpToNul(message), code), exceptionCode(code) {}

Exception::Exception(const Exception& other) : Throwable(other), exceptionCode(other.exceptionCode) {}

Exception& Exception::operator=(const Exception& other)
{
    Throwable::operator=(other);
    exceptionCode = other.exceptionCode;
    return *this;
}

Exception::~Exception()
{
    delete attachment;
}

const char* Exception::getClassName() const
{
    return "Exception";
}

} // namespace zelutil
