/*
 * Builds link failures whose code carries a failure kind, or any code with a free text. The
 * kind-taking constructors hand the base an empty text and then set message from kindMessage.
 * kindMessage picks a translated text per kind, inserts the detail only for kind 0, and returns
 * the result as UTF-8.
 */
#include "link/CLinkException.h"

#include <exception>
#include <wx/log.h>
#include <wx/translation.h>

namespace qorcode {
namespace {

// The message of a kind; a null detail gives kind 0 its short form.
std::string kindMessage(int type, const wxString* detail)
{
    try {
        wxString text;
        switch (type) {
        case CLinkException::LinkError:
            if (detail)
                text = wxString::Format(wxGetTranslation("Link error received from interface: %s"), *detail);
            else
                text = wxGetTranslation("Link error received from interface");
            break;
        case CLinkException::InvalidResponse:
            text = wxGetTranslation("Invalid response received from interface");
            break;
        case CLinkException::FirmwareCorrupt:
            text = wxGetTranslation("Interface firmware is corrupt");
            break;
        case CLinkException::Timeout:
            text = wxGetTranslation("Timeout while receiving data");
            break;
        default:
            // Codes outside 0 to 3, such as -1, get the generic protocol text with the number in
            // it.
            text = wxString::Format(wxGetTranslation("Error in protocol:%d"), type);
            break;
        }
        const wxScopedCharBuffer utf8 = text.utf8_str();
        return std::string(utf8.data(), utf8.length());
    } catch (const std::exception&) {
        // An encoding failure is logged and leaves the message empty instead of escaping the
        // constructor.
        wxLogError("Character encoding failed");
        return std::string();
    }
}

} // namespace

// A null text gives an empty message rather than reaching the conversion.
CLinkException::CLinkException(const char* text, int errorCode)
    : zelutil::IOException(wxString::FromUTF8(text ? text : ""), errorCode)
{
}

CLinkException::CLinkException(int type, const wchar_t* detail) : zelutil::IOException(wxString(), type)
{
    if (detail) {
        const wxString wide(detail);
        // The base holds an empty text until message is set here from the kind.
        message = kindMessage(type, &wide);
    } else {
        message = kindMessage(type, nullptr);
    }
}

CLinkException::CLinkException(int type, const char* detail) : zelutil::IOException(wxString(), type)
{
    if (detail) {
        const wxString decoded = wxString::FromUTF8(detail);
        message = kindMessage(type, &decoded);
    } else {
        message = kindMessage(type, nullptr);
    }
}

CLinkException::CLinkException(int type) : CLinkException(type, static_cast<const char*>(nullptr)) {}

// A literal nullptr would be ambiguous between the char and wchar_t overloads; this exact match
// forwards to the kind-only form.
CLinkException::CLinkException(int type, std::nullptr_t) : CLinkException(type) {}

CLinkException::CLinkException(const CLinkException& other) = default;

const char* CLinkException::getClassName() const
{
    return "CLinkException";
}

} // namespace qorcode
