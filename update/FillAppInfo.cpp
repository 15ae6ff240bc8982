// The tool's self-description for the update server.
#include "update/FillAppInfo.h"

#include "rpc/updaterpc.pb.h"

#include <wx/intl.h>
#include <wx/utils.h>

namespace {

// UTF-8 whatever the locale, so non-ASCII descriptions reach the server as they are.
std::string utf8(const wxString& text)
{
    return text.utf8_string();
}

} // namespace

void FillAppInfo(qorcode::pbAppInfo* info)
{
    if (!info)
        return;
    info->set_app_version(VUCAN_APP_VERSION);
    info->set_platform("mac");
    info->set_os_description(utf8(wxGetOsDescription()));
    const wxLocale* locale = wxGetLocale();
    info->set_locale_name(locale ? utf8(locale->GetCanonicalName()) : std::string());
}
