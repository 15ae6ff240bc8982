/*
 * Checks the cipher stream filters against OpenSSL's EVP layer and published vectors. referenceCbc
 * encrypts whole blocks with padding off, so each expected plaintext spells out its own padding
 * bytes. The tests pin down how the encryptor lays out output. Write sends only whole blocks and
 * keeps the remainder pending. The first Sync writes the pending bytes padded, yet keeps them
 * pending, so they are sent again with the next block. A later Sync writes nothing. The destructor
 * pads only if Sync never ran. Any bytes still pending after a Sync are dropped.
 */
#include "tests/support/Bytes.h"
#include "tests/util/UtilTestSupport.h"
#include "util/DecryptInputStream.h"
#include "util/EncryptOutputStream.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/mstream.h>

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::fromHex;

// Takes the left side by value so it can append in place and return it, which lets expected
// plaintexts be built as chains like padded + head + next.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes repeat(unsigned char value, size_t count)
{
    return Bytes(count, value);
}

// Copies everything the sink has gathered so far, so calling it after each step shows the
// cumulative output rather than only what that step added.
Bytes written(wxMemoryOutputStream& stream)
{
    Bytes bytes(stream.GetLength());
    if (!bytes.empty()) // the toolkit asserts on a copy into no buffer
        stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Independent reference: one CBC chain over whole blocks, straight through EVP with padding off.
Bytes referenceCbc(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& iv, const Bytes& plain)
{
    // Uses one context for the whole input, so the CBC chain runs across all blocks exactly as in
    // one continuous stream.
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EXPECT_EQ(1, EVP_EncryptInit_ex(context, cipher, nullptr, key.data(), iv.data()));
    EVP_CIPHER_CTX_set_padding(context, 0);
    // The extra 32 bytes give EVP_EncryptUpdate room beyond the input for both block sizes used
    // here; the resize at the end trims the vector to what was produced.
    Bytes out(plain.size() + 32);
    int produced = 0;
    EXPECT_EQ(1, EVP_EncryptUpdate(context, out.data(), &produced, plain.data(), static_cast<int>(plain.size())));
    int tail = 0;
    // With padding off, the final step adds nothing for whole-block input and reports failure
    // otherwise, so this expectation also catches an expected plaintext that is not a whole number
    // of blocks.
    EXPECT_EQ(1, EVP_EncryptFinal_ex(context, out.data() + produced, &tail));
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<size_t>(produced + tail));
    return out;
}

// One cipher under test. The EVP getter is stored as a function pointer and called when needed;
// block is the size in bytes that the tests use to work out pending and padding lengths.
struct CipherCase {
    const char* name;
    const EVP_CIPHER* (*cipher)();
    size_t block;
    std::string keyHex;
    std::string ivHex;
};

// Lets gtest print the case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const CipherCase& c, std::ostream* os)
{
    *os << c.name;
}

// Known-answer vectors: Blowfish-CBC from the algorithm's published test set, AES-256-CBC from NIST SP 800-38A.
const CipherCase blowfish{"Blowfish-CBC", &EVP_bf_cbc, 8, "0123456789ABCDEFF0E1D2C3B4A59687", "FEDCBA9876543210"};
const CipherCase aes{"AES-256-CBC", &EVP_aes_256_cbc, 16,
                     "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
                     "000102030405060708090a0b0c0d0e0f"};

// Members are initialised in declaration order, so c must stay above key and iv, which are parsed
// from its hex strings; sink collects the output of every stream a test opens.
class CipherLayoutTest : public ::testing::TestWithParam<CipherCase> {
protected:
    const CipherCase& c = GetParam();
    Bytes key = fromHex(c.keyHex);
    Bytes iv = fromHex(c.ivHex);
    wxMemoryOutputStream sink;

    std::unique_ptr<EncryptOutputStream> open()
    {
        // Each call makes a new encryptor with the case's key and IV over the shared sink, so a
        // new chain's output is appended after whatever the sink already holds.
        return std::make_unique<EncryptOutputStream>(sink, Cipher(c.cipher()), key.data(), iv.data());
    }
    Bytes reference(const Bytes& plain) { return referenceCbc(c.cipher(), key, iv, plain); }
    // `count` distinct bytes starting at `first`.
    static Bytes run(unsigned char first, size_t count)
    {
        Bytes bytes;
        // Values wrap past 0xFF through the cast; the counts used here stay far below 256, so the
        // bytes within one run stay distinct.
        for (size_t i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(first + i));
        return bytes;
    }
};

} // namespace

