// Runs the window tests of a suite inside a toolkit session with the test application object.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"
#include "tests/support/TestMain.h"

#include <wx/msgdlg.h>

#include <string>

// The application's own code reaches its app object through this. Here that object is the TestApp
// built by setup.makeApp.
VandorApp& wxGetApp()
{
    return *static_cast<VandorApp*>(wxApp::GetInstance());
}

namespace frametest {

TestApp& app()
{
    return *static_cast<TestApp*>(wxApp::GetInstance());
}

BoxAnswerer& boxAnswerer()
{
    // Created on first use and shared by every test of the run.
    static BoxAnswerer answerer;
    return answerer;
}

void BoxAnswerer::note(Box& box, wxMessageDialogBase&)
{
    VandorFrame* frame = app().GetMainFrame();
    // The main window may not exist yet, so the timer state is read only when it does.
    box.timerRunning = frame && VandorFrameProbe(frame).IsTimerRunning();
    box.exitsBefore = app().exitRequests;
}

} // namespace frametest

int main(int argc, char** argv)
{
    testsupport::GuiTestSetup setup;
    setup.makeApp = [] { return new frametest::TestApp; };
    setup.started = [] {
        wxSetAssertHandler(testsupport::failOnToolkitAssert);
        wxInitAllImageHandlers();
        frametest::boxAnswerer().Register();
    };
    setup.finished = [] { frametest::boxAnswerer().Unregister(); };
    return testsupport::runGuiTests(argc, argv, setup);
}
