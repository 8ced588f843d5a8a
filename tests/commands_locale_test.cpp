// A host that sets a locale with a comma as its decimal separator changes neither the lines on
// the wire nor the values converted from replies.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "Varnelo.h"
#include "support/comma_locale.hpp"
#include "support/machine_skip.hpp"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;

namespace {

// Each test runs with the process locale switched to one that writes a comma as the decimal
// separator. The test is skipped, or fails in CI, when no such locale exists. The probe confirms
// that the switch really changed how snprintf formats numbers.
class CommandsCommaLocale : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (UseCommaLocale() == nullptr) VARNELO_SKIP_OR_FAIL_IN_CI("no locale with a comma decimal separator");
        char probe[16];
        // Under the comma locale, 0.5 printed with %g becomes "0,5". If it printed "0.5", the
        // locale did not take effect and the tests below would prove nothing.
        std::snprintf(probe, sizeof probe, "%g", 0.5);
        ASSERT_STREQ(probe, "0,5") << "the locale should write a comma";
    }
    void TearDown() override {
        // The "C" locale is restored before the base teardown, so no later test runs under the
        // comma locale.
        std::setlocale(LC_ALL, "C");
        SessionTest::TearDown();
    }
};

}  // namespace

// The lines must keep "." even though the host's printf writes ",". 2.5e-7 goes out as "2.5e-07",
// the %g form with a two-digit exponent.
TEST_F(CommandsCommaLocale, LinesKeepTheDecimalPoint) {
    EXPECT_EQ(VerticalSensitivity(handle, 2, 0.5), VI_SUCCESS);
    EXPECT_EQ(SetTriggerEdgeLevel(handle, -0.25), VI_SUCCESS);
    EXPECT_EQ(HorizontalTimebase(handle, 2.5e-7), VI_SUCCESS);
    EXPECT_EQ(ChannelOffset(handle, 1, 1234.5), VI_SUCCESS);
    EXPECT_EQ(Traffic(), (Lines{"clear", "write :chan2:scal 0.5\\n", "clear", "write :trig:edge:lev -0.25\\n", "clear",
                                "write :tim 2.5e-07\\n", "clear", "write :chan1:offs 1234.5\\n"}));
}

// The replies use "." as the decimal point. A parser bound to the comma locale would stop at the
// "." and return 1 instead of 1.5e6. The trace point count of 1 is not a locale effect: count
// replies keep only their leading integer digits.
TEST_F(CommandsCommaLocale, RepliesAreReadWithTheDecimalPoint) {
    fake.Answer(":acq:mdep?\n", "1.5E+06\n");
    fake.Answer(":channel1:skew?\n", "2.5E-09\n");
    fake.Answer(":waveform:trace:point? C1\n", "1.2E+03\n");
    double depth = 0.0;
    double skew = 0.0;
    unsigned long points = 0;
    EXPECT_EQ(QueryAcquireMdepth(handle, &depth), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(GetChannelSkew(handle, 1, &skew), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(GetTracePoint(handle, 1, &points), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(depth, 1.5e6);
    EXPECT_EQ(skew, 2.5e-9);
    EXPECT_EQ(points, 1u);
}
