// The dialogs' face chosen from the system's face names.
#include "app/PreferredFont.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each case pairs a list of system face names with the face expected to be chosen, or an empty
// name.
struct FaceCase {
    const char* name;
    std::vector<const char*> faces;
    const char* chosen;
};

void PrintTo(const FaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreferredFaceTest : public ::testing::TestWithParam<FaceCase> {};

// The order of the list does not decide: Lucida Grande beats Arial, which beats Liberation Sans.
// Names must match exactly, and any other set gives an empty name.
TEST_P(PreferredFaceTest, TakesTheFirstOfLucidaArialAndArialsMetrics)
{
    wxArrayString faces;
    for (const char* face : GetParam().faces)
        faces.Add(face);
    EXPECT_EQ(GetParam().chosen, PreferredFace(faces).utf8_string());
}

// The generator uses each case's name as the test suffix, so the names must be unique and contain
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faces, PreferredFaceTest,
    ::testing::Values(
        FaceCase{"lucidaFirst", {"Liberation Sans", "Arial", "Lucida Grande"}, "Lucida Grande"},
        FaceCase{"arialBeforeItsMetrics", {"DejaVu Sans", "Liberation Sans", "Arial"}, "Arial"},
        FaceCase{"liberationWithoutArial", {"DejaVu Sans", "Liberation Sans", "Nimbus Sans"}, "Liberation Sans"},
        FaceCase{"otherFacesGiveTheDefault", {"DejaVu Sans", "Nimbus Sans", "Liberation Serif"}, ""},
        FaceCase{"namesCompareExactly", {"arial", "Liberation Sans Narrow", "lucida grande"}, ""},
        FaceCase{"noFaces", {}, ""}),
    [](const ::testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

} // namespace
