#pragma once
// Protocol Buffers' own log lines ("[libprotobuf ERROR ...]" for a message that does not parse) are held during
// each test and printed only for a test that failed: tests that feed bad messages on purpose keep a green run quiet.
#include <google/protobuf/stubs/logging.h>

#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

/// Holds the library's log lines of the running test and prints them after it, only when it failed.
class HeldProtobufLog : public ::testing::EmptyTestEventListener {
public:
    /// Takes the library's log lines from now on and tells a HeldProtobufLog (owned by the test framework) of every
    /// test. Call once, before the tests start.
    static void install()
    {
        google::protobuf::SetLogHandler(&hold);
        ::testing::UnitTest::GetInstance()->listeners().Append(new HeldProtobufLog);
    }

    void OnTestStart(const ::testing::TestInfo&) override { take(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const std::vector<std::string> lines = take();
        if (test.result() && test.result()->Failed()) {
            for (const std::string& line : lines)
                std::fprintf(stderr, "  protobuf: %s\n", line.c_str());
        }
    }

private:
    struct Held {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    static Held& held()
    {
        static Held h;
        return h;
    }
    // Lines may come from an exchange's worker thread.
    static void hold(google::protobuf::LogLevel, const char* file, int line, const std::string& message)
    {
        std::lock_guard<std::mutex> lock(held().mutex);
        held().lines.push_back(std::string(file ? file : "?") + ":" + std::to_string(line) + " " + message);
    }
    static std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(held().mutex);
        std::vector<std::string> lines;
        lines.swap(held().lines);
        return lines;
    }
};

} // namespace testsupport
