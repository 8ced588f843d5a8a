// A check that needs something of the machine (a locale, a converter) is skipped where that is
// missing, except in CI (CI set): there a skipped check would pass unseen, so it fails instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define VARNELO_SKIP_OR_FAIL_IN_CI(missing)                                                  \
    do {                                                                                     \
        if (std::getenv("CI") != nullptr) GTEST_FAIL() << missing << " (in CI it must run)"; \
        GTEST_SKIP() << missing;                                                             \
    } while (false)
