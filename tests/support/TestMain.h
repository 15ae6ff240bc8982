#pragma once
// The whole main of a test program, with the toolkit started as far as its tests need it.
#include "tests/support/HeldLog.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/ToolkitStart.h"

#include <functional>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace testsupport {

/// An assertion handler for the toolkit: a failed assertion fails the current test instead of showing a dialog.
inline void failOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                                const wxString& msg)
{
    ADD_FAILURE_AT(file.ToStdString().c_str(), line)
        << "toolkit assertion in " << func.ToStdString() << ": " << cond.ToStdString() << " " << msg.ToStdString();
}

/// What a program whose tests open windows does around them.
struct GuiTestSetup {
    /// The application object; none: the one that wxIMPLEMENT_APP_NO_MAIN names.
    std::function<wxAppConsole*()> makeApp;
    /// Runs once the toolkit started, before the tests.
    std::function<void()> started;
    /// Runs after the tests, before the toolkit ends.
    std::function<void()> finished;
};

/// Runs the tests inside a toolkit session with its GUI side (under xvfb-run when headless, or on a display of
/// their own: see OwnDisplay).
inline int runGuiTests(int argc, char** argv, const GuiTestSetup& setup = {})
{
    const ToolkitStart toolkitStart(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery at build time) must work without a display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    const OwnDisplay display;
    if (!display.ok())
        return 1;
    if (setup.makeApp)
        wxApp::SetInstance(setup.makeApp());
    if (!toolkitStart.start(argc, argv))
        return 1;
    HeldLog::install();
    if (setup.started)
        setup.started();
    const int result = RUN_ALL_TESTS();
    if (setup.finished)
        setup.finished();
    wxEntryCleanup();
    return result;
}

/// Runs the tests with the toolkit's base services only (translations, logging), no window.
inline int runBaseTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    HeldLog::install();
    return RUN_ALL_TESTS();
}

} // namespace testsupport
