#pragma once
// Stable, readable names for the cases of parameterised tests.
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

/// Names each case of a parameterised test after its `name` field; the last argument of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    /// The case's own name.
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

} // namespace testsupport
