#include "platform/CryptoSetup.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

// Without the legacy provider Blowfish cannot start, and loading it alone would hide the default provider.
TEST(CryptoSetupTest, LoadsLegacyAndDefaultProvidersOnce)
{
    ASSERT_TRUE(platform::initCrypto());
    EXPECT_TRUE(platform::initCrypto());
    EXPECT_EQ(1, OSSL_PROVIDER_available(nullptr, "legacy"));
    EXPECT_EQ(1, OSSL_PROVIDER_available(nullptr, "default"));
    for (const char* name : {"BF-CBC", "AES-256-CBC"}) {
        SCOPED_TRACE(name);
        EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
        EXPECT_NE(nullptr, cipher);
        EVP_CIPHER_free(cipher);
    }
}
