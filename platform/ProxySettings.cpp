/*
 * Reads the HTTP proxy from the environment variables and splits it into host and port.
 */
#include "platform/ProxySettings.h"

#include <cstdlib>

namespace platform {

bool readProxySettings(ProxySettings& settings)
{
    // Resetting first means a false return leaves every entry absent.
    settings = ProxySettings();
    const char* value = std::getenv("http_proxy");
    if (!value || !*value)
        value = std::getenv("HTTP_PROXY");
    if (!value || !*value)
        return false;

    std::string text(value);
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos)
        text.erase(0, scheme + 3);
    const size_t path = text.find('/');
    if (path != std::string::npos)
        text.erase(path);
    const size_t credentials = text.rfind('@');
    if (credentials != std::string::npos)
        text.erase(0, credentials + 1);

    // Enable is set for any non-empty variable, even when no host is left.
    settings.hasEnable = true;
    settings.enable = 1;

    std::string host = text;
    std::string port;
    // A bracketed IPv6 host such as "[::1]:8080" gives host "::1" and port "8080"; rfind on its
    // colons would split it wrongly.
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close != std::string::npos) {
            host = text.substr(1, close - 1);
            if (close + 1 < text.size() && text[close + 1] == ':')
                port = text.substr(close + 2);
        }
    } else {
        const size_t colon = text.rfind(':');
        if (colon != std::string::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
    }
    if (!host.empty()) {
        settings.hasHost = true;
        settings.host = host;
    }
    // A port that is not one to five digits, or lies outside 1 to 65535, is dropped while the host
    // is kept and true is still returned.
    if (!port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos) {
        const int number = std::atoi(port.c_str());
        if (number > 0 && number <= 65535) {
            settings.hasPort = true;
            settings.port = number;
        }
    }
    return true;
}

} // namespace platform
