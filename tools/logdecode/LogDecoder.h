#pragma once
// Support's reader of the encrypted log files: header, file key and the records of the body.

#include "tools/logdecode/DecodedLog.h"

#include <cstddef>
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
    /// Loads the RSA private key (PEM file, unencrypted); throws std::runtime_error when it cannot.
    explicit LogDecoder(const std::string& privateKeyPath);
    /// Frees the key.
    ~LogDecoder();
    LogDecoder(const LogDecoder&) = delete;
    LogDecoder& operator=(const LogDecoder&) = delete;

    /// Decodes a log file as it is read from `file`, handing each record to `sink` at once, so that memory
    /// does not grow with the file (an empty sink keeps them in the result). Throws std::runtime_error for the
    /// failures that leave nothing to read and when the stream cannot be read.
    DecodedLog decode(std::istream& file, const DecodedLog::RecordSink& sink) const;
    /// Decodes a whole log file held in memory, as a fuzzer hands it over; the records are kept in the result.
    DecodedLog decode(const std::vector<unsigned char>& file) const;

    /// Decodes the body of a log file whose header gave this 56-byte file key and 8-byte IV (a fuzzer's body
    /// behind a header it need not unseal); offsets in the result count from the start of the file, whose header
    /// took headerLength bytes.
    static DecodedLog decodeBody(const unsigned char* fileKey, const unsigned char* iv, const unsigned char* body,
                                 size_t bodyLength, size_t headerLength);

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
