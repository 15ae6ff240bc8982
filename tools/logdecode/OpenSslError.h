#pragma once
// The text of OpenSSL's oldest queued error, for the decoder's messages.

#include <string>

#include <openssl/err.h>

/// Takes OpenSSL's oldest queued error as text ("no detail" when none is queued).
inline std::string openSslError()
{
    const unsigned long code = ERR_get_error();
    if (code == 0)
        return "no detail";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}
