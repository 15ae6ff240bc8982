#pragma once

#include <wx/string.h>

namespace zelutil {

/// The system's HTTP proxy for every URL: useProxy is true only when it is enabled with an ASCII host and a port.
void getSystemProxy(const wxString& url, bool& useProxy, wxString& host, int& port);

/// Sets the toolkit's default proxy for its URL classes unless the URL is local ("localhost", "192.168.").
void getProxyFor(const wxString& url);

/// Whether the URL text names a local address that never goes through a proxy.
bool isLocalURL(const wxString& url);

} // namespace zelutil
