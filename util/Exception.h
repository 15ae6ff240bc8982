#pragma once
#include "util/Throwable.h"

#include <wx/string.h>

namespace zelutil {

/// The library's general failure.
class Exception : public Throwable {
public:
    /// Stores the text (up to its first NUL character) as UTF-8 and the code.
    Exception(const wxString& message, int code);
    /// Copies message and code; the attachment is not copied.
    Exception(const Exception& other);
    /// Copies message and code; the attachment stays as it was.
    Exception& operator=(const Exception& other);
    /// Deletes the attachment when one is set.
    ~Exception() override;

    /// "Exception".
    const char* getClassName() const override;

protected:
    CZELObject* attachment = nullptr; ///< owned; no operation sets it
    int exceptionCode;                ///< copy of the constructor's code
};

} // namespace zelutil
