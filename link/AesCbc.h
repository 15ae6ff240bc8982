#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorcode {

/// AES-256-CBC with PKCS #7 padding for the interface's encrypted values and encrypted record, with the two
/// keys this tool shares with the controller.
class AesCbc {
public:
    /// Bytes of a key.
    static constexpr std::size_t kKeySize = 32;
    /// Bytes of a block and of an initialisation vector.
    static constexpr std::size_t kBlockSize = 16;

    /// Key of the encrypted value exchange (commands 0x18 and 0x19).
    static const uint8_t* valueKey();
    /// Key of the encrypted record kept in device memory from block 6.
    static const uint8_t* recordKey();

    /// Encrypts with padding; the result is 16 × (length / 16 + 1) bytes. Throws zelutil::Exception when the
    /// cipher cannot run.
    static std::vector<uint8_t> encrypt(const uint8_t* key, const uint8_t* iv, const uint8_t* data, std::size_t length);
    /// Decrypts with padding. Returns false when the final block's padding does not check out; plain then holds
    /// the bytes decrypted before the final block.
    static bool decrypt(const uint8_t* key, const uint8_t* iv, const uint8_t* data, std::size_t length,
                        std::vector<uint8_t>& plain);
    /// Bytes from the cryptographic random generator; throws zelutil::Exception when it fails.
    static std::vector<uint8_t> randomBytes(std::size_t count);
};

} // namespace qorcode
