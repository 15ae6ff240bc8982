#pragma once
// Support's reader of the encrypted log files: header, file key and the records of the body.

#include <cstddef>
#include <functional>
#include <iosfwd>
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
                                          ///< (empty when they were handed to a sink instead)
        size_t count = 0;                 ///< records read, whether kept or handed out
        std::string incomplete;           ///< the start of a last line that has no line feed
        bool closed = false;              ///< ended normally: "Closing log." followed by the zero bytes
        std::string problem;              ///< empty when the whole file was read
        size_t stoppedAt = 0;             ///< file offset where reading stopped (the file size when complete)
    };

    /// Receives each record, without its line feed, as soon as it has been read.
    using RecordSink = std::function<void(const std::string& record)>;

    /// Longest record read; a longer line is no record the program writes, and holding it would let one
    /// damaged or forged file take any amount of memory.
    static constexpr size_t kMaxRecord = size_t(64) << 20;

    /// Loads the RSA private key (PEM file, unencrypted); throws std::runtime_error when it cannot.
    explicit LogDecoder(const std::string& privateKeyPath);
    /// Frees the key.
    ~LogDecoder();
    LogDecoder(const LogDecoder&) = delete;
    LogDecoder& operator=(const LogDecoder&) = delete;

    /// Decodes a whole log file held in memory; the records are kept in the result.
    Result decode(const std::vector<unsigned char>& file) const;
    /// Decodes a log file as it is read from `file`, handing each record to `sink` at once, so that memory
    /// does not grow with the file. Throws std::runtime_error for the failures that leave nothing to read and
    /// when the stream cannot be read.
    Result decode(std::istream& file, const RecordSink& sink) const;

    /// Decodes the body of a log file whose header gave this 56-byte file key and 8-byte IV; offsets in the
    /// result count from the start of the file, whose header took headerLength bytes.
    static Result decodeBody(const unsigned char* fileKey, const unsigned char* iv, const unsigned char* body,
                             size_t bodyLength, size_t headerLength);

    /// Reads a file into memory; throws std::runtime_error when it cannot.
    static std::vector<unsigned char> readFile(const std::string& path);

private:
    /// Checks the first `length` bytes of a file as its header and unseals the file key into `fileKey` (56
    /// bytes); throws std::runtime_error for a header that gives no key.
    void unsealHeader(const unsigned char* header, size_t length, unsigned char* fileKey) const;
    /// Bytes of the header: magic, sealed file key, IV.
    size_t headerLength() const;

    struct KeyFree {
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, KeyFree> key;
};
