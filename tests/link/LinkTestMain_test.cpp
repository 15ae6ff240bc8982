// Test entry: the toolkit's base services (translations, logging) without a window.
#include "tests/support/TestMain.h"

int main(int argc, char** argv)
{
    return testsupport::runBaseTests(argc, argv);
}
