// The server's texts for the user, with a Latin-1 reading for bytes that are not UTF-8.
#include "update/ServerText.h"

#include <wx/strconv.h>

namespace update {

wxString ServerText(const std::string& bytes)
{
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (!text.empty() || bytes.empty())
        return text;
    // Every byte is a Latin-1 character: the reading cannot fail.
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

} // namespace update
