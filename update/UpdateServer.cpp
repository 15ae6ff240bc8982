// The update server's configured address, extra trusted CA and contact address.
#include "update/UpdateServer.h"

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
    return wxString::FromUTF8(VUCAN_UPDATE_CONTACT);
}

} // namespace update
