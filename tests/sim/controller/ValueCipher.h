#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vucansim {

/// AES-256-CBC with PKCS #7 padding, and the two keys the controller shares with the tool.
class ValueCipher {
public:
    using Key = std::array<uint8_t, 32>;
    using Iv = std::array<uint8_t, 16>;

    /// Key of the encrypted value exchange.
    static const Key& valueKey();
    /// Key of the encrypted record kept in device memory.
    static const Key& recordKey();

    /// Encrypts with padding; never fails for valid OpenSSL set-up (returns an empty vector if it does).
    static std::vector<uint8_t> encrypt(const Key& key, const Iv& iv, const std::vector<uint8_t>& plain);
    /// Encrypts whole blocks without padding; empty when the length is not a block multiple.
    static std::vector<uint8_t> encryptBlocks(const Key& key, const Iv& iv, const std::vector<uint8_t>& plain);
    /// Decrypts and strips the padding; nothing when the padding does not check out.
    static std::optional<std::vector<uint8_t>> decrypt(const Key& key, const Iv& iv,
                                                       const std::vector<uint8_t>& cipher);
    /// Decrypts whole blocks without looking at padding; nothing when the length is not a block multiple.
    static std::optional<std::vector<uint8_t>> decryptBlocks(const Key& key, const Iv& iv,
                                                             const std::vector<uint8_t>& cipher);
    /// Bytes from the cryptographic random generator.
    static std::vector<uint8_t> randomBytes(size_t count);
};

} // namespace vucansim
