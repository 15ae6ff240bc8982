// Support's decoding tool run on real log files: complete, cut short, damaged, and with the wrong key.
#include "tests/log/LogFixture.h"
#include "tests/support/VirtualClock.h"
#include "tools/logdecode/LogDecoder.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct ToolRun {
    int status;
    std::vector<std::string> out;
    std::string err;
};

class LogDecodeTool : public LogFixture {
protected:
    /// Runs the tool (by another name, or without arguments, when asked) and collects what it printed.
    ToolRun run(const std::string& logPath, const std::string& keyPath = VUCAN_TEST_LOG_PRIVATE_KEY,
                const std::string& tool = VUCAN_LOGDECODE, bool noArguments = false)
    {
        const std::string out = home + "/out.txt";
        const std::string err = home + "/err.txt";
        const std::string arguments = noArguments ? "" : " '" + keyPath + "' '" + logPath + "'";
        const std::string command = "'" + tool + "'" + arguments + " >'" + out + "' 2>'" + err + "'";
        const int raw = std::system(command.c_str());
        ToolRun result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}, read(err)};
        std::istringstream lines(read(out));
        for (std::string line; std::getline(lines, line);)
            result.out.push_back(line);
        return result;
    }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void write(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    /// The file read as the tool reads it, from a stream, its records kept in the result.
    static DecodedLog decodeAsRead(const LogDecoder& decoder, const std::vector<unsigned char>& bytes)
    {
        std::istringstream file(std::string(bytes.begin(), bytes.end()));
        return decoder.decode(file, {});
    }

    /// The file with this plain stream in place of its body, encrypted again as the program would.
    static std::vector<unsigned char> reencrypted(const RawLog& log, const std::vector<unsigned char>& plain)
    {
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> bf(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
        std::vector<unsigned char> file(log.bytes.begin(), log.bytes.begin() + 272);
        const size_t start = file.size();
        file.resize(start + plain.size() + 8);
        int produced = 0;
        EVP_EncryptInit_ex(bf.get(), EVP_bf_cbc(), nullptr, log.fileKey.data(), log.iv.data());
        EVP_CIPHER_CTX_set_padding(bf.get(), 0);
        EVP_EncryptUpdate(bf.get(), file.data() + start, &produced, plain.data(), static_cast<int>(plain.size()));
        file.resize(start + static_cast<size_t>(produced));
        return file;
    }

    /// A finished log with a few records; returns its path and fills the lines that the tests' reader sees.
    std::string makeLog(std::vector<std::string>& lines)
    {
        startLog();
        wxLogMessage("QOR vuCAN Configuration Tool 1903.1 starting...");
        wxLogWarning("a warning with some length to it, spanning several blocks");
        wxLogError("Link Exception has occurred: Device not detected");
        wxLogMessage("System language:en_GB");
        closeLog();
        const std::string path = onlyLogFile();
        lines = plainLines(RawLog::open(path, VUCAN_TEST_LOG_PRIVATE_KEY).plain);
        return path;
    }
};

TEST_F(LogDecodeTool, PrintsEveryRecordOfAFinishedLog)
{
    std::vector<std::string> lines;
    const std::string path = makeLog(lines);
    ASSERT_EQ(lines.size(), 5u);

    const ToolRun result = run(path);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, lines);
    EXPECT_EQ(result.err, "");
}

// Whatever the first line's length, the reader skips exactly its padding and repeated bytes.
TEST_F(LogDecodeTool, ReadsEveryFirstLineLength)
{
    testsupport::ScopedVirtualClock clock; // a fixed elapsed count, so the lengths run through every remainder
    const LogDecoder decoder(VUCAN_TEST_LOG_PRIVATE_KEY);
    for (int extra = 0; extra < 8; ++extra) {
        SCOPED_TRACE("extra characters: " + std::to_string(extra));
        startLog();
        wxLogMessage("%sstart", std::string(extra, 'x'));
        wxLogMessage("second");
        closeLog();
        const std::string path = onlyLogFile();
        const std::vector<std::string> lines = plainLines(RawLog::open(path, VUCAN_TEST_LOG_PRIVATE_KEY).plain);

        std::ifstream file(path, std::ios::binary);
        const DecodedLog result = decoder.decode(file, {});
        EXPECT_TRUE(result.closed) << result.problem;
        EXPECT_EQ(result.records, lines);
        ASSERT_EQ(result.records.size(), 3u);
        EXPECT_EQ(result.records.back(), "Closing log.");
        wxRemoveFile(path);
    }
}

struct CutCase {
    const char* name;
    long keep; // bytes kept; negative: counted back from the end
    int status;
    const char* says;
    size_t minRecords;
};

