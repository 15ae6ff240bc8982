// The watcher thread of the outside control: commands from the control file, the stored table to the state file.
#include "tests/sim/controller/ExternalControl.h"

#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Controller.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vucansim {

namespace {

// The watcher reads the controller, a function-local static that the program's exit destroys: the watcher must be
// stopped before that, not left running into freed state.
std::atomic<bool> stopping{false};
std::thread* watcher = nullptr;

void StopWatcher()
{
    stopping = true;
    if (watcher && watcher->joinable())
        watcher->join();
    delete watcher;
    watcher = nullptr;
}

std::string StateText(const ControllerState& s)
{
    std::ostringstream out;
    for (unsigned n = 0; n < ControllerState::kFilters; ++n) {
        const ControllerState::Filter& f = s.filters[n];
        out << "filter " << n << ' ' << unsigned(f.a) << ' ' << unsigned(f.b) << ' ' << f.c << ' ' << f.d << ' '
            << unsigned(f.e) << '\n';
    }
    for (unsigned ch = 0; ch < ControllerState::kChannels; ++ch)
        out << "fuse " << ch << ' ' << s.fuses[ch].ratingMa << '\n';
    return out.str();
}

void Watch(Simulator* sim, std::string controlPath, std::string statePath)
{
    std::string written;
    while (!stopping) {
        if (!controlPath.empty()) {
            std::ifstream control(controlPath);
            std::string command;
            if (control && std::getline(control, command)) {
                control.close();
                std::remove(controlPath.c_str());
                if (command == "unplug")
                    sim->unplug();
                else if (command == "plug")
                    sim->plugIn();
                else
                    sim->recordViolation("external control: unknown command " + command);
            }
        }
        if (!statePath.empty()) {
            const std::string text = StateText(Controller::instance().state());
            if (text != written) {
                // Written beside and renamed, so a reader never sees half a table.
                const std::string temporary = statePath + ".new";
                std::ofstream(temporary) << text;
                std::rename(temporary.c_str(), statePath.c_str());
                written = text;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

void ExternalControl::startFromEnvironment(Simulator& sim)
{
    static bool started = false;
    const char* control = std::getenv("VUCAN_SIM_CONTROL_FILE");
    const char* state = std::getenv("VUCAN_SIM_STATE_FILE");
    if (started || (!control && !state))
        return;
    started = true;
    // Touching the controller first makes it older than the exit hook, whose stop then runs before its destructor.
    Controller::instance();
    watcher = new std::thread(Watch, &sim, std::string(control ? control : ""), std::string(state ? state : ""));
    std::atexit(StopWatcher);
}

} // namespace vucansim
