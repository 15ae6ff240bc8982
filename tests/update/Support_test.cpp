// The exchange's helpers: the tool's self-description, the configured server, and waiting for a restarted
// controller on virtual time.
#include "tests/update/UpdateTestSupport.h"
#include "update/FillAppInfo.h"
#include "update/UpdateServer.h"
#include "update/WaitForReconnect.h"
#include "util/SystemUtils.h"

#include <gtest/gtest.h>
#include <wx/intl.h>
#include <wx/utils.h>

using namespace updatetest;

TEST(FillAppInfoTest, DescribesTheToolInUtf8)
{
    FillAppInfo(nullptr); // nothing to fill: nothing happens

    qorcode::pbAppInfo info;
    FillAppInfo(&info);
    EXPECT_EQ("1903.1", info.app_version());
    EXPECT_EQ("mac", info.platform());
    EXPECT_EQ(wxGetOsDescription().utf8_string(), info.os_description());
    EXPECT_TRUE(info.has_locale_name());

    wxLocale locale;
    {
        // The name is the one chosen, whether or not the system has the locale installed.
        wxLogNull quiet;
        locale.Init(wxLANGUAGE_GERMAN, wxLOCALE_DONT_LOAD_DEFAULT);
    }
    FillAppInfo(&info);
    EXPECT_EQ("de_DE", info.locale_name());
}

TEST(UpdateServerTest, EnvironmentOverridesTheBuiltInValues)
{
    testsupport::ScopedEnvironment environment;
    environment.unset("VUCAN_UPDATE_URL");
    environment.unset("VUCAN_UPDATE_CA");
    EXPECT_TRUE(update::ServerURL().StartsWith("https://"));
    EXPECT_TRUE(update::ServerURL().EndsWith("/vucan/rpvucan"));
    EXPECT_EQ("", update::ExtraCAFile());

    environment.set("VUCAN_UPDATE_URL", "https://staging.example/vucan/rpvucan");
    environment.set("VUCAN_UPDATE_CA", "/etc/vucan/staging-ca.pem");
    EXPECT_EQ("https://staging.example/vucan/rpvucan", update::ServerURL());
    EXPECT_EQ("/etc/vucan/staging-ca.pem", update::ExtraCAFile());

    // An empty URL is no address: the built-in one stays.
    environment.set("VUCAN_UPDATE_URL", "");
    EXPECT_TRUE(update::ServerURL().EndsWith("/vucan/rpvucan"));
}

TEST(UpdateServerTest, UnreadableCAFileLeavesTheSystemStoreAlone)
{
    testsupport::ScopedEnvironment environment;
    environment.set("VUCAN_UPDATE_CA", "/nonexistent/ca.pem");
    testsupport::CapturingLog log;
    ExchangeJob job;
    EXPECT_EQ(nullptr, job.m_curl.caCertificate);
    ASSERT_EQ(1u, log.at(wxLOG_Error).size());
    EXPECT_EQ("Cannot read the update server's CA certificate /nonexistent/ca.pem", log.at(wxLOG_Error)[0]);
}

namespace {

class ReconnectTest : public ExchangeTest {};

} // namespace

TEST_F(ReconnectTest, ControllerBackAfterARestart)
{
    connect();
    sim().setAbsentFor(6000); // away for the first wait of 3000 ms and the first try at 5000 ms
    const int64_t before = zelutil::currentMillis();
    EXPECT_TRUE(WaitForReconnect(port));
    // 3000, a failed try (2000, open fails), a good try (2000 + 1000), then 1000 more.
    EXPECT_EQ(3000 + 2000 + 2000 + 1000 + 1000, zelutil::currentMillis() - before);
    // The port is open again: a command goes through.
    wxString serial;
    EXPECT_NO_THROW(device.getSerialNumber(serial));
    EXPECT_EQ(std::vector<std::string>{"Waiting for re-connection..."}, log.at(wxLOG_Message));
}

TEST_F(ReconnectTest, ControllerThatStaysAwayIsGivenUpAfterSevenTries)
{
    connect();
    sim().unplug();
    const int64_t before = zelutil::currentMillis();
    EXPECT_FALSE(WaitForReconnect(port));
    EXPECT_EQ(3000 + 7 * 2000, zelutil::currentMillis() - before);
    EXPECT_EQ(std::vector<std::string>{"Timeout while waiting to reconnect"}, log.at(wxLOG_Error));
    EXPECT_EQ(0, sim().openHandles());
}
