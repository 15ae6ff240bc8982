#include "platform/CryptoSetup.h"

#include <mutex>
#include <openssl/provider.h>

namespace platform {

namespace {

// Loaded providers stay for the life of the process; keeping their handles here keeps them reachable.
OSSL_PROVIDER* legacyProvider = nullptr;
OSSL_PROVIDER* defaultProvider = nullptr;

} // namespace

bool initCrypto()
{
    // Debian's OpenSSL 3 keeps Blowfish in the legacy provider; loading any provider explicitly
    // stops the default one from loading implicitly, so both are loaded here.
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        loaded = legacyProvider != nullptr && defaultProvider != nullptr;
    });
    return loaded;
}

} // namespace platform
