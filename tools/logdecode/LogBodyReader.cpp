// The log body read as it comes: first line, its padding block, the other lines, the closing zero bytes.
#include "tools/logdecode/LogBodyReader.h"

#include "platform/CryptoSetup.h"
#include "tools/logdecode/OpenSslError.h"
#include "tools/logdecode/Utf8.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <openssl/evp.h>

namespace {

// Blowfish's block size in bytes; blockStart in the header uses the same 8 to round a plaintext
// offset down to its cipher block.
constexpr size_t blockLength = 8;
// Bytes decrypted at a time, and the read bytes kept before they are dropped from the front.
constexpr size_t sliceLength = size_t(1) << 16;
// Once position reaches this, or everything decrypted so far has been read, add erases the read
// bytes, so pending holds about one record plus one slice rather than the whole file.
constexpr size_t dropAfter = size_t(1) << 20;
// Only after this record may the closing zero bytes begin; lastWasClosing compares every record
// with it.
const std::string closingLine = "Closing log.";
// 32 zero bytes close a log; of the last partial block fewer than 8 stay behind in the cipher.
constexpr size_t minClosingZeros = 25;

} // namespace

void LogBodyReader::CipherFree::operator()(EVP_CIPHER_CTX* ctx) const
{
    EVP_CIPHER_CTX_free(ctx);
}

LogBodyReader::LogBodyReader(const unsigned char* fileKey, const unsigned char* iv, size_t headerLength,
                             DecodedLog::RecordSink sink)
    : cipher(EVP_CIPHER_CTX_new()), headerLength(headerLength), sink(std::move(sink))
{
    // The body is one CBC chain without padding removal: padding follows only the first line.
    platform::initCrypto();
    // initCrypto runs before the init so that Blowfish can be found; a null context and a failed
    // init both throw, so no reader exists without a working cipher.
    if (!cipher || EVP_DecryptInit_ex(cipher.get(), EVP_bf_cbc(), nullptr, fileKey, iv) != 1)
        throw std::runtime_error("Blowfish is not available (OpenSSL's legacy provider did not load): " +
                                 openSslError());
    // With padding off, the cipher strips nothing and holds nothing back at the end: the first
    // line's padding and the closing zeros reach pending as plaintext and are checked by advance.
    EVP_CIPHER_CTX_set_padding(cipher.get(), 0);
}

LogBodyReader::~LogBodyReader() = default;

// Input is decrypted in slices of at most 64 KiB, and advance runs after each one, so a large
// piece is never decrypted whole before its lines are read; once stopped, the rest of the input is
// ignored.
bool LogBodyReader::add(const unsigned char* bytes, size_t length)
{
    while (length > 0 && stage != Stage::Stopped) {
        const size_t slice = std::min(length, sliceLength);
        const size_t old = pending.size();
        // Room for one block more than the slice, since a call may also release bytes kept from an
        // earlier call's incomplete block.
        pending.resize(old + slice + blockLength);
        int produced = 0;
        // slice is at most 65536, so it fits the int the call takes.
        if (EVP_DecryptUpdate(cipher.get(), reinterpret_cast<unsigned char*>(&pending[old]), &produced, bytes,
                              static_cast<int>(slice)) != 1)
            throw std::runtime_error("decryption failed (" + openSslError() + ")");
        // Only whole blocks come out, and the rest of the input waits in the cipher: 13 bytes in
        // gives 8 out, with 5 kept for the next call.
        pending.resize(old + static_cast<size_t>(produced));
        // Counts ciphertext taken, including bytes still waiting in the cipher; cutShort finds a
        // trailing partial block from its remainder modulo 8.
        bodyLength += slice;
        bytes += slice;
        length -= slice;
        advance(false);
        // consumed grows by what is erased, so plainAt() stays the absolute plaintext offset;
        // searched shifts down by the same amount, clamped at 0.
        if (position >= dropAfter || position == pending.size()) {
            pending.erase(0, position);
            consumed += position;
            searched -= std::min(searched, position);
            position = 0;
        }
    }
    return stage != Stage::Stopped;
}

