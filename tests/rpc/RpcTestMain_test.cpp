// The message tests' main: the library's complaints about the bad messages they parse stay out of a green run.
#include "tests/support/HeldProtobufLog.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::HeldProtobufLog::install();
    return RUN_ALL_TESTS();
}
