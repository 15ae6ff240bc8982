#pragma once
// A console toolkit session for test programs without windows, with TLS and libcurl set up as the program does.
#include "platform/CryptoSetup.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace testsupport {

/// Starts a console application object (so handlers get their pending events processed on this thread), the
/// crypto providers and libcurl before the tests, and ends them after.
class ConsoleToolkitEnvironment : public ::testing::Environment {
public:
    /// `programName` becomes argv[0] of the toolkit's session.
    explicit ConsoleToolkitEnvironment(const char* programName) : name(programName) {}

    void SetUp() override
    {
        wxApp::SetInstance(new ConsoleApp);
        static char* argv[2];
        argv[0] = const_cast<char*>(name);
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv));
        // wxTheApp is a wxApp*: on a console application object only the console accessor is defined.
        ASSERT_TRUE(wxAppConsole::GetInstance()->CallOnInit());
        ASSERT_TRUE(platform::initCrypto());
        ASSERT_EQ(CURLE_OK, curl_global_init(CURL_GLOBAL_DEFAULT));
    }

    void TearDown() override
    {
        curl_global_cleanup();
        wxEntryCleanup();
    }

private:
    class ConsoleApp : public wxAppConsole {
    public:
        bool OnInit() override { return true; }
    };
    const char* name;
};

} // namespace testsupport
