#pragma once

#include <string>
#include <vector>

/// A log file opened with plain OpenSSL calls, apart from the program's own reading code: the header fields
/// and the whole body decrypted as one Blowfish-CBC chain without padding removal.
struct RawLog {
    std::vector<unsigned char> bytes;   ///< the whole file
    std::vector<unsigned char> fileKey; ///< the RSA-decrypted per-file key
    std::vector<unsigned char> iv;      ///< bytes 264 to 271
    std::vector<unsigned char> plain;   ///< every whole body block, decrypted

    /// Opens a log file with the private key (PEM path); test assertions report what does not fit.
    static RawLog open(const std::string& path, const std::string& privateKeyPath);

    /// The plain stream as text, for readable failure messages.
    std::string plainText() const { return std::string(plain.begin(), plain.end()); }
};

/// The lines of a plain stream read by the layout's rules: the first line, its padding and repeated bytes
/// skipped, then lines up to the zero bytes. Test assertions fail where the stream breaks the rules.
std::vector<std::string> plainLines(const std::vector<unsigned char>& plain, size_t* zeroBytes = nullptr);

/// The built-in public key's DER bytes derived from a private key file (to tell whether a build uses the test key).
std::vector<unsigned char> publicDerOf(const std::string& privateKeyPath);
