/*
 * Tests the digesting stream wrappers against known digests: MDOutputStream digests what passes
 * through to its sink and finishes on Sync, and MDInputStream digests what it reads and finishes
 * when its source runs out. hexOf turns a finished digest into lowercase hex for comparison with
 * the table.
 */
#include "util/MDInputStream.h"
#include "util/MDOutputStream.h"

#include <gtest/gtest.h>
#include <string>
#include <wx/mstream.h>

namespace {

std::string hexOf(const unsigned char* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < length; ++i) {
        // High nibble first, so a byte 0xa9 gives "a9".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

struct DigestCase {
    const char* name;
    // A function such as EVP_sha256 that yields the algorithm; each case calls it when building
    // its stream.
    const EVP_MD* (*algorithm)();
    std::string input;
    const char* digest;
};

// Published SHA test vectors (FIPS 180 examples).
const DigestCase digestCases[] = {
    {"sha1 abc", &EVP_sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha256 abc", &EVP_sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha256 empty", &EVP_sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"sha256 two blocks", &EVP_sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

} // namespace

TEST(MDStreamTest, OutputStreamDigestsWhatPassesAndFinishesOnSync)
{
    for (const DigestCase& c : digestCases) {
        SCOPED_TRACE(c.name);
        wxMemoryOutputStream sink;
        MDOutputStream stream(sink, c.algorithm());
        // In pieces: the digest must not depend on how the bytes were cut.
        for (size_t i = 0; i < c.input.size(); i += 5)
            stream.Write(c.input.data() + i, std::min<size_t>(5, c.input.size() - i));
        EXPECT_FALSE(stream.isDigestFinished());
        // The length reads 0 until Sync finishes the digest.
        EXPECT_EQ(0u, stream.getDigestLength());
        stream.Sync();
        ASSERT_TRUE(stream.isDigestFinished());
        EXPECT_EQ(c.digest, hexOf(stream.getDigest(), stream.getDigestLength()));
        // Digesting holds nothing back: every byte written has reached the sink.
        EXPECT_EQ(c.input.size(), static_cast<size_t>(sink.GetLength()));

        // Bytes after the digest is finished still pass through; the digest stays.
        stream.Write("more", 4);
        stream.Sync();
        EXPECT_EQ(c.digest, hexOf(stream.getDigest(), stream.getDigestLength()));
        EXPECT_EQ(c.input.size() + 4, static_cast<size_t>(sink.GetLength()));
    }
}

TEST(MDStreamTest, InputStreamFinishesAtTheParentsEnd)
{
    for (const DigestCase& c : digestCases) {
        SCOPED_TRACE(c.name);
        wxMemoryInputStream source(c.input.data(), c.input.size());
        MDInputStream stream(source, c.algorithm());
        std::string read;
        char chunk[7];
        // The guard stops after 100 reads if the stream never reports its digest finished; with
        // 7-byte chunks the longest input, 56 bytes, takes at least 8 reads.
        for (int guard = 0; guard < 100 && !stream.isDigestFinished(); ++guard) {
            stream.Read(chunk, sizeof chunk);
            // LastRead gives how many bytes the last Read delivered, which can be fewer than the
            // chunk near the end.
            read.append(chunk, stream.LastRead());
        }
        EXPECT_EQ(c.input, read);
        ASSERT_TRUE(stream.isDigestFinished());
        EXPECT_EQ(c.digest, hexOf(stream.getDigest(), stream.getDigestLength()));
    }
}
