#pragma once
#include "util/IOException.h"

#include <cstddef>

namespace qorcode {

/// A failure of the link: its code is the kind (0 link error reported, 1 invalid response, 2 interface firmware
/// corrupt, 3 time-out), or -1 for a free text.
class CLinkException : public zelutil::IOException {
public:
    /// Kind of failure carried in the code.
    enum Kind { LinkError = 0, InvalidResponse = 1, FirmwareCorrupt = 2, Timeout = 3 };

    /// A free text (used as given) with any code.
    CLinkException(const char* message, int code);
    /// A failure of the given kind; the detail (wide, may be null) counts only for kind 0.
    CLinkException(int type, const wchar_t* detail);
    /// A failure of the given kind; the detail (UTF-8, may be null) counts only for kind 0.
    CLinkException(int type, const char* detail);
    /// A failure of the given kind without detail.
    explicit CLinkException(int type);
    /// A failure of the given kind without detail (a literal null detail).
    CLinkException(int type, std::nullptr_t);
    /// Copies message and code.
    CLinkException(const CLinkException& other);
    /// Copies message and code.
    CLinkException& operator=(const CLinkException& other) = default;

    /// "CLinkException".
    const char* getClassName() const override;
};

} // namespace qorcode