const CutCase cutCases[] = {
    {"inside the closing zero bytes", -5, 3, "ends inside a cipher block", 5},
    {"inside a record", -61, 3, "ends inside a cipher block", 3},
    {"at a block boundary", -32, 3, "without the closing line", 3},
    {"after the padding block", 272 + 8, 3, "", 0},
    {"inside the header", 100, 2, "cut short inside its header", 0},
    {"empty", 0, 2, "the file is empty", 0},
};

TEST_F(LogDecodeTool, CutFilePrintsWhatItCouldAndSaysWhereItStopped)
{
    std::vector<std::string> lines;
    const std::string path = makeLog(lines);
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    for (const CutCase& c : cutCases) {
        SCOPED_TRACE(c.name);
        const size_t keep = c.keep < 0 ? whole.size() - static_cast<size_t>(-c.keep) : static_cast<size_t>(c.keep);
        const std::string cut = home + "/cut.log";
        write(cut, std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(keep)));

        const ToolRun result = run(cut);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_GE(result.out.size(), c.minRecords);
        ASSERT_LE(result.out.size(), lines.size());
        EXPECT_EQ(result.out, std::vector<std::string>(lines.begin(), lines.begin() + result.out.size()));
        if (c.status == 3) {
            EXPECT_NE(result.err.find("stopped at byte"), std::string::npos) << result.err;
        }
    }
}

TEST_F(LogDecodeTool, DamagedBlockStopsWithItsOffset)
{
    std::vector<std::string> lines;
    const std::string path = makeLog(lines);
    RawLog log = RawLog::open(path, VUCAN_TEST_LOG_PRIVATE_KEY);

    // Put a byte that is no UTF-8 into the third record, then encrypt the body again as the program would.
    std::string text = log.plainText();
    const size_t bad = text.find("Link Exception");
    ASSERT_NE(bad, std::string::npos);
    log.plain[bad] = 0xFF;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> bf(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::vector<unsigned char> body(log.plain.size() + 8);
    int produced = 0;
    ASSERT_EQ(EVP_EncryptInit_ex(bf.get(), EVP_bf_cbc(), nullptr, log.fileKey.data(), log.iv.data()), 1);
    EVP_CIPHER_CTX_set_padding(bf.get(), 0);
    ASSERT_EQ(EVP_EncryptUpdate(bf.get(), body.data(), &produced, log.plain.data(), static_cast<int>(log.plain.size())),
              1);
    std::vector<unsigned char> damaged(log.bytes.begin(), log.bytes.begin() + 272);
    damaged.insert(damaged.end(), body.begin(), body.begin() + produced);
    write(path, damaged);

    const ToolRun result = run(path);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, std::vector<std::string>(lines.begin(), lines.begin() + 2));
    const std::string where = "damaged data in the cipher block at byte " + std::to_string(272 + bad / 8 * 8);
    EXPECT_NE(result.err.find(where), std::string::npos) << result.err;
}

// Anyone can write a valid log, and a server's error text is logged as it came: nothing a record holds may steer
// support's terminal.
TEST_F(LogDecodeTool, ControlCharactersArePrintedVisibly)
{
    const std::string hostile = "title\x1B]0;owned\x07 clear\x1B[2J tab\there\rforged line\x7F c1\xC2\x9B" "31m bell\x07";
    const std::string shown =
        "title\\x1B]0;owned\\x07 clear\\x1B[2J tab\there\\x0Dforged line\\x7F c1\\u009B31m bell\\x07";
    startLog();
    wxLogMessage("QOR vuCAN Configuration Tool 1903.1 starting...");
    wxLogError("%s", wxString::FromUTF8(hostile));
    wxLogMessage("after it");
    closeLog();
    const std::string path = onlyLogFile();
    const RawLog log = RawLog::open(path, VUCAN_TEST_LOG_PRIVATE_KEY);
    ASSERT_NE(log.plainText().find(hostile), std::string::npos) << "the log holds the record as it was logged";

    const ToolRun result = run(path);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.out.size(), 4u);
    EXPECT_GE(result.out[1].size(), shown.size());
    EXPECT_EQ(result.out[1].substr(result.out[1].size() - shown.size()), shown);
    EXPECT_NE(result.out[2].find("after it"), std::string::npos);
    for (const std::string& line : result.out)
        for (const char c : line)
            EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) << line;

    // Cut inside that record: the incomplete rest on the error output is shown the same way.
    const size_t inside = log.plainText().find("forged line");
    std::vector<unsigned char> cut(log.bytes.begin(), log.bytes.begin() + static_cast<long>(272 + inside / 8 * 8));
    write(home + "/cut.log", cut);
    const ToolRun partial = run(home + "/cut.log");
    EXPECT_EQ(partial.status, 3);
    EXPECT_NE(partial.err.find("incomplete last record: "), std::string::npos) << partial.err;
    EXPECT_NE(partial.err.find("\\x1B]0;owned\\x07"), std::string::npos) << partial.err;
    EXPECT_EQ(partial.err.find('\x1B'), std::string::npos);
}

