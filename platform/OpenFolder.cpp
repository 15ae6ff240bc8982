#include "platform/OpenFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <wx/filename.h>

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

int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

bool OpenFolder::Open(const wxString& folder) const
{
    const pid_t pid = spawn(Arguments(folder));
    if (pid < 0)
        return false;
    // The launcher exits as soon as the file manager is up; collect it so that no zombie stays behind.
    std::thread([pid] { waitFor(pid); }).detach();
    return true;
}

int OpenFolder::Run(const wxString& folder) const
{
    const pid_t pid = spawn(Arguments(folder));
    if (pid < 0)
        return -1;
    return waitFor(pid);
}

bool OpenFolder::Show(const wxString& folder)
{
    return OpenFolder().Open(folder);
}

} // namespace platform