DecodedLog LogBodyReader::finish()
{
    // With atEnd set, a line with no feed or missing closing zeros becomes the result's problem;
    // the result is moved out, so it is only whole after the first call.
    if (stage != Stage::Stopped)
        advance(true);
    return std::move(result);
}

void LogBodyReader::record(const std::string& line)
{
    ++result.count;
    // Only the latest record counts: a closing line followed by another record does not allow the
    // zeros.
    lastWasClosing = line == closingLine;
    if (sink)
        sink(line);
    else
        result.records.push_back(line);
}

void LogBodyReader::stop(size_t offset, const std::string& problem)
{
    // Sets the offset and problem once; after this, add returns false and each later advance
    // returns at once.
    result.stoppedAt = offset;
    result.problem = problem;
    stage = Stage::Stopped;
}

std::string LogBodyReader::damagedAt(size_t plain) const
{
    // The block start is reported because a damaged ciphertext block garbles its own plaintext
    // block in CBC; with a 100-byte header, plain offset 20 gives byte 116.
    return "damaged data in the cipher block at byte " + std::to_string(blockStart(plain)) + " of the file";
}

std::string LogBodyReader::cutShort() const
{
    // Example: bodyLength 1003 gives 3 stray bytes after byte headerLength + 1000; a whole number
    // of blocks means the data ended before the closing line and zeros.
    const size_t stray = bodyLength % blockLength;
    if (stray != 0)
        return "the file ends inside a cipher block (" + std::to_string(stray) + " stray bytes after byte " +
               std::to_string(fileOffset(bodyLength - stray)) + "): it was cut short";
    return "the file ends at byte " + std::to_string(headerLength + bodyLength) +
           " without the closing line: the run did not end normally, or the file was cut short";
}

int LogBodyReader::takeLine(bool atEnd, std::string& line)
{
    const unsigned char* start = reinterpret_cast<const unsigned char*>(pending.data()) + position;
    const size_t available = pending.size() - position;
    // A long line arrives in many pieces: each is searched once.
    const size_t from = std::max(searched, position);
    // The search starts where the last one left off, so each byte of a line that arrives in pieces
    // is scanned once.
    const void* feed = std::memchr(pending.data() + from, '\n', pending.size() - from);
    searched = feed ? from : pending.size();
    const size_t length = feed ? static_cast<size_t>(static_cast<const unsigned char*>(feed) - start) : available;
    // The length check comes before the wait for more data: a line with no feed yet that is
    // already too long stops reading instead of letting pending grow.
    if (length > DecodedLog::kMaxRecord) {
        stop(blockStart(plainAt()), "a line of more than " + std::to_string(DecodedLog::kMaxRecord) +
                                        " bytes from the cipher block at byte " +
                                        std::to_string(blockStart(plainAt())) +
                                        " of the file: damaged data, no record");
        return -1;
    }
    if (!feed && !atEnd)
        return 0;
    const size_t valid = validUtf8Prefix(start, length);
    const void* zero = std::memchr(start, 0, length);
    const size_t zeroAt = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - start) : length;
    // A record must be well-formed UTF-8 with no zero byte; the text before the first bad byte is
    // kept as incomplete, and the offset is the block that holds that byte.
    if (valid < length || zeroAt < length) {
        const size_t bad = std::min(valid, zeroAt);
        result.incomplete.assign(reinterpret_cast<const char*>(start), bad);
        stop(blockStart(plainAt() + bad), damagedAt(plainAt() + bad));
        return -1;
    }
    line.assign(reinterpret_cast<const char*>(start), length);
    // At the end with no feed, the remaining bytes are kept as incomplete and the reason comes
    // from cutShort.
    if (!feed) {
        result.incomplete = line;
        stop(blockStart(plainAt() + length), cutShort());
        return -1;
    }
    // Steps past the line feed as well.
    position += length + 1;
    return 1;
}

