/*
 * Checks the built-in image set. Each name the windows use must load through LoadImage and through
 * ImageLoader::Image at the size listed in the table, log nothing, and not render blank.
 * ImageLoader::Names must give exactly the table's names, sorted and without duplicates. Reuse is
 * judged by bitmap identity: small images must share data between loads, while the large ones are
 * decoded anew. Unknown names give invalid results and one error record naming them, each time
 * they are used. A CapturingLog made inside each iteration collects only that iteration's records.
 */
#include "platform/ImageLoader.h"

#include "tests/support/CapturingLog.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

// An image name with its expected width and height in pixels.
struct ImageSize {
    const char* name;
    int width;
    int height;
};

// Every image name the windows use, at the size the windows show it. The channel-mapping pictures, its
// indicators and logo and the window icon have no size of their own in the window layouts; theirs are ours.
const ImageSize kImages[] = {
    // Main window, splash screen, window icon.
    {"vucan_logo", 306, 100},
    {"powered_by_qor_ventora", 255, 80},
    {"torvik_logo", 328, 80},
    {"menubutton", 55, 55},
    {"menubutton_hover", 55, 55},
    {"menubutton_blackbg", 55, 55},
    {"menubutton_hover_blackbg", 55, 55},
    {"close_button", 15, 15},
    {"splashscreen", 614, 461},
    {"app_icon", 256, 256},
    // Channel panels.
    {"fuse_warning", 20, 20},
    {"three_dots", 30, 30},
    {"three_dots_hover", 30, 30},
    {"infobutton", 30, 30},
    {"infobutton_hover", 30, 30},
    {"toggle_off_bitmap", 53, 32},
    {"toggle_on_bitmap", 53, 32},
    {"sco_off_bitmap", 53, 32},
    {"sco_on_bitmap", 53, 32},
    {"SCO_box_left", 10, 50},
    {"SCO_box_right", 10, 50},
    {"radio_off_bitmap", 24, 24},
    {"radio_on_bitmap", 24, 24},
    {"low_beam", 120, 120},
    {"high_beam", 120, 120},
    {"brake_large", 120, 120},
    {"accessory_large", 120, 120},
    {"horn_large", 120, 120},
    {"vestor_lowbeam", 120, 120},
    {"vestor_highbeam", 120, 120},
    {"vestor_brake", 120, 120},
    {"vestor_horn", 120, 120},
    {"day_on_bitmap", 35, 35},
    {"day_off_bitmap", 35, 35},
    {"night_on_bitmap", 35, 35},
    {"night_off_bitmap", 35, 35},
    {"tail_on_bitmap", 35, 35},
    {"tail_off_bitmap", 35, 35},
    {"brake_on_bitmap", 35, 35},
    {"brake_off_bitmap", 35, 35},
    {"timer_on_bitmap", 35, 35},
    {"timer_off_bitmap", 35, 35},
    // Channel-mapping dialog.
    {"output_mapping_logo", 160, 80},
    {"selected", 32, 32},
    {"unselected", 32, 32},
    {"not_available", 32, 32},
    {"front_left_white", 64, 64},
    {"front_right_white", 64, 64},
    {"front_left_and_right_white", 64, 64},
    {"brake_white", 64, 64},
    {"accessory_white", 64, 64},
    {"horn_white", 64, 64},
    {"front_left_grey", 64, 64},
    {"front_right_grey", 64, 64},
    {"front_left_and_right_grey", 64, 64},
    {"brake_grey", 64, 64},
    {"accessory_grey", 64, 64},
    {"horn_grey", 64, 64},
};

// Share of pixels that are not fully transparent: an image that rendered to nothing has none.
double paintedShare(const wxImage& image)
{
    // An image without alpha has no transparent pixels, so it counts as fully painted.
    if (!image.HasAlpha())
        return 1.0;
    const unsigned char* alpha = image.GetAlpha();
    // The pixel count is taken as long before multiplying. For example, 100 painted pixels out of
    // 400 give 0.25.
    const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
    long painted = 0;
    for (long i = 0; i < count; ++i)
        painted += alpha[i] != 0;
    return static_cast<double>(painted) / count;
}

