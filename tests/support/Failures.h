#pragma once
// Expected failures of calls into the link and the layers above it.
#include "link/CLinkException.h"

#include <gtest/gtest.h>
#include <optional>

namespace testsupport {

/// Runs the call and returns a copy of the E it throws; fails the test and returns nothing when it throws none.
template <typename E, typename Fn>
std::optional<E> failure(Fn&& call)
{
    try {
        call();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "no exception";
    return std::nullopt;
}

/// Runs the call and returns a copy of the E it throws; fails the test and returns nothing when it throws none, or
/// throws a link exception in its place (a failure of the port or of a record is not the controller's).
template <typename E, typename Fn>
std::optional<E> plainFailure(Fn&& call)
{
    try {
        call();
    } catch (const qorcode::CLinkException& e) {
        ADD_FAILURE() << "a link exception in place of a plain failure: " << e.what();
        return std::nullopt;
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "no exception";
    return std::nullopt;
}

} // namespace testsupport