TEST(CipherKnownAnswerTest, StreamMatchesPublishedVectors)
{
    const Bytes bfKey = fromHex(blowfish.keyHex);
    const Bytes bfIv = fromHex(blowfish.ivHex);
    wxMemoryOutputStream bfSink;
    {
        EncryptOutputStream stream(bfSink, Cipher(EVP_bf_cbc()), bfKey.data(), bfIv.data());
        const std::string text = "7654321 Now is the time ";
        stream.Write(text.data(), text.size());
        // The 24 bytes are three whole Blowfish blocks, so all of them are written at once and
        // none stay pending.
        EXPECT_EQ(24u, stream.LastWrite());
        // Checked inside the scope, before the destructor appends its padding block.
        EXPECT_EQ(fromHex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D9"), written(bfSink));
    }

    const Bytes aesKey = fromHex(aes.keyHex);
    const Bytes aesIv = fromHex(aes.ivHex);
    wxMemoryOutputStream aesSink;
    {
        EncryptOutputStream stream(aesSink, Cipher(EVP_aes_256_cbc()), aesKey.data(), aesIv.data());
        const Bytes plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
        stream.Write(plain.data(), plain.size());
        // One whole AES block in gives exactly one block out; as above, this is read before the
        // destructor pads.
        EXPECT_EQ(fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"), written(aesSink));
    }
}

TEST_P(CipherLayoutTest, FirstSyncPadsAndPendingBytesRepeatAfterIt)
{
    const size_t b = c.block;
    const Bytes head = run(0x41, 3);
    // Sized so that the 3 pending bytes plus these fill exactly one block, e.g. 3 + 5 = 8 for
    // Blowfish.
    const Bytes next = run(0x61, b - 3);
    auto stream = open();
    stream->Write(head.data(), head.size());
    EXPECT_EQ(0u, stream->LastWrite()); // everything still pending
    EXPECT_TRUE(written(sink).empty());

    stream->Sync();
    // PKCS-style padding: with 3 bytes pending in an 8-byte block, 5 bytes of value 5 are added.
    const Bytes padded = head + repeat(static_cast<unsigned char>(b - 3), b - 3);
    EXPECT_EQ(reference(padded), written(sink));

    stream->Write(next.data(), next.size());
    // The 3 still-pending head bytes plus the b-3 new ones make one block, so b ciphertext bytes
    // go out, although the caller passed only b-3.
    EXPECT_EQ(b, stream->LastWrite()); // the count is of ciphertext bytes
    // The chain continues from the padded block, so the head appears twice in the plaintext that
    // the reference encrypts.
    EXPECT_EQ(reference(padded + head + next), written(sink));

    stream->Sync();
    stream.reset();
    EXPECT_EQ(reference(padded + head + next), written(sink)) << "a second Sync or the destructor wrote more";
}

TEST_P(CipherLayoutTest, WholeBlocksThenFullPaddingBlockThenFreshBlocks)
{
    const size_t b = c.block;
    // Exactly two blocks, so Write sends all of it and nothing is left pending for Sync.
    const Bytes data = run(0x10, 2 * b);
    const Bytes later = run(0x80, b + 2); // the last two stay pending and are never written
    auto stream = open();
    stream->Write(data.data(), data.size());
    EXPECT_EQ(2 * b, stream->LastWrite());
    stream->Sync();
    // With nothing pending, Sync still writes padding: one full block of bytes each equal to b.
    const Bytes expectedSynced = data + repeat(static_cast<unsigned char>(b), b);
    EXPECT_EQ(reference(expectedSynced), written(sink));
    stream->Write(later.data(), later.size());
    stream.reset();
    // Only the first block of later is written; its last two bytes stay pending, and the
    // destructor adds nothing after the earlier Sync.
    EXPECT_EQ(reference(expectedSynced + Bytes(later.begin(), later.begin() + static_cast<long>(b))), written(sink));
}

TEST_P(CipherLayoutTest, WritesSplitAcrossBlocksChainLikeOneWrite)
{
    // 4b+5 bytes, so 5 stay pending at the end for either block size.
    const Bytes all = run(0x01, 4 * c.block + 5);
    auto stream = open();
    size_t offset = 0;
    // The pieces add up to 4b+5. They include a single byte, pieces just under and just over a
    // block, and an empty write, which must leave the chain unchanged.
    for (size_t piece : {size_t(1), size_t(2), c.block - 1, c.block + 1, size_t(0), 2 * c.block + 2}) {
        stream->Write(all.data() + offset, piece);
        offset += piece;
    }
    ASSERT_EQ(all.size(), offset);
    stream.reset(); // never synced: the destructor pads
    // Blowfish pads the 5 pending bytes with 3 bytes of value 3; AES pads them with 11 bytes of
    // value 11.
    EXPECT_EQ(reference(all + repeat(static_cast<unsigned char>(c.block - 5), c.block - 5)), written(sink));
}

TEST_P(CipherLayoutTest, DestructorPadsWhenNeverSynced)
{
    // The temporary stream is destroyed at the end of this statement, which pads "xyz" to one
    // block.
    open()->Write("xyz", 3);
    EXPECT_EQ(reference(Bytes{'x', 'y', 'z'} + repeat(static_cast<unsigned char>(c.block - 3), c.block - 3)),
              written(sink));
    wxMemoryOutputStream empty;
    { EncryptOutputStream stream(empty, Cipher(c.cipher()), key.data(), iv.data()); }
    EXPECT_EQ(reference(repeat(static_cast<unsigned char>(c.block), c.block)), written(empty));
}

TEST_P(CipherLayoutTest, DecryptGivesBackEverythingInOneReadOrSmallPieces)
{
    // 3b+5 bytes, so the ciphertext ends in a padded block and the decryptor has to strip that
    // padding.
    const Bytes plain = run(0x20, 3 * c.block + 5);
    open()->Write(plain.data(), plain.size());
    const Bytes cipherText = written(sink);

    // The pieces cover one read larger than the whole text, single bytes, and sizes equal to and
    // just past a block.
    for (size_t piece : {size_t(1000), size_t(1), size_t(3), c.block, c.block + 1}) {
        SCOPED_TRACE(piece);
        wxMemoryInputStream source(cipherText.data(), cipherText.size());
        DecryptInputStream stream(source, Cipher(c.cipher()), key.data(), iv.data());
        Bytes got;
        Bytes chunk(piece);
        // Caps the loop so that a stream that never reports 0 fails the test instead of hanging
        // it.
        for (int guard = 0; guard < 1000; ++guard) {
            stream.Read(chunk.data(), chunk.size());
            if (stream.LastRead() == 0)
                break;
            // Only the first LastRead bytes of the chunk are valid for this read.
            got.insert(got.end(), chunk.begin(), chunk.begin() + static_cast<long>(stream.LastRead()));
        }
        EXPECT_EQ(plain, got);
        stream.Read(chunk.data(), chunk.size());
        EXPECT_EQ(0u, stream.LastRead());
        EXPECT_TRUE(stream.Eof());
    }
}

// Names the cases by block size, since 8 identifies Blowfish among the two cases given.
INSTANTIATE_TEST_SUITE_P(Ciphers, CipherLayoutTest, ::testing::Values(blowfish, aes),
                         [](const ::testing::TestParamInfo<CipherCase>& info) {
                             return std::string(info.param.block == 8 ? "Blowfish" : "Aes256");
                         });

TEST(CipherStreamTest, OnlyTheDefaultKeyLengthCounts)
{
    Bytes longKey;
    // A 56-byte key whose first 16 bytes form shortKey; identical output shows that the bytes past
    // the cipher's default key length are ignored.
    for (int i = 0; i < 56; ++i)
        longKey.push_back(static_cast<unsigned char>(i * 7 + 1));
    const Bytes shortKey(longKey.begin(), longKey.begin() + 16);
    const Bytes iv = repeat(0x33, 8);
    wxMemoryOutputStream a;
    wxMemoryOutputStream b;
    {
        EncryptOutputStream longStream(a, Cipher(EVP_bf_cbc()), longKey.data(), iv.data());
        EncryptOutputStream shortStream(b, Cipher(EVP_bf_cbc()), shortKey.data(), iv.data());
        longStream.Write("log line\n", 9);
        shortStream.Write("log line\n", 9);
    }
    EXPECT_EQ(written(a), written(b));
    // The 9 bytes are one whole block plus 1 pending byte, which the destructor pads to a second
    // block: 16 bytes.
    EXPECT_EQ(16u, written(a).size());
}

TEST(CipherStreamTest, LogWriterLayoutDecryptsToRepeatedTail)
{
    // Each line is synced; only the first Sync pads, later lines carry the pending tail again.
    const Bytes key = repeat(0x5A, 16);
    const Bytes iv = repeat(0xA5, 8);
    wxMemoryOutputStream sink;
    {
        EncryptOutputStream stream(sink, Cipher(EVP_bf_cbc()), key.data(), iv.data());
        stream.Write("first\n", 6);
        stream.Sync();
        stream.Write("second line\n", 12);
        stream.Sync();
        const Bytes zeros(32, 0);
        stream.Write(zeros.data(), zeros.size());
    }
    const Bytes cipherText = written(sink);
    // The 6 bytes get 2 bytes of value 2 on the first Sync. "first\n" is then resent: 6 + 12 = 18,
    // so 16 bytes go out and 2 stay pending. The second Sync adds nothing. 2 + 32 zeros give 32
    // out, leaving 2 zeros pending, which are dropped. Total 8 + 16 + 32 = 56.
    const std::string expected = std::string("first\n") + "\x02\x02" + "first\n" + "second line\n" + std::string(30, '\0');
    ASSERT_EQ(expected.size(), cipherText.size());
    EXPECT_EQ(referenceCbc(EVP_bf_cbc(), key, iv, Bytes(expected.begin(), expected.end())), cipherText);
}

TEST(CipherStreamTest, FailedStartIsLoggedAndRefusesUse)
{
    const Bytes key = repeat(1, 32);
    wxMemoryOutputStream sink;
    {
        // A null cipher makes the context start fail; the same key buffer stands in for the IV.
        EncryptOutputStream stream(sink, Cipher(nullptr), key.data(), key.data());
        EXPECT_FALSE(stream.isCipherReady());
        stream.Write("abc", 3);
        EXPECT_EQ(0u, stream.LastWrite());
        EXPECT_EQ(wxSTREAM_WRITE_ERROR, stream.GetLastError());
        stream.Sync();
    }
    // Neither Sync nor the destructor writes anything once the start has failed.
    EXPECT_EQ(0u, sink.GetLength());
    EXPECT_TRUE(utiltest::logged(wxLOG_Error, "Init failed"));

    const Bytes data(16, 9);
    wxMemoryInputStream source(data.data(), data.size());
    DecryptInputStream stream(source, Cipher(nullptr), key.data(), key.data());
    unsigned char out[16];
    stream.Read(out, sizeof out);
    EXPECT_EQ(0u, stream.LastRead());
    EXPECT_FALSE(stream.IsOk());
}

TEST(CipherStreamTest, DecryptOfBadPaddingLogsFinalFailedAndEnds)
{
    const Bytes key = repeat(0x11, 32);
    const Bytes iv = repeat(0x22, 16);
    // A whole block whose plaintext ends in 0x00 is not valid padding.
    const Bytes cipherText = referenceCbc(EVP_aes_256_cbc(), key, iv, repeat(0, 32));
    wxMemoryInputStream source(cipherText.data(), cipherText.size());
    DecryptInputStream stream(source, Cipher(EVP_aes_256_cbc()), key.data(), iv.data());
    Bytes out(64);
    stream.Read(out.data(), out.size());
    EXPECT_EQ(16u, stream.LastRead()); // the first block; the held-back last one fails the final check
    EXPECT_TRUE(utiltest::logged(wxLOG_Error, "Final failed"));
    stream.Read(out.data(), out.size());
    EXPECT_EQ(0u, stream.LastRead());
}

namespace {

// A parent that takes nothing and reports a write error.
class BrokenOutput : public wxOutputStream {
protected:
    // Reports an error and accepts zero bytes, so any block the filter passes on is refused.
    size_t OnSysWrite(const void*, size_t) override
    {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
};

} // namespace

TEST(CipherStreamTest, ParentWriteErrorReachesTheFilter)
{
    const Bytes key = repeat(3, 16);
    BrokenOutput parent;
    EncryptOutputStream stream(parent, Cipher(EVP_bf_cbc()), key.data(), key.data());
    // The 8 bytes of the first whole block go to the parent and are refused; the other 2 stay
    // pending, and LastWrite counts none.
    stream.Write("0123456789", 10);
    EXPECT_EQ(0u, stream.LastWrite());
    EXPECT_EQ(wxSTREAM_WRITE_ERROR, stream.GetLastError());
}
