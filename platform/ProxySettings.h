#pragma once

#include <string>

namespace platform {

/// The system's HTTP proxy settings; each entry may be absent.
struct ProxySettings {
    bool hasEnable = false; ///< an enable entry exists
    int enable = 0;         ///< the enable entry read as an int (non-zero: on)
    bool hasHost = false;   ///< a host entry exists
    std::string host;       ///< the proxy host as given (not checked for ASCII)
    bool hasPort = false;   ///< a port entry exists
    int port = 0;           ///< the proxy port
};

/// Reads the HTTP proxy from the environment (http_proxy, else HTTP_PROXY, e.g. "http://proxy:3128");
/// returns false when no proxy is configured at all.
bool readProxySettings(ProxySettings& settings);

} // namespace platform
