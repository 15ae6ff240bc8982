// Test entry: the toolkit is initialised so that log records reach the test's log target on this thread.
#include "tests/support/TestMain.h"

int main(int argc, char** argv)
{
    return testsupport::runBaseTests(argc, argv);
}
