// Test entry: bitmaps need the toolkit's GUI side, so the toolkit is started (under xvfb-run when headless).
#include "tests/support/ToolkitStart.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    const testsupport::ToolkitStart toolkitStart(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) must work without a display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        toolkitStart.retry();
        std::fprintf(stderr, "The toolkit could not start: these tests need a display (run them under xvfb-run).\n");
        return 1;
    }
    testsupport::ToolkitStart::started();
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