// A log is handed in under whatever name it came with: the tool's messages show names as they show records.
TEST_F(LogDecodeTool, FileNamesArePrintedVisibly)
{
    std::vector<std::string> lines;
    const std::string path = makeLog(lines);
    const RawLog log = RawLog::open(path, VUCAN_TEST_LOG_PRIVATE_KEY);
    // A title, a cleared screen, a C1 control sequence introducer, and the same as a byte that is no UTF-8.
    const std::string hostile = "log\x1B]0;owned\x07\x1B[2J\xC2\x9B" "31m\x9B" "2J";
    const std::string shown = "log\\x1B]0;owned\\x07\\x1B[2J\\u009B31m\\x9B2J";

    // Cut inside a record: the incomplete record and where reading stopped, each under the file's name.
    write(home + "/" + hostile + ".log",
          std::vector<unsigned char>(log.bytes.begin(), log.bytes.begin() + static_cast<long>(log.bytes.size() - 61)));
    const ToolRun cut = run(home + "/" + hostile + ".log");
    EXPECT_EQ(cut.status, 3);
    EXPECT_NE(cut.err.find(shown + ".log: incomplete last record: "), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find(shown + ".log: stopped at byte "), std::string::npos) << cut.err;

    // Failures that leave nothing to read name the log or the key.
    const ToolRun missingLog = run(home + "/" + hostile + "-missing.log");
    EXPECT_EQ(missingLog.status, 2);
    EXPECT_NE(missingLog.err.find("cannot open " + home + "/" + shown + "-missing.log"), std::string::npos)
        << missingLog.err;
    const ToolRun missingKey = run(path, home + "/" + hostile + ".pem");
    EXPECT_EQ(missingKey.status, 2);
    EXPECT_NE(missingKey.err.find("cannot open the private key " + home + "/" + shown + ".pem"), std::string::npos)
        << missingKey.err;

    // The tool itself called by such a name.
    const std::string tool = home + "/" + hostile;
    ASSERT_EQ(symlink(VUCAN_LOGDECODE, tool.c_str()), 0);
    const ToolRun usage = run(path, VUCAN_TEST_LOG_PRIVATE_KEY, tool, true);
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.err.find("usage: " + home + "/" + shown + " "), std::string::npos) << usage.err;

    for (const ToolRun* r : {&cut, &missingLog, &missingKey, &usage})
        for (const char c : std::string("\x1B\x07\x9B"))
            EXPECT_EQ(r->err.find(c), std::string::npos) << r->err;
}

namespace {

// Hands out a file's bytes a piece at a time and counts how many it has handed out.
class CountingBuffer : public std::streambuf {
public:
    explicit CountingBuffer(const std::vector<unsigned char>& bytes) : bytes(bytes) {}
    size_t handedOut = 0;

protected:
    int_type underflow() override
    {
        if (handedOut == bytes.size())
            return traits_type::eof();
        const size_t piece = std::min<size_t>(bytes.size() - handedOut, 4096);
        char* start = const_cast<char*>(reinterpret_cast<const char*>(bytes.data())) + handedOut;
        setg(start, start, start + piece);
        handedOut += piece;
        return traits_type::to_int_type(*start);
    }

private:
    const std::vector<unsigned char>& bytes;
};

} // namespace

TEST_F(LogDecodeTool, RecordsAreHandedOutAsTheFileIsRead)
{
    startLog();
    for (int i = 0; i < 40000; ++i)
        wxLogMessage("record %d of a long log, long enough that the file grows past a few megabytes", i);
    closeLog();
    const std::string path = onlyLogFile();
    const RawLog log = RawLog::open(path, VUCAN_TEST_LOG_PRIVATE_KEY);
    const std::vector<std::string> lines = plainLines(log.plain);
    ASSERT_GT(log.bytes.size(), size_t(3) << 20);

    CountingBuffer buffer(log.bytes);
    std::istream file(&buffer);
    std::vector<std::string> records;
    size_t readAtFirst = 0;
    const LogDecoder decoder(VUCAN_TEST_LOG_PRIVATE_KEY);
    const DecodedLog result = decoder.decode(file, [&](const std::string& record) {
        if (records.empty())
            readAtFirst = buffer.handedOut;
        records.push_back(record);
    });
    EXPECT_TRUE(result.closed) << result.problem;
    EXPECT_EQ(result.stoppedAt, log.bytes.size());
    EXPECT_EQ(result.count, lines.size());
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(records, lines);
    // The first record came out long before the file was read through.
    EXPECT_LE(readAtFirst, log.bytes.size() / 2);
}

