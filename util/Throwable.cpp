/*
 * Exception base holding a UTF-8 message and a code. A wide copy of the message is decoded on
 * demand and cached in each object.
 */
#include "util/Throwable.h"

#include <utility>
#include <wx/string.h>

namespace zelutil {

Throwable::Throwable(std::string utf8Message, int code) : message(std::move(utf8Message)), code(code) {}

Throwable::Throwable(const Throwable& other)
    : CZELObject(other), std::exception(other), message(other.message), code(other.code)
{
}

Throwable& Throwable::operator=(const Throwable& other)
{
    if (this != &other) {
        message = other.message;
        code = other.code;
        // Clearing the cache makes the next getMessage decode the newly assigned message rather
        // than return the old one.
        wideMessage.clear();
    }
    return *this;
}

Throwable::~Throwable() = default;

const char* Throwable::getClassName() const
{
    return "Throwable";
}

const char* Throwable::what() const noexcept
{
    return message.c_str();
}

const wchar_t* Throwable::getMessage() const
{
    // An empty message skips decoding and returns the empty cache. The returned pointer stays
    // valid until assignment clears the cache.
    if (wideMessage.empty() && !message.empty())
        wideMessage = wxString::FromUTF8(message.data(), message.size()).ToStdWstring();
    return wideMessage.c_str();
}

int Throwable::getCode() const
{
    return code;
}

} // namespace zelutil
