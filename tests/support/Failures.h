#pragma once
// Expected failures of calls into the link and the layers above it: the one way each is expected.
#include "link/CLinkException.h"
#include "util/IOException.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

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

/// Runs the call and returns the link exception it throws; fails the test when it throws none and then returns
/// one that matches no expectation (code -2), so that the checks after it fail too instead of crashing.
template <typename Fn>
qorcode::CLinkException linkFailure(Fn&& call)
{
    const std::optional<qorcode::CLinkException> thrown = failure<qorcode::CLinkException>(call);
    return thrown ? *thrown : qorcode::CLinkException("no CLinkException thrown", -2);
}

/// The message of the E (by default any I/O failure, link exceptions included) the call throws; fails the test
/// when it throws none.
template <typename E = zelutil::IOException, typename Fn>
std::string messageOf(Fn&& call)
{
    const std::optional<E> thrown = failure<E>(call);
    return thrown ? thrown->what() : "<no exception>";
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
