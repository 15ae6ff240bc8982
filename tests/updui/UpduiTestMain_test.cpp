// Test entry: the dialog and the page tags need the toolkit's GUI side (under xvfb-run when headless).
#include "app/VandorApp.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

wxIMPLEMENT_APP_NO_MAIN(VandorApp);

namespace {

// A toolkit assertion fails the test instead of waiting for someone to close its dialog.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.ToStdString().c_str(), line)
        << "toolkit assertion in " << func.ToStdString() << ": " << cond.ToStdString() << " " << msg.ToStdString();
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runGuiTests(argc, argv, {{}, [] { wxSetAssertHandler(FailOnAssert); }, {}});
}
