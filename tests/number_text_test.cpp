/*
 * Tests the library's locale-independent number text. FormatG is checked against the C library's
 * %g at notation and rounding boundaries, and on the command set's examples. Format is checked
 * with its cut and its percent handling, and ParseDouble and ParseInt against atof and atoi,
 * out-of-range and unterminated input included. Both sides are also checked under a comma-decimal
 * locale.
 */
#include "common/number_text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/comma_locale.hpp"
#include "support/machine_skip.hpp"
#include "support/printf_text.hpp"

namespace common = varnelo::common;
using varnelo::testing::PrintfG;

namespace {

// The library's "%g" text.
std::string FormatGText(double v) {
    // The text is taken by the returned length, not by a terminating zero.
    char buf[common::kNumberRoom];
    std::size_t n = common::FormatG(v, buf);
    return std::string(buf, n);
}

}  // namespace

TEST(FormatG, MatchesTheCLibraryAtTheBoundaries) {
    // Values on either side of the switch to exponent notation, which %g decides after rounding to
    // six digits: 999999.4 stays "999999", but 999999.5 rounds to seven digits and so becomes
    // "1e+06".
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             1.0,
                             -1.0,
                             0.0001,
                             0.00001,
                             0.000099999949,
                             0.00009999995,
                             99999.9,
                             999999.0,
                             999999.4,
                             999999.5,
                             1e+06,
                             1.4e+07,
                             1200007.0,
                             123456.5,
                             -0.25,
                             -123456789.0,
                             1e+300,
                             -1e+300,
                             DBL_MAX,
                             DBL_MIN,
                             4.9406564584124654e-324,
                             9.9999950000000001,
                             9.9999949999999999,
                             0.1,
                             1.0 / 3.0,
                             2.5e-5,
                             1e-06,
                             1e+100,
                             100000.0,
                             123.456789,
                             0.000123456789};
    for (double v : values) EXPECT_EQ(FormatGText(v), PrintfG(v)) << "value " << v;
}

TEST(FormatG, ExamplesOfTheCommandSet) {
    EXPECT_EQ(FormatGText(0.5), "0.5");
    EXPECT_EQ(FormatGText(0.0001), "0.0001");
    EXPECT_EQ(FormatGText(0.000001), "1e-06");
    EXPECT_EQ(FormatGText(1000000.0), "1e+06");
    EXPECT_EQ(FormatGText(14000000.0), "1.4e+07");
    EXPECT_EQ(FormatGText(1200007.0), "1.20001e+06");  // six significant digits
}

TEST(Format, ConversionsAndCut) {
    char buf[64];
    std::size_t n = common::Format(buf, ":chan%d:scal %g", {2, 0.5});
    EXPECT_EQ(std::string(buf, n), ":chan2:scal 0.5");
    n = common::Format(buf, "%s,%s\n", {"Acquire Mode", "Peak"});
    EXPECT_EQ(std::string(buf), "Acquire Mode,Peak\n");
    // The returned count is the length of the whole text: 12 + 1 + 4 + 1 = 18.
    EXPECT_EQ(n, 18u);
    char small[5];
    // The five-byte buffer keeps four characters and a zero, yet the count is that of all of
    // "abcdefgh-12", 11.
    n = common::Format(small, "abcdefgh%d", {-12});
    EXPECT_EQ(n, 11u);
    EXPECT_STREQ(small, "abcd");
    // An argument's own percent signs are copied as they are, not taken as conversions.
    n = common::Format(buf, "100%% %s", {"a%d"});
    EXPECT_STREQ(buf, "100% a%d");
}

struct ParseCase {
    const char *text;
    double real;
    int whole;
};

// The second argument bounds how many bytes are read. As with atof and atoi: leading blanks and a
// sign, then digits up to the first other byte. An exponent without digits is dropped ("1e+" is
// 1), inf and nan are not accepted, overflow gives HUGE_VAL, and the integer saturates at INT_MAX
// or INT_MIN.
TEST(Parse, LikeAtofAndAtoi) {
    const ParseCase cases[] = {
        {"1.5E+06", 1.5e6, 1},
        {"1.5E-03", 0.0015, 1},
        {"1.2E+03", 1200.0, 1},
        {"-1", -1.0, -1},
        {"  \t+42abc", 42.0, 42},
        {"abc", 0.0, 0},
        {"", 0.0, 0},
        {".5", 0.5, 0},
        {"5.", 5.0, 5},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"-.e5", 0.0, 0},
        {"0.25V", 0.25, 0},
        {"inf", 0.0, 0},
        {"nan", 0.0, 0},
        {"1e999", HUGE_VAL, 1},
        {"1e-999", 0.0, 1},
        {"99999999999", 99999999999.0, INT_MAX},
        {"-99999999999", -99999999999.0, INT_MIN},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(common::ParseDouble(c.text, 1024), c.real) << c.text;
        EXPECT_EQ(common::ParseInt(c.text, 1024), c.whole) << c.text;
    }
}

TEST(Parse, OutOfRangeLikeStrtod) {
    // The value comes from the digits' position and the exponent together. 330 zeros after the
    // point make 1e-331, below the smallest subnormal, so 0. A 1 and 400 zeros times 1e-10 is
    // 1e390, so HUGE_VAL. 1e400 times 1e-800 is 1e-400, so 0.
    const std::string tinyByPosition = "0." + std::string(330, '0') + "1";
    const std::string hugeByPosition = "1" + std::string(400, '0') + "e-10";
    const std::string hugeMantissaTinyExponent = "1" + std::string(400, '0') + "e-800";
    EXPECT_EQ(common::ParseDouble(tinyByPosition.c_str(), 1024), 0.0);
    EXPECT_EQ(common::ParseDouble(hugeByPosition.c_str(), 1024), HUGE_VAL);
    EXPECT_EQ(common::ParseDouble(hugeMantissaTinyExponent.c_str(), 1024), 0.0);
    EXPECT_EQ(common::ParseDouble("-1e400", 1024), -HUGE_VAL);
    for (const std::string &t : {tinyByPosition, hugeByPosition, hugeMantissaTinyExponent})
        EXPECT_EQ(common::ParseDouble(t.c_str(), 1024), std::atof(t.c_str())) << t.size();
}

TEST(Parse, NeverReadsPastTheBuffer) {
    // The length stops the parse where a zero byte would.
    char full[4] = {'1', '2', '3', '4'};  // no zero byte
    EXPECT_EQ(common::ParseInt(full, sizeof full), 1234);
    EXPECT_EQ(common::ParseDouble(full, sizeof full), 1234.0);
    char exp[3] = {'2', 'e', '5'};
    // Only "2e" lies inside the length, so the exponent has no digits and is dropped.
    EXPECT_EQ(common::ParseDouble(exp, 2), 2.0);
}

// The probe shows the locale is in force before the library's text is checked. The C locale is put
// back at the end for later tests.
TEST(NumberText, IndependentOfACommaLocale) {
    if (varnelo::testing::UseCommaLocale() == nullptr)
        VARNELO_SKIP_OR_FAIL_IN_CI("no locale with a comma decimal separator");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale should write a comma";
    EXPECT_EQ(FormatGText(0.5), "0.5");
    EXPECT_EQ(FormatGText(-1.25e-7), "-1.25e-07");
    EXPECT_EQ(common::ParseDouble("1.5E-03", 8), 0.0015);
    std::setlocale(LC_ALL, "C");
}
