// logdecode: prints the records of an encrypted vuCAN log file.
#include "tools/logdecode/LogDecoder.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr int exitUsage = 1;
constexpr int exitUnreadable = 2;
constexpr int exitIncomplete = 3;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s PRIVATE_KEY.pem LOG_FILE\n"
                     "Prints the records of a vuCAN log file, one per line.\n"
                     "Exit status: 0 complete log, %d usage, %d nothing readable (key or header), "
                     "%d log cut short or damaged (the records before the damage are printed).\n",
                     argc > 0 ? argv[0] : "logdecode", exitUsage, exitUnreadable, exitIncomplete);
        return exitUsage;
    }
    try {
        const LogDecoder decoder(argv[1]);
        const LogDecoder::Result result = decoder.decode(LogDecoder::readFile(argv[2]));
        for (const std::string& record : result.records)
            std::printf("%s\n", record.c_str());
        std::fflush(stdout);
        if (!result.problem.empty()) {
            if (!result.incomplete.empty())
                std::fprintf(stderr, "%s: incomplete last record: %s\n", argv[2], result.incomplete.c_str());
            std::fprintf(stderr, "%s: stopped at byte %zu after %zu records: %s\n", argv[2], result.stoppedAt,
                         result.records.size(), result.problem.c_str());
            return exitIncomplete;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "logdecode: %s\n", e.what());
        return exitUnreadable;
    }
}
