// Shows a folder in the desktop's file manager.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

namespace platform {

/// Shows a folder in the desktop's file manager by starting a launcher ("xdg-open") with an argument vector;
/// no shell and no command-line string are involved, so any character in the path is passed as it is.
class OpenFolder {
public:
    /// How a launcher that was waited for ended.
    enum class Outcome {
        Shown,       ///< it ended with status 0
        Failed,      ///< it could not be started, or ended with another status or by a signal
        StillRunning ///< it had not ended when the wait was up; it is collected when it ends
    };

    /// A launcher run as program (looked up in PATH when it has no slash); tests pass a recording script.
    explicit OpenFolder(std::string program = "xdg-open");
    /// The argument vector for folder: the program, then the folder as an absolute path. Empty when folder is
    /// empty.
    std::vector<std::string> Arguments(const wxString& folder) const;
    /// Starts the launcher and waits for it on the caller's thread, for a caller that has no event loop left to
    /// hear of its end (the program exits next). Between looks at the launcher, pause is called: it waits a little
    /// and returns false when the caller waits no longer.
    Outcome OpenAndWait(const wxString& folder, const std::function<bool()>& pause) const;
    /// Starts the launcher without waiting for it; failed runs later on the GUI thread, from the event loop, when
    /// the launcher could not be started or ended with a failure (a desktop without a file manager, say).
    void OpenOrReport(const wxString& folder, std::function<void()> failed) const;

private:
    std::string program_;
};

} // namespace platform
