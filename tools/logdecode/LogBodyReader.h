#pragma once
// The body of a log file read piece by piece: decrypted as it comes, its records handed out as they complete.

#include "tools/logdecode/DecodedLog.h"

#include <cstddef>
#include <memory>
#include <string>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

/// Reads a log body (everything after the header) from pieces of any size. Holds only the record being read,
/// so memory does not grow with the file.
class LogBodyReader {
public:
    /// A body encrypted with this 56-byte file key and 8-byte IV, behind a header of headerLength bytes; each
    /// record goes to `sink` (the result's list when it is empty). Throws std::runtime_error when Blowfish is
    /// not available.
    LogBodyReader(const unsigned char* fileKey, const unsigned char* iv, size_t headerLength,
                  DecodedLog::RecordSink sink);
    /// Frees the cipher.
    ~LogBodyReader();
    LogBodyReader(const LogBodyReader&) = delete;
    LogBodyReader& operator=(const LogBodyReader&) = delete;

    /// Takes the next bytes of the body; false once reading has stopped and no further bytes are wanted.
    bool add(const unsigned char* bytes, size_t length);
    /// The end of the file: what was read and where it stopped.
    DecodedLog finish();

private:
    enum class Stage { FirstLine, Padding, Lines, Zeros, Stopped };
    struct CipherFree {
        void operator()(EVP_CIPHER_CTX* ctx) const;
    };

    void advance(bool atEnd);
    // 1: a line was read; 0: more data is needed; -1: reading stopped.
    int takeLine(bool atEnd, std::string& line);
    void record(const std::string& line);
    void stop(size_t fileOffset, const std::string& problem);
    size_t plainAt() const { return consumed + position; }
    size_t fileOffset(size_t plain) const { return headerLength + plain; }
    size_t blockStart(size_t plain) const { return headerLength + plain - plain % 8; }
    std::string damagedAt(size_t plain) const;
    std::string cutShort() const;

    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> cipher;
    size_t headerLength;
    DecodedLog::RecordSink sink;
    DecodedLog result;
    Stage stage = Stage::FirstLine;
    std::string pending;     // decrypted bytes not yet read
    size_t position = 0;     // read position in pending
    size_t searched = 0;     // pending holds no line feed from position up to here
    size_t consumed = 0;     // plaintext bytes dropped from the front of pending
    size_t bodyLength = 0;   // body bytes taken so far
    std::string firstTail;   // the first line's bytes (line feed included) that its padding block repeats
    bool lastWasClosing = false;
    size_t zerosFrom = 0;
};
