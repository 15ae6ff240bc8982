// The update exchange's tests run in a console toolkit session with TLS and libcurl set up as the program does.
#include "tests/support/ConsoleToolkit.h"
#include "tests/support/HeldProtobufLog.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new testsupport::ConsoleToolkitEnvironment("update_tests"));
    testsupport::HeldProtobufLog::install();
    return RUN_ALL_TESTS();
}
