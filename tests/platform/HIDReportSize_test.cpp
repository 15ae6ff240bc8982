#include "platform/HIDReportSize.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct DescriptorCase {
    const char* name;
    std::vector<unsigned char> descriptor;
    int largest; // bytes, report id not included
};

// Printed by name: the default dumps the case's raw bytes, addresses included, into the test list.
void PrintTo(const DescriptorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportDescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReportDescriptorTest, FindsTheLargestInputReport)
{
    const DescriptorCase& c = GetParam();
    EXPECT_EQ(platform::largestInputReport(c.descriptor.data(), c.descriptor.size()), c.largest);
}

// Descriptors written item by item: prefix byte (tag | type | size), then the little-endian data.
INSTANTIATE_TEST_SUITE_P(
    HandMade, ReportDescriptorTest,
    ::testing::Values(
        // Vendor page, report id 1: 63 bytes in, 63 bytes out.
        DescriptorCase{"VendorNumbered",
                       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01,
                        0x81, 0x02, 0x95, 0x3F, 0x09, 0x01, 0x91, 0x02, 0xC0},
                       63},
        // Two-byte report count (300) and no report id.
        DescriptorCase{"WideCount",
                       {0x06, 0x00, 0xFF, 0xA1, 0x01, 0x75, 0x08, 0x96, 0x2C, 0x01, 0x81, 0x02, 0xC0},
                       300},
        // Report 1 has 8 bytes in, report 2 has 20: the larger counts.
        DescriptorCase{"TwoReports",
                       {0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0x85, 0x02, 0x95, 0x14, 0x81, 0x02},
                       20},
        // Several input items of one report add up, bits rounded up to bytes: 3 + 8 + 5 bits -> 2 bytes, + 4.
        DescriptorCase{"BitsAddUp",
                       {0x85, 0x03, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x75,
                        0x01, 0x95, 0x05, 0x81, 0x03, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02},
                       6},
        // Output and feature reports are larger but do not count.
        DescriptorCase{"OutputIgnored",
                       {0x75, 0x08, 0x95, 0x10, 0x81, 0x02, 0x95, 0x40, 0x91, 0x02, 0x95, 0x80, 0xB1, 0x02},
                       16},
        // Push keeps size 8 / count 4; the pushed-over values apply only until Pop.
        DescriptorCase{"PushPop",
                       {0x75, 0x08, 0x95, 0x04, 0xA4, 0x95, 0x20, 0x85, 0x02, 0x81, 0x02, 0xB4, 0x81, 0x02},
                       32},
        // A long item is skipped whole.
        DescriptorCase{"LongItem", {0xFE, 0x02, 0x10, 0x81, 0x81, 0x75, 0x08, 0x95, 0x07, 0x81, 0x02}, 7},
        DescriptorCase{"NoInput", {0x75, 0x08, 0x95, 0x10, 0x91, 0x02}, 0},
        DescriptorCase{"Empty", {}, 0},
        // An item cut off by the end of the data ends the parse; what came before stands.
        DescriptorCase{"Truncated", {0x75, 0x08, 0x95, 0x05, 0x81, 0x02, 0x96, 0x01}, 5},
        // Sizes that only a corrupt descriptor declares give nothing rather than a huge buffer.
        DescriptorCase{"Absurd", {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}, 0}),
    testsupport::CaseName());

TEST(ReportDescriptor, NullDataGivesNothing)
{
    EXPECT_EQ(platform::largestInputReport(nullptr, 10), 0);
}

TEST(HIDReportSize, WithoutDeviceOrDescriptorFallsBackTo64)
{
    EXPECT_EQ(platform::hidMaxInputReportSize(nullptr, nullptr), platform::kDefaultHIDReportSize);
    EXPECT_EQ(platform::hidMaxInputReportSize(nullptr, "/dev/hidraw-none"), 64);
    EXPECT_EQ(platform::hidMaxInputReportSize(nullptr, "/dev/hidraw0/../../etc/passwd"), 64);
}

} // namespace
