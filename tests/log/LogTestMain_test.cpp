// Test entry: a GUI application whose traits hand the toolkit a capturing log target (in place of the program's
// "no target"), and a modal-dialog hook that records message boxes instead of showing them.
#include "tests/log/CapturedRecords.h"
#include "tests/support/ToolkitStart.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/init.h>

namespace {

// The catcher is a function-local static, so it is built on first use. It answers each caught box
// with wxID_OK and lets other dialogs show.
testsupport::BoxCatcher<>& boxCatcher()
{
    static testsupport::BoxCatcher<> catcher(testsupport::OtherDialogs::Show, wxID_OK);
    return catcher;
}

} // namespace

// This is one static list shared by the recorder target and by the fixtures, which clear it in
// SetUp.
std::vector<testsupport::LoggedRecord>& capturedRecords()
{
    static std::vector<testsupport::LoggedRecord> records;
    return records;
}

std::vector<testsupport::CaughtBox>& capturedBoxes()
{
    return boxCatcher().boxes;
}

namespace {

class TestTraits : public wxGUIAppTraits {
public:
    // The toolkit calls this when it creates its on-demand log target. So LogFixture's
    // DoCreateOnDemand ends up recording into capturedRecords.
    wxLog* CreateLogTarget() override { return new testsupport::LogRecorder(capturedRecords()); }
};

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }

protected:
    wxAppTraits* CreateTraits() override { return new TestTraits; }
};

class WxEnvironment : public ::testing::Environment {
public:
    explicit WxEnvironment(const testsupport::ToolkitStart& toolkitStart) : toolkitStart(toolkitStart) {}

    void SetUp() override
    {
        // The application object must be set before the toolkit starts, because start-up works on
        // wxTheApp.
        wxApp::SetInstance(new TestApp);
        static char name[] = "log_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(toolkitStart.start(argc, argv)) << "the toolkit did not start (no display? run under xvfb-run)";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        // The hook is registered only after the toolkit and the app have started.
        boxCatcher().Register();
    }

    void TearDown() override
    {
        // The hook is removed before wxEntryCleanup tears the toolkit down.
        boxCatcher().Unregister();
        wxEntryCleanup();
    }

private:
    const testsupport::ToolkitStart& toolkitStart;
};

} // namespace

int main(int argc, char** argv)
{
    // This is built from the arguments before InitGoogleTest removes gtest's own flags from them.
    // The environment keeps a reference to it, so it must outlive RUN_ALL_TESTS.
    const testsupport::ToolkitStart toolkitStart(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WxEnvironment(toolkitStart));
    return RUN_ALL_TESTS();
}
