#pragma once
#include "util/Exception.h"

namespace zelutil {

/// Failure of a port, a file or the device link.
class IOException : public Exception {
public:
    /// Stores the text (up to its first NUL character) as UTF-8 and the code.
    IOException(const wxString& message, int code);
    /// Copies message and code.
    IOException(const IOException& other) = default;
    /// Copies message and code.
    IOException& operator=(const IOException& other) = default;
    /// Nothing of its own to free.
    ~IOException() override;

    /// "IOException".
    const char* getClassName() const override;
};

} // namespace zelutil
