#pragma once
#include "util/CZELObject.h"

#include <exception>
#include <string>

namespace zelutil {

/// Root of the exception family: a UTF-8 message and an integer code (-1 when there is no particular code).
class Throwable : public CZELObject, public std::exception {
public:
    /// Copies message and code; the copy builds its own wide text on first use.
    Throwable(const Throwable& other);
    /// Copies message and code; the wide text is built again on first use.
    Throwable& operator=(const Throwable& other);
    /// Virtual: the family is caught and deleted through this class.
    ~Throwable() override;

    /// "Throwable".
    const char* getClassName() const override;
    /// The UTF-8 message, valid while the exception lives.
    const char* what() const noexcept override;
    /// The message as wide text, decoded from UTF-8 on first call and kept.
    virtual const wchar_t* getMessage() const;
    /// The code.
    virtual int getCode() const;

protected:
    /// Only subclasses make new exceptions; the message is UTF-8.
    Throwable(std::string utf8Message, int code);

    std::string message;
    int code;
    mutable std::wstring wideMessage;
};

} // namespace zelutil
