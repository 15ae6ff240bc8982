#include "util/SystemProxy.h"
#include "platform/ProxySettings.h"

#include <wx/url.h>

namespace zelutil {

void getSystemProxy(const wxString& url, bool& useProxy, wxString& host, int& port)
{
    (void)url; // the system's HTTP proxy applies to every URL
    useProxy = false;
    platform::ProxySettings settings;
    if (!platform::readProxySettings(settings))
        return;
    if (!settings.hasEnable || settings.enable == 0 || !settings.hasHost)
        return;
    // Only a plain ASCII host is taken; anything else counts as no proxy.
    for (unsigned char c : settings.host) {
        if (c == 0 || c > 0x7F)
            return;
    }
    if (!settings.hasPort)
        return;
    host = wxString::FromAscii(settings.host.c_str());
    port = settings.port;
    useProxy = true;
}

bool isLocalURL(const wxString& url)
{
    return url.Contains("localhost") || url.Contains("192.168.");
}

void getProxyFor(const wxString& url)
{
    bool useProxy = false;
    wxString host;
    int port = 0;
    getSystemProxy(url, useProxy, host, port);
    if (useProxy && !isLocalURL(url))
        wxURL::SetDefaultProxy(wxString::Format("%s:%d", host, port));
}

} // namespace zelutil
