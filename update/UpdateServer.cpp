// The update server's configured address, extra trusted CA and contact address.
#include "update/UpdateServer.h"

#include "SupportContact.h"

#include <cstdlib>

namespace update {

namespace {

wxString fromEnvironment(const char* name, const char* builtIn)
{
    const char* value = std::getenv(name);
    return wxString::FromUTF8(value && *value ? value : builtIn);
}

} // namespace

wxString ServerURL()
{
    return fromEnvironment("VUCAN_UPDATE_URL", VUCAN_UPDATE_URL_DEFAULT);
}

wxString ExtraCAFile()
{
    const char* value = std::getenv("VUCAN_UPDATE_CA");
    // Set but empty: explicitly no extra CA.
    return wxString::FromUTF8(value ? value : VUCAN_UPDATE_CA_DEFAULT);
}

wxString ContactAddress()
{
    // The failure texts are pages: a contact such as "Support <support@example.com>" must show whole.
    wxString page;
    for (const wxUniChar c : wxString::FromUTF8(kSupportContact)) {
        if (c == '<')
            page += wxT("&lt;");
        else if (c == '>')
            page += wxT("&gt;");
        else if (c == '&')
            page += wxT("&amp;");
        else if (c == '"')
            page += wxT("&quot;");
        else
            page += c;
    }
    return page;
}

} // namespace update
