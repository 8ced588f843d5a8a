/*
 * Checks that the sample export returns its argument unchanged.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Varnelo.h"

TEST(SampleExport, ReturnsItsArgument) {
    for (int x : {0, 1, -1, 42, INT_MAX, INT_MIN}) EXPECT_EQ(Your_Functions_Here(x), x);
}
