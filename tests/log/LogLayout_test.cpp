// The encrypted log file byte for byte, read back with the tests' own decryption.
#include "tests/log/LogFixture.h"

#include <fstream>
#include <iterator>

namespace {

// Reads the whole file as it stands on disk, so a test can take a snapshot of the log while it is
// still open.
std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogLayout : public LogFixture {};

TEST_F(LogLayout, HeaderHoldsMagicRsaKeyBlockAndIv)
{
    startLog();
    wxLogMessage("first");
    closeLog();

    const RawLog log = readLog();
    // The header takes 272 bytes: 8 magic bytes, a 256-byte RSA block holding the file key, and an
    // 8-byte IV. The encrypted body starts at byte 272.
    ASSERT_GE(log.bytes.size(), 272u);
    const std::vector<unsigned char> magic(log.bytes.begin(), log.bytes.begin() + 8);
    EXPECT_EQ(magic, (std::vector<unsigned char>{0x30, 0x41, 0x30, 0x41, 0x30, 0x41, 0x30, 0x41}));
    EXPECT_EQ(log.fileKey.size(), 56u);
    EXPECT_EQ(log.iv.size(), 8u);
    // For example, a 296-byte file leaves 24 body bytes, which is three whole blocks.
    EXPECT_EQ((log.bytes.size() - 272) % 8, 0u) << "the body is whole Blowfish blocks only";
    EXPECT_FALSE(log.plain.empty());
}

TEST_F(LogLayout, EveryRunHasItsOwnFileKeyAndIv)
{
    startLog();
    wxLogMessage("one");
    closeLog();
    const RawLog first = readLog();
    // The file is removed so that the second run leaves the only file in the folder; onlyLogFile
    // expects exactly one.
    wxRemoveFile(onlyLogFile());

    startLog();
    wxLogMessage("two");
    closeLog();
    const RawLog second = readLog();

    EXPECT_NE(first.fileKey, second.fileKey);
    EXPECT_NE(first.iv, second.iv);
}

// The first line is followed by m bytes of value m (m = 8 - length mod 8, 8 for a multiple of 8) and then by its
// own last (length mod 8) bytes again; all later lines follow back to back.
TEST_F(LogLayout, FirstLineIsPaddedThenItsLastPartialBlockRepeats)
{
    // Each pass adds one more 'a' to the first line. When the rest of the line keeps its length,
    // the eight passes try every remainder of the line's length mod 8.
    for (int extra = 0; extra < 8; ++extra) {
        SCOPED_TRACE("extra characters: " + std::to_string(extra));
        startLog();
        wxLogMessage("%syz", std::string(extra, 'a'));
        wxLogMessage("second line");
        closeLog();

        const RawLog log = readLog();
        const std::string text = log.plainText();
        // The length includes the newline. If find returns npos, adding 1 wraps it to 0, and the
        // next assertion catches that.
        const size_t length = text.find('\n') + 1;
        ASSERT_GT(length, 0u);
        const std::string afterLine = text.substr(length, 8);
        const size_t r = length % 8;
        // Worked case for r = 3: the line's last three bytes are "yz\n". They come after five
        // padding bytes of value 5.
        if (r == 3) {
            EXPECT_EQ(afterLine, (std::string{5, 5, 5, 5, 5, 'y', 'z', '\n'}));
        } else if (r == 0) {
            // With r = 0 the padding is a full block of eight bytes of value 8, and no bytes are
            // repeated.
            EXPECT_EQ(afterLine, std::string(8, '\x08'));
        } else {
            // For example, r = 6 gives two bytes of value 2, followed by the line's own last six
            // bytes.
            EXPECT_EQ(afterLine, std::string(8 - r, static_cast<char>(8 - r)) + text.substr(length - r, r));
        }
        // The second line must start right after that 8-byte group.
        const std::string rest = text.substr(length + 8);
        const std::string secondLine = rest.substr(0, rest.find('\n') + 1);
        ASSERT_GE(secondLine.size(), 12u) << rest;
        EXPECT_EQ(secondLine.substr(secondLine.size() - 12), "second line\n") << "no gap before the second line";

        // The file is removed so that the next pass again finds only its own file.
        wxRemoveFile(onlyLogFile());
    }
}

TEST_F(LogLayout, NormalEndIsClosingLineThenZeroBytesInWholeBlocks)
{
    startLog();
    wxLogMessage("first");
    wxLogWarning("second");
    closeLog();

    const RawLog log = readLog();
    size_t zeros = 0;
    // The three lines expected are "first", "second" and the closing line.
    const std::vector<std::string> lines = plainLines(log.plain, &zeros);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "Closing log.");
    EXPECT_GE(zeros, 25u);
    EXPECT_LE(zeros, 32u);
    const std::string text = log.plainText();
    // 13 is the length of "Closing log.\n". The zero bytes must end the text exactly.
    EXPECT_EQ(text.size(), text.rfind("Closing log.\n") + 13 + zeros) << "nothing follows the zero bytes";
    EXPECT_EQ(text.size() % 8, 0u);
}

// Each line reaches the disk when it is logged, up to its last whole block; a run that stops abnormally leaves
// a file without the last partial block and without the closing line.
TEST_F(LogLayout, LiveFileHoldsEverythingButTheLastPartialBlock)
{
    startLog();
    wxLogMessage("first");
    wxLogMessage("a line that is long enough to span a few blocks");
    wxLogError("the last line before the stop");
    // The snapshot is taken before closeLog. Closing is what writes the last partial block and the
    // closing line.
    const std::vector<unsigned char> live = fileBytes(onlyLogFile());
    closeLog();

    const std::string full = readLog().plainText();
    const std::string path = onlyLogFile();
    // The finished file is overwritten with the snapshot, so that readLog sees what a run that
    // stopped abnormally would leave.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(live.data()), static_cast<std::streamsize>(live.size()));
    const std::string stopped = readLog().plainText();

    EXPECT_EQ((live.size() - 272) % 8, 0u);
    EXPECT_EQ(full.compare(0, stopped.size(), stopped), 0) << "the live file is the start of the finished one";
    EXPECT_EQ(stopped.find("Closing log."), std::string::npos);
    const std::string lastLine = "the last line before the stop\n";
    const size_t lastLineEnd = full.find(lastLine) + lastLine.size();
    // The snapshot may end before the last line does. The gap must stay under one block.
    ASSERT_GE(lastLineEnd, stopped.size());
    EXPECT_LT(lastLineEnd - stopped.size(), 8u) << "only the last partial block is missing";
}

} // namespace