TEST(ImageLoaderTest, EveryNameTheWindowsUseLoadsAtItsSize)
{
    for (const ImageSize& expected : kImages) {
        SCOPED_TRACE(expected.name);
        // A fresh log for each image, so the check below sees only this image's records.
        testsupport::CapturingLog log;
        const wxBitmap bitmap = platform::LoadImage(expected.name);
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetWidth(), expected.width);
        EXPECT_EQ(bitmap.GetHeight(), expected.height);
        // A known name must load without any log record.
        EXPECT_TRUE(log.records.empty());

        const wxImage image = platform::ImageLoader::Image(expected.name);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetWidth(), expected.width);
        EXPECT_EQ(image.GetHeight(), expected.height);
        // At least 2 % of pixels must be painted, which catches an image that rendered empty.
        EXPECT_GT(paintedShare(image), 0.02);
    }
}

// The panels are built again on every connection: their small pictures are decoded once and shared; the splash
// picture is not kept once its window lets it go.
TEST(ImageLoaderTest, SmallImagesAreDecodedOnceLargeOnesEachTime)
{
    for (const char* name : {"fuse_warning", "toggle_on_bitmap", "high_beam"}) {
        SCOPED_TRACE(name);
        // IsSameAs is true when both bitmaps share the same data, which shows the second load
        // reused the first decode.
        EXPECT_TRUE(platform::LoadImage(name).IsSameAs(platform::LoadImage(name)));
    }
    for (const char* name : {"splashscreen", "app_icon", "vucan_logo"}) {
        SCOPED_TRACE(name);
        // For these images, two loads give separate data.
        EXPECT_FALSE(platform::LoadImage(name).IsSameAs(platform::LoadImage(name)));
    }
    // A name that is not built in is not remembered either: each use is reported.
    for (int use = 0; use < 2; ++use) {
        // A fresh log each round shows that the second use reports again, not just the first.
        testsupport::CapturingLog log;
        EXPECT_FALSE(platform::LoadImage("no_such_image").IsOk());
        EXPECT_EQ(log.records.size(), 1u);
    }
}

TEST(ImageLoaderTest, BuiltInSetIsExactlyTheNamesInUse)
{
    std::set<wxString> expected;
    for (const ImageSize& image : kImages)
        expected.insert(image.name);
    const std::vector<wxString> names = platform::ImageLoader::Names();
    // The names must be sorted, and the test of the first and last entries relies on that order.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::set<wxString>(names.begin(), names.end()), expected);
    // Comparing sizes catches a duplicate name, which the set comparison above would merge away.
    EXPECT_EQ(names.size(), expected.size());
}

TEST(ImageLoaderTest, UnknownNameGivesEmptyBitmapAndLogsError)
{
    // Case, an extension, a trailing space and the empty name all miss, so lookup matches the
    // exact name only.
    const char* const unknown[] = {"no_such_image", "", "Fuse_Warning", "fuse_warning.png", "fuse_warning ", "zzz"};
    for (const char* name : unknown) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::ImageLoader::Contains(name));
        testsupport::CapturingLog log;
        const wxBitmap bitmap = platform::LoadImage(name);
        EXPECT_FALSE(bitmap.IsOk());
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].level, wxLOG_Error);
        // The error text must contain the name in double quotes.
        EXPECT_NE(log.records[0].text.find("\"" + std::string(name) + "\""), std::string::npos);
    }
}

TEST(ImageLoaderTest, UnknownNameGivesInvalidImage)
{
    testsupport::CapturingLog log;
    // Image also logs one record for an unknown name, just as LoadImage does.
    EXPECT_FALSE(platform::ImageLoader::Image("menubutton_pressed").IsOk());
    EXPECT_EQ(log.records.size(), 1u);
}

TEST(ImageLoaderTest, ContainsFindsFirstAndLastNames)
{
    const std::vector<wxString> names = platform::ImageLoader::Names();
    ASSERT_FALSE(names.empty());
    // Checks both ends of the sorted list, where an off-by-one lookup would fail.
    EXPECT_TRUE(platform::ImageLoader::Contains(names.front()));
    EXPECT_TRUE(platform::ImageLoader::Contains(names.back()));
}

} // namespace
