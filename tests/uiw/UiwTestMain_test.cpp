// Test entry: the windows need the toolkit's GUI side, so it is started (under xvfb-run when headless), with the
// program's own application object so that the windows find it as they do in the program.
#include "app/VandorApp.h"
#include "tests/support/ToolkitStart.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(VandorApp);

int main(int argc, char** argv)
{
    const testsupport::ToolkitStart toolkitStart(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) must work without a display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!wxEntryStart(argc, argv)) {
        toolkitStart.retry();
        std::fprintf(stderr, "The toolkit could not start: these tests need a display (run them under xvfb-run).\n");
        return 1;
    }
    testsupport::ToolkitStart::started();
    wxInitAllImageHandlers();
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
