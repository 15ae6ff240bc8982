#include "platform/CryptoSetup.h"

#include <mutex>
#include <openssl/provider.h>

namespace platform {

bool initCrypto()
{
    // Debian's OpenSSL 3 keeps Blowfish in the legacy provider; loading any provider explicitly
    // stops the default one from loading implicitly, so both are loaded here.
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        loaded = legacy != nullptr && standard != nullptr;
    });
    return loaded;
}

} // namespace platform