TEST_F(LogDecodeTool, ALineLongerThanAnyRecordStopsTheReading)
{
    std::vector<std::string> lines;
    const std::string path = makeLog(lines);
    const RawLog log = RawLog::open(path, VUCAN_TEST_LOG_PRIVATE_KEY);
    // The first two records as written, then a line without end.
    const size_t second = log.plainText().find('\n', log.plainText().find("a warning")) + 1;
    std::vector<unsigned char> plain(log.plain.begin(), log.plain.begin() + static_cast<long>(second));
    plain.resize(plain.size() + DecodedLog::kMaxRecord + 64, 'x');
    plain.resize(plain.size() - plain.size() % 8);
    const std::vector<unsigned char> file = reencrypted(log, plain);

    const DecodedLog result = decodeAsRead(LogDecoder(VUCAN_TEST_LOG_PRIVATE_KEY), file);
    EXPECT_EQ(result.records, std::vector<std::string>(lines.begin(), lines.begin() + 2));
    EXPECT_NE(result.problem.find("a line of more than 67108864 bytes"), std::string::npos) << result.problem;
    EXPECT_EQ(result.stoppedAt, 272 + second / 8 * 8);
    EXPECT_FALSE(result.closed);
}

TEST_F(LogDecodeTool, WrongKeyIsToldApart)
{
    std::vector<std::string> lines;
    const std::string path = makeLog(lines);

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> other(EVP_RSA_gen(2048), &EVP_PKEY_free);
    ASSERT_TRUE(other);
    const std::string otherKey = home + "/other.pem";
    FILE* f = std::fopen(otherKey.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    PEM_write_PrivateKey(f, other.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);

    const ToolRun wrong = run(path, otherKey);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.out.empty());
    EXPECT_NE(wrong.err.find("private key does not fit this log file"), std::string::npos) << wrong.err;

    const ToolRun missing = run(path, home + "/no-such-key.pem");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot open the private key"), std::string::npos) << missing.err;

    const ToolRun notAKey = run(path, path);
    EXPECT_EQ(notAKey.status, 2);
    EXPECT_NE(notAKey.err.find("no readable private key"), std::string::npos) << notAKey.err;
}

TEST_F(LogDecodeTool, OtherFilesAreNoLogs)
{
    const std::string path = home + "/notes.txt";
    std::ofstream(path) << "0A0B: these are notes, not a log file, but long enough to fill a header...";
    const ToolRun result = run(path);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("not a vuCAN log file"), std::string::npos) << result.err;
}

TEST_F(LogDecodeTool, WrongArgumentsShowUsage)
{
    const int raw = std::system((std::string("'") + VUCAN_LOGDECODE + "' >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 1);
}

} // namespace

// The body alone and the file in memory (as the fuzz targets decode them) read as the file read by the tool.
TEST_F(LogDecodeTool, BodyDecodesAloneAsInTheWholeFile)
{
    std::vector<std::string> lines;
    const std::string path = makeLog(lines);
    const RawLog log = RawLog::open(path, VUCAN_TEST_LOG_PRIVATE_KEY);
    const LogDecoder decoder(VUCAN_TEST_LOG_PRIVATE_KEY);
    const size_t header = 272;

    // Whole, cut inside a block, and cut after the first record's block.
    for (size_t keep : {log.bytes.size(), log.bytes.size() - 3, header + 24}) {
        SCOPED_TRACE(keep);
        const std::vector<unsigned char> file(log.bytes.begin(), log.bytes.begin() + static_cast<long>(keep));
        const DecodedLog whole = decodeAsRead(decoder, file);
        const DecodedLog body =
            LogDecoder::decodeBody(log.fileKey.data(), log.iv.data(), file.data() + header, keep - header, header);
        const DecodedLog inMemory = decoder.decode(file);
        for (const DecodedLog* other : {&body, &inMemory}) {
            EXPECT_EQ(other->records, whole.records);
            EXPECT_EQ(other->incomplete, whole.incomplete);
            EXPECT_EQ(other->closed, whole.closed);
            EXPECT_EQ(other->problem, whole.problem);
            EXPECT_EQ(other->stoppedAt, whole.stoppedAt);
        }
    }
    EXPECT_TRUE(decodeAsRead(decoder, log.bytes).closed);
    EXPECT_EQ(decodeAsRead(decoder, log.bytes).records, lines);
}
