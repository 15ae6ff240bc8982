#pragma once
// An X server of a test program's own, with a screen of a chosen size and, where asked, a window manager, for
// tests of how windows fit a screen.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

/// When VUCAN_TEST_SCREEN names a screen size ("1024x768"), starts Xvfb on a free display with one screen of
/// that size and points DISPLAY at it; a size followed by a window manager ("1024x768+openbox") starts that there
/// too and waits until it runs. Both end with this object, or with the program if it dies.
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
        const std::string named(screen);
        const size_t plus = named.find('+');
        const std::string size = named.substr(0, plus);
        const std::string manager = plus == std::string::npos ? "" : named.substr(plus + 1);
        const std::string geometry = size + "x24";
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
        if (!manager.empty() && !startWindowManager(manager.c_str())) {
            std::fprintf(stderr, "The window manager %s did not start on the %s screen.\n", manager.c_str(),
                         size.c_str());
            failed = true;
        }
    }
    ~OwnDisplay()
    {
        stop(managerPid);
        stop(pid);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    /// False when a screen was asked for and its server could not be started.
    bool ok() const { return !failed; }

private:
    // Windows made before the window manager runs would be shown undecorated: its start-up command tells when
    // it has taken the screen.
    bool startWindowManager(const char* manager)
    {
        char ready[] = "/tmp/vucan-wm-XXXXXX";
        const int fd = mkstemp(ready);
        if (fd < 0)
            return false;
        close(fd);
        unlink(ready);
        const std::string startup = std::string("touch ") + ready;
        managerPid = fork();
        if (managerPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            execlp(manager, manager, "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (managerPid < 0)
            return false;
        // A safety net only: the manager is ready within a second on any machine that runs it at all.
        struct stat seen;
        for (int i = 0; i < 6000; ++i) {
            if (stat(ready, &seen) == 0) {
                unlink(ready);
                return true;
            }
            int status = 0;
            if (waitpid(managerPid, &status, WNOHANG) == managerPid) {
                managerPid = -1;
                return false;
            }
            usleep(10000);
        }
        return false;
    }

    static void stop(pid_t child)
    {
        if (child <= 0)
            return;
        kill(child, SIGTERM);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    pid_t pid = -1;
    pid_t managerPid = -1;
    bool failed = false;
};

} // namespace testsupport
