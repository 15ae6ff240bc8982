// Test entry: the windows need the toolkit's GUI side, so it is started (under xvfb-run when headless), with the
// program's own application object so that the windows find it as they do in the program.
#include "app/VandorApp.h"
#include "tests/support/TestMain.h"

#include <wx/image.h>

wxIMPLEMENT_APP_NO_MAIN(VandorApp);

int main(int argc, char** argv)
{
    return testsupport::runGuiTests(argc, argv, {{}, [] { wxInitAllImageHandlers(); }, {}});
}
