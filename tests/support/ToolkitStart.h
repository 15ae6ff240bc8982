#pragma once
// Starting the toolkit in a test program on a shared, headless display.
//
// An X server started without -noreset (xvfb-run's default) resets itself whenever its last client leaves, and
// hangs up on any client that connects during the reset. When many short test programs share one server, one of
// them now and then starts in that moment and the toolkit cannot open the display. Such a program runs itself
// again from the start, which connects once the reset is over.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace testsupport {

/// Keeps the command line as the program got it, before GoogleTest or the toolkit take their options out of it.
class ToolkitStart {
public:
    /// Takes a copy of the untouched command line; construct it first thing in main.
    ToolkitStart(int argc, char** argv) : args(argv, argv + argc) {}

    /// After the toolkit failed to start: runs the program again in this process unless it has tried often enough
    /// already. Returns only when the attempts are used up.
    void retry() const
    {
        const char* previous = std::getenv(attemptVariable);
        const int attempt = previous ? std::atoi(previous) : 1;
        if (attempt >= maxAttempts)
            return;
        std::fprintf(stderr, "The toolkit could not open the display (attempt %d of %d); starting again.\n", attempt,
                     maxAttempts);
        std::fflush(nullptr);
        setenv(attemptVariable, std::to_string(attempt + 1).c_str(), 1);
        // Give the server a moment to finish its reset.
        usleep(100000u * static_cast<unsigned>(attempt));
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
    }

    /// After the toolkit started: programs that this one starts (death tests) get their own attempts.
    static void started() { unsetenv(attemptVariable); }

    /// Starts the toolkit's GUI side, running the program again while the display resets; false, with a word on
    /// stderr, when it cannot.
    bool start(int& argc, char** argv) const
    {
        if (!wxEntryStart(argc, argv)) {
            retry();
            std::fprintf(stderr,
                         "The toolkit could not start: these tests need a display (run them under xvfb-run).\n");
            return false;
        }
        started();
        return true;
    }

private:
    static constexpr const char* attemptVariable = "VUCAN_TEST_TOOLKIT_ATTEMPT";
    static constexpr int maxAttempts = 5;

    std::vector<std::string> args;
};

} // namespace testsupport
