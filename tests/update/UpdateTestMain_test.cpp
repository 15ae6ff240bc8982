// The update exchange's tests run with a console toolkit session, TLS and libcurl set up as the program does.
#include "platform/CryptoSetup.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {

class TestApp : public wxAppConsole {
public:
    bool OnInit() override { return true; }
};

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        wxApp::SetInstance(new TestApp);
        static char name[] = "update_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
        ASSERT_TRUE(platform::initCrypto());
        ASSERT_EQ(CURLE_OK, curl_global_init(CURL_GLOBAL_DEFAULT));
    }

    void TearDown() override
    {
        curl_global_cleanup();
        wxEntryCleanup();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
    return RUN_ALL_TESTS();
}
