#pragma once

namespace platform {

/// Loads OpenSSL's "legacy" (Blowfish) and "default" providers once per process; later calls do nothing.
/// Returns false when a provider could not be loaded (the caller logs; ciphers then fail to start).
bool initCrypto();

} // namespace platform
