// logdecode: prints the records of an encrypted vuCAN log file.
#include "tools/logdecode/LogDecoder.h"
#include "tools/logdecode/VisibleText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>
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
                     visibleText(argc > 0 ? argv[0] : "logdecode").c_str(), exitUsage, exitUnreadable,
                     exitIncomplete);
        return exitUsage;
    }
    // Names are shown like records: a file named with control sequences must not steer the terminal either.
    const std::string logName = visibleText(argv[2]);
    try {
        const LogDecoder decoder(argv[1]);
        std::ifstream file(argv[2], std::ios::binary);
        if (!file)
            throw std::runtime_error(std::string("cannot open ") + argv[2] + ": " + std::strerror(errno));
        // Each record is printed as soon as it is read: a log of any size is shown up to where it is damaged.
        const DecodedLog result = decoder.decode(file, [](const std::string& record) {
            const std::string shown = visibleText(record);
            std::fwrite(shown.data(), 1, shown.size(), stdout);
            std::fputc('\n', stdout);
        });
        std::fflush(stdout);
        if (!result.problem.empty()) {
            if (!result.incomplete.empty())
                std::fprintf(stderr, "%s: incomplete last record: %s\n", logName.c_str(),
                             visibleText(result.incomplete).c_str());
            std::fprintf(stderr, "%s: stopped at byte %zu after %zu records: %s\n", logName.c_str(),
                         result.stoppedAt, result.count, result.problem.c_str());
            return exitIncomplete;
        }
        return 0;
    } catch (const std::exception& e) {
        // The failures name the key or the log file.
        std::fprintf(stderr, "logdecode: %s\n", visibleText(e.what()).c_str());
        return exitUnreadable;
    }
}
