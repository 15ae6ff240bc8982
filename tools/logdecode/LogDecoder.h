#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

/// Reads encrypted vuCAN log files with the private half of the key built into the program.
///
/// Failures that leave nothing to read (key file, wrong key, not a log file, cut header) throw
/// std::runtime_error; a file that is cut short or damaged further on gives every record before the damage and
/// says where reading stopped.
class LogDecoder {
public:
    /// What a log file held and how far it could be read.
    struct Result {
        std::vector<std::string> records; ///< whole lines, without their line feed, "Closing log." included
        std::string incomplete;           ///< the start of a last line that has no line feed
        bool closed = false;              ///< ended normally: "Closing log." followed by the zero bytes
        std::string problem;              ///< empty when the whole file was read
        size_t stoppedAt = 0;             ///< file offset where reading stopped (the file size when complete)
    };

    /// Loads the RSA private key (PEM file, unencrypted); throws std::runtime_error when it cannot.
    explicit LogDecoder(const std::string& privateKeyPath);
    /// Frees the key.
    ~LogDecoder();
    LogDecoder(const LogDecoder&) = delete;
    LogDecoder& operator=(const LogDecoder&) = delete;

    /// Decodes a whole log file.
    Result decode(const std::vector<unsigned char>& file) const;

    /// Decodes the body of a log file whose header gave this 56-byte file key and 8-byte IV; offsets in the
    /// result count from the start of the file, whose header took headerLength bytes.
    static Result decodeBody(const unsigned char* fileKey, const unsigned char* iv, const unsigned char* body,
                             size_t bodyLength, size_t headerLength);

    /// Reads a file into memory; throws std::runtime_error when it cannot.
    static std::vector<unsigned char> readFile(const std::string& path);

private:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, KeyFree> key;
};
