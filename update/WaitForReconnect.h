#pragma once
// Waiting for the controller to come back after it restarted (after a firmware image or a reset command).

namespace zelutil {
class MPort;
}

/// Closes the port, then tries for up to about 24 s to open it again; true (port open) when it could.
bool WaitForReconnect(zelutil::MPort& port);
