// Shows a folder in the desktop's file manager through a launcher.
#include "platform/OpenFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/utils.h>

extern char** environ;

namespace platform {

namespace {

// Starts argv[0] with the given arguments; stdin comes from /dev/null. Returns the child's id or -1.
pid_t spawn(const std::vector<std::string>& args)
{
    if (args.empty())
        return -1;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The launcher's end, if it has ended: true with its wait status then.
bool ended(pid_t pid, int& status)
{
    pid_t got;
    do {
        got = waitpid(pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        status = 0; // collected elsewhere: nothing is known against it
    return got != 0;
}

// Hands a launcher's failure to the event loop once the launcher has ended; deletes itself then.
class LauncherWatch : public wxProcess {
public:
    explicit LauncherWatch(std::function<void()> failed) : failed_(std::move(failed)) {}
    void OnTerminate(int, int status) override
    {
        if (status != 0)
            wxTheApp->CallAfter(failed_);
        delete this;
    }

private:
    std::function<void()> failed_;
};

} // namespace

OpenFolder::OpenFolder(std::string program) : program_(std::move(program)) {}

std::vector<std::string> OpenFolder::Arguments(const wxString& folder) const
{
    if (folder.empty())
        return {};
    // An absolute path cannot be mistaken for one of the launcher's options.
    wxFileName name = wxFileName::DirName(folder);
    name.MakeAbsolute();
    wxString path = name.GetPath();
    if (path.empty())
        path = "/";
    return {program_, std::string(path.fn_str())};
}

OpenFolder::Outcome OpenFolder::OpenAndWait(const wxString& folder, const std::function<bool()>& pause) const
{
    const pid_t pid = spawn(Arguments(folder));
    if (pid < 0)
        return Outcome::Failed;
    int status = 0;
    while (!ended(pid, status)) {
        if (!pause()) {
            // Collected when it ends, so that no zombie stays behind if the program goes on.
            std::thread([pid] {
                int rest = 0;
                while (waitpid(pid, &rest, 0) < 0 && errno == EINTR)
                    continue;
            }).detach();
            return Outcome::StillRunning;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Shown : Outcome::Failed;
}

void OpenFolder::OpenOrReport(const wxString& folder, std::function<void()> failed) const
{
    const std::vector<std::string> args = Arguments(folder);
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    // The toolkit watches the launcher from its event loop, so its end is told on the GUI thread.
    auto* watch = new LauncherWatch(failed);
    if (args.empty() || wxExecute(argv.data(), wxEXEC_ASYNC, watch) <= 0) {
        delete watch;
        wxTheApp->CallAfter(failed);
    }
}

} // namespace platform
