// A test that finds something it needs missing (a GL context, ImageMagick, the
// generated Data tree) skips - unless TARVEL_REQUIRE_ALL is set to a value
// other than "0", as the test command does after installing everything: there
// a missing prerequisite would let the test check nothing and still pass, so
// it fails instead.
//
//   if (!haveContext) TARVEL_PREREQUISITE_MISSING() << "no GL context";
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace harness {

inline bool RequireAll() {
    const char* value = std::getenv("TARVEL_REQUIRE_ALL");
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace harness

// Returns from the test (or SetUp) with a skip, or with a fatal failure when
// every prerequisite is required; the message streamed after it is shown
// either way.
#define TARVEL_PREREQUISITE_MISSING()                                                              \
    return ::testing::internal::AssertHelper(                                                      \
               harness::RequireAll() ? ::testing::TestPartResult::kFatalFailure                    \
                                     : ::testing::TestPartResult::kSkip,                           \
               __FILE__, __LINE__,                                                                 \
               harness::RequireAll() ? "missing prerequisite (TARVEL_REQUIRE_ALL)"                 \
                                     : "missing prerequisite") = ::testing::Message()
