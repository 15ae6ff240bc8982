// Test entry: the dialog and the page tags need the toolkit's GUI side (under xvfb-run when headless).
#include "app/VandorApp.h"
#include "tests/support/TestMain.h"

wxIMPLEMENT_APP_NO_MAIN(VandorApp);

int main(int argc, char** argv)
{
    return testsupport::runGuiTests(argc, argv, {{}, [] { wxSetAssertHandler(testsupport::failOnToolkitAssert); }, {}});
}