void LogBodyReader::advance(bool atEnd)
{
    std::string line;
    // Loops through the stages until one needs more data or reading stops.
    for (;;) {
        const size_t available = pending.size() - position;
        switch (stage) {
        case Stage::Stopped:
            return;
        case Stage::FirstLine: {
            // Nothing at all was decrypted: either the body is empty, or it holds fewer than 8
            // bytes, which all still wait in the cipher.
            if (atEnd && plainAt() + available == 0) {
                stop(fileOffset(0),
                     bodyLength == 0 ? "the file holds no records: it ends after its header" : cutShort());
                return;
            }
            if (takeLine(atEnd, line) <= 0)
                return;
            record(line);
            // The first line's last (length + 1) mod 8 bytes, line feed included; "Hello" gives
            // tail 6, firstTail "Hello\n", then 2 padding bytes of value 2.
            const size_t tail = (line.size() + 1) % blockLength;
            firstTail = (line + "\n").substr(line.size() + 1 - tail);
            stage = Stage::Padding;
            break;
        }
        case Stage::Padding: {
            // The padding block is always exactly 8 bytes, padding and tail together, so nothing
            // is checked until all of it is there.
            if (available < blockLength) {
                if (atEnd)
                    stop(fileOffset(plainAt()), cutShort());
                return;
            }
            // Between 1 and 8: a tail of 0, as for a 7-character line, means 8 bytes each of value
            // 8.
            const size_t padding = blockLength - firstTail.size();
            for (size_t k = 0; k < padding; ++k)
                if (static_cast<unsigned char>(pending[position + k]) != padding) {
                    stop(blockStart(plainAt()), "damaged padding after the first record in the cipher block at byte " +
                                                    std::to_string(blockStart(plainAt())) + " of the file");
                    return;
                }
            position += padding;
            // The padding is followed by a second copy of the tail.
            if (pending.compare(position, firstTail.size(), firstTail) != 0) {
                stop(blockStart(plainAt()), "damaged data after the first record in the cipher block at byte " +
                                                std::to_string(blockStart(plainAt())) + " of the file");
                return;
            }
            position += firstTail.size();
            stage = Stage::Lines;
            break;
        }
        case Stage::Lines:
            if (available == 0) {
                if (atEnd)
                    stop(fileOffset(plainAt()), cutShort());
                return;
            }
            // A zero byte where a line would start begins the closing zeros.
            if (pending[position] == 0) {
                // The closing zero bytes, which only the closing line may come before.
                zerosFrom = plainAt();
                if (!lastWasClosing) {
                    stop(blockStart(zerosFrom), damagedAt(zerosFrom));
                    return;
                }
                stage = Stage::Zeros;
                break;
            }
            if (takeLine(atEnd, line) <= 0)
                return;
            record(line);
            break;
        case Stage::Zeros:
            // Every byte from here to the end must be zero; a non-zero byte means the block where
            // the zeros began is damaged.
            while (position < pending.size() && pending[position] == 0)
                ++position;
            if (position < pending.size()) {
                stop(blockStart(zerosFrom), damagedAt(zerosFrom));
                return;
            }
            if (!atEnd)
                return;
            // At least minClosingZeros zero bytes must have been decrypted after the closing
            // line's feed.
            if (bodyLength % blockLength != 0)
                stop(fileOffset(plainAt()), cutShort());
            else if (plainAt() - zerosFrom < minClosingZeros)
                stop(fileOffset(plainAt()), "the file is cut short after its closing line");
            else {
                result.closed = true;
                // A complete log reports the file size, with problem left empty.
                result.stoppedAt = headerLength + bodyLength;
                stage = Stage::Stopped;
            }
            return;
        }
    }
}
