// A check that needs something of the machine (a locale, a converter, a full device) is skipped
// where that is missing, except in CI (CI set): there a skipped check would pass unseen, so it
// fails instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnelo::testing {

// As the scripts take it: CI set and not empty.
inline bool InCi() {
    const char *ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

}  // namespace varnelo::testing

// Skips the rest of the test, or fails it in CI.
#define VARNELO_SKIP_OR_FAIL_IN_CI(missing)                                                \
    do {                                                                                   \
        if (::varnelo::testing::InCi()) GTEST_FAIL() << missing << " (in CI it must run)"; \
        GTEST_SKIP() << missing;                                                           \
    } while (false)
