// Test entry: bitmaps need the toolkit's GUI side, so the toolkit is started (under xvfb-run when headless).
#include "tests/support/TestMain.h"

int main(int argc, char** argv)
{
    return testsupport::runGuiTests(argc, argv, {[] { return new wxApp; }, {}, {}});
}
