#include "platform/ProxySettings.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

struct ProxyCase {
    const char* lower; // http_proxy, null: unset
    const char* upper; // HTTP_PROXY, null: unset
    bool found;
    bool hasHost;
    std::string host;
    bool hasPort;
    int port;
};

void setOrUnset(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

} // namespace

TEST(ProxySettingsTest, ReadsEnableHostAndPortFromTheEnvironment)
{
    const ProxyCase cases[] = {
        {nullptr, nullptr, false, false, "", false, 0},
        {"", nullptr, false, false, "", false, 0},
        {"http://proxy.local:3128", nullptr, true, true, "proxy.local", true, 3128},
        {"http://proxy.local:3128/", nullptr, true, true, "proxy.local", true, 3128},
        {"proxy.local:8080", nullptr, true, true, "proxy.local", true, 8080},
        {"http://user:secret@proxy.local:3128", nullptr, true, true, "proxy.local", true, 3128},
        {"http://proxy.local", nullptr, true, true, "proxy.local", false, 0},
        {"http://proxy.local:99999", nullptr, true, true, "proxy.local", false, 0},
        {"http://proxy.local:80x", nullptr, true, true, "proxy.local", false, 0},
        {"http://[::1]:3128", nullptr, true, true, "::1", true, 3128},
        {"http://:3128", nullptr, true, false, "", true, 3128},
        {nullptr, "http://upper.local:81", true, true, "upper.local", true, 81},
        {"http://lower.local:82", "http://upper.local:81", true, true, "lower.local", true, 82},
        {"", "http://upper.local:81", true, true, "upper.local", true, 81},
    };
    const char* savedLower = std::getenv("http_proxy");
    const char* savedUpper = std::getenv("HTTP_PROXY");
    const std::string lowerCopy = savedLower ? savedLower : "";
    const std::string upperCopy = savedUpper ? savedUpper : "";
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(std::string(c.lower ? c.lower : "(unset)") + " / " + (c.upper ? c.upper : "(unset)"));
        setOrUnset("http_proxy", c.lower);
        setOrUnset("HTTP_PROXY", c.upper);
        platform::ProxySettings settings;
        EXPECT_EQ(c.found, platform::readProxySettings(settings));
        EXPECT_EQ(c.found, settings.hasEnable);
        EXPECT_EQ(c.found ? 1 : 0, settings.enable);
        EXPECT_EQ(c.hasHost, settings.hasHost);
        EXPECT_EQ(c.host, settings.host);
        EXPECT_EQ(c.hasPort, settings.hasPort);
        EXPECT_EQ(c.port, settings.port);
    }
    setOrUnset("http_proxy", savedLower ? lowerCopy.c_str() : nullptr);
    setOrUnset("HTTP_PROXY", savedUpper ? upperCopy.c_str() : nullptr);
}
