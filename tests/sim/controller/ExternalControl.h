#pragma once
// Outside control of the preloaded controller for end-to-end scripts: pull and put back the plug, and a text
// copy of what the controller stores.

namespace vucansim {

class Simulator;

/// Started when VUCAN_SIM_CONTROL_FILE or VUCAN_SIM_STATE_FILE is set: a watcher thread that, every 50 ms,
/// carries out the command a script wrote into the control file ("unplug" or "plug", the file is then removed)
/// and rewrites the state file with the stored filters and fuse ratings whenever they changed
/// ("filter N A B C D E" and "fuse CHANNEL RATING_MA" lines).
class ExternalControl {
public:
    /// Starts the watcher once; does nothing when neither variable is set.
    static void startFromEnvironment(Simulator& sim);
};

} // namespace vucansim
