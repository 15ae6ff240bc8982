// Test entry: a GUI application whose traits hand the toolkit a capturing log target (in place of the program's
// "no target"), and a modal-dialog hook that records message boxes instead of showing them.
#include "tests/log/CapturedRecords.h"
#include "tests/support/ToolkitStart.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

std::vector<CapturedRecord>& capturedRecords()
{
    static std::vector<CapturedRecord> records;
    return records;
}

std::vector<CapturedBox>& capturedBoxes()
{
    static std::vector<CapturedBox> boxes;
    return boxes;
}

namespace {

class CaptureLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        capturedRecords().push_back({level, msg.utf8_string()});
    }
};

class TestTraits : public wxGUIAppTraits {
public:
    wxLog* CreateLogTarget() override { return new CaptureLog; }
};

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }

protected:
    wxAppTraits* CreateTraits() override { return new TestTraits; }
};

class BoxCatcher : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            capturedBoxes().push_back(
                {box->GetMessage().utf8_string(), box->GetTitle().utf8_string(), box->GetMessageDialogStyle()});
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class WxEnvironment : public ::testing::Environment {
public:
    explicit WxEnvironment(const testsupport::ToolkitStart& toolkitStart) : toolkitStart(toolkitStart) {}

    void SetUp() override
    {
        wxApp::SetInstance(new TestApp);
        static char name[] = "log_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        const bool started = wxEntryStart(argc, argv);
        if (!started)
            toolkitStart.retry();
        ASSERT_TRUE(started) << "the toolkit did not start (no display? run under xvfb-run)";
        testsupport::ToolkitStart::started();
        ASSERT_TRUE(wxTheApp->CallOnInit());
        boxCatcher.Register();
    }

    void TearDown() override
    {
        boxCatcher.Unregister();
        wxEntryCleanup();
    }

private:
    const testsupport::ToolkitStart& toolkitStart;
    BoxCatcher boxCatcher;
};

} // namespace

int main(int argc, char** argv)
{
    const testsupport::ToolkitStart toolkitStart(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WxEnvironment(toolkitStart));
    return RUN_ALL_TESTS();
}
