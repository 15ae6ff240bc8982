#pragma once
// An X server of a test program's own, with a screen of a chosen size, for tests of how windows fit a screen.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

/// When VUCAN_TEST_SCREEN names a screen size ("1024x768"), starts Xvfb on a free display with one screen of
/// that size and points DISPLAY at it; the server ends with this object, or with the program if it dies.
class OwnDisplay {
public:
    /// Does nothing when VUCAN_TEST_SCREEN is not set.
    OwnDisplay()
    {
        const char* screen = std::getenv("VUCAN_TEST_SCREEN");
        if (!screen || !*screen)
            return;
        int fds[2];
        if (pipe(fds) != 0) {
            failed = true;
            return;
        }
        const std::string geometry = std::string(screen) + "x24";
        const std::string displayFd = std::to_string(fds[1]);
        pid = fork();
        if (pid == 0) {
            // The server goes with the test program, however the program ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0)
                dup2(quiet, STDERR_FILENO);
            // -displayfd: the server takes a free display number itself and writes it there when it is ready.
            execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        for (char c = 0;;) {
            const ssize_t got = read(fds[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (pid < 0 || number.empty()) {
            std::fprintf(stderr, "Xvfb with a %s screen did not start.\n", screen);
            failed = true;
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~OwnDisplay()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    /// False when a screen was asked for and its server could not be started.
    bool ok() const { return !failed; }

private:
    pid_t pid = -1;
    bool failed = false;
};

} // namespace testsupport
