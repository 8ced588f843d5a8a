// How the read of a query ends decides what it returns and hands over; and the conversions of the
// numeric hand-overs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Varnelo.h"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;

namespace {

using CommandsQuery = SessionTest;

// One VISA attribute and the value to set it to before a read.
struct Attr {
    ViAttr attr;
    ViAttrState value;
};

// Text mode as Open leaves it; a case may change it for its own read.
const std::vector<Attr> kTextMode = {{VI_ATTR_TERMCHAR_EN, 1}, {VI_ATTR_TERMCHAR, '\n'}, {VI_ATTR_SUPPRESS_END_EN, 1}};
// With END no longer suppressed, a reply that has no line feed ends the read on END and returns
// VI_SUCCESS. kOnlyEndEnds also turns off the term char, so a line feed inside the reply is kept.
// kSemicolonEnds keeps the term char on but makes it ';'.
const std::vector<Attr> kEndEnds = {{VI_ATTR_SUPPRESS_END_EN, 0}};
const std::vector<Attr> kOnlyEndEnds = {{VI_ATTR_SUPPRESS_END_EN, 0}, {VI_ATTR_TERMCHAR_EN, 0}};
const std::vector<Attr> kSemicolonEnds = {{VI_ATTR_TERMCHAR, ';'}};

// Attributes are written straight to the VISA session, bypassing the library, in list order. A
// later entry therefore overrides an earlier one for the same attribute.
void Apply(unsigned long handle, const std::vector<Attr> &attrs) {
    for (const Attr &a : attrs) varnelo::platform::visa::SetAttribute(static_cast<ViSession>(handle), a.attr, a.value);
}

// One way a read can end, together with what both the text query (GetFrequency) and the numeric
// query (QueryAcquireMdepth) must return and hand over for it.
struct Outcome {
    const char *name;
    std::vector<Piece> reply;  // the instrument's answer to the line
    std::vector<Attr> mode;    // changes to text mode for this read
    int result;
    std::string text;  // what the text query writes
    double value;      // what the numeric query stores
};

// 2000 bytes with no line feed, longer than the 1024-byte read, so the read stops on its count.
const std::string kLong(2000, '7');

// When a read ends on its byte count or by timeout, the text query writes zero bytes, as many as
// were read (1024, or 3), rather than the reply. The numeric query stores 0.0 instead of its
// converted value. A term char other than a line feed gives -1 and writes no text at all.
const Outcome kOutcomes[] = {
    {"normal reply", {{"12.5\n"}}, {}, VI_SUCCESS_TERM_CHAR, "12.5", 12.5},
    {"line feed alone", {{"\n"}}, {}, VI_SUCCESS_TERM_CHAR, "", 0.0},
    {"two lines give the first", {{"3\n4\n"}}, {}, VI_SUCCESS_TERM_CHAR, "3", 3.0},
    {"ended by END", {{"12.5"}}, kEndEnds, VI_SUCCESS, "12.5", 12.5},
    {"ended by END, line feed inside", {{"1\n2"}}, kOnlyEndEnds, VI_SUCCESS, "1\n2", 1.0},
    {"no line feed within 1024 bytes", {{kLong + "\n"}}, {}, VI_SUCCESS_MAX_CNT, std::string(1024, '\0'), 0.0},
    {"timeout with no byte", {}, {}, VI_ERROR_TMO, "", 0.0},
    {"timeout after some bytes", {{"123", false}}, {}, VI_ERROR_TMO, std::string(3, '\0'), 0.0},
    {"term char that is not a line feed", {{"12;"}}, kSemicolonEnds, -1, "", 0.0},
};

}  // namespace

TEST_F(CommandsQuery, OutcomeOfTheRead) {
    for (const Outcome &o : kOutcomes) {
        for (bool numeric : {false, true}) {
            ClearBuf(handle);  // drops what an earlier case left
            // Attribute changes persist on the session, so text mode is restored before each case
            // applies its own changes.
            Apply(handle, kTextMode);
            Apply(handle, o.mode);
            fake.Answer(numeric ? ":acq:mdep?\n" : ":meas:freq? c1\n", o.reply);
            if (numeric) {
                double value = -3.0;
                EXPECT_EQ(QueryAcquireMdepth(handle, &value), o.result) << o.name;
                EXPECT_EQ(value, o.value) << o.name;
            } else {
                // The buffer is larger than the 1024-byte read and filled with '#'. The first '#'
                // left marks where the query stopped writing, and the string built up to it keeps
                // any zero bytes written.
                char buf[1100];
                std::memset(buf, '#', sizeof buf);
                EXPECT_EQ(GetFrequency(handle, 1, buf), o.result) << o.name;
                const char *end = static_cast<const char *>(std::memchr(buf, '#', sizeof buf));
                EXPECT_EQ(std::string(static_cast<const char *>(buf), end), o.text) << o.name;
            }
        }
    }
}

// The first reply carries two lines and the query takes only "1". GetTimeBase must then read
// "5E-06", not the leftover "2".
TEST_F(CommandsQuery, TheRestOfALongReplyIsDroppedByTheNextCommand) {
    fake.Answer(":meas:freq? c1\n", "1\n2\n");
    fake.Answer(":TIMebase?\n", "5E-06\n");
    char buf[1024] = {};
    EXPECT_EQ(GetFrequency(handle, 1, buf), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(GetTimeBase(handle, buf), VI_SUCCESS_TERM_CHAR);
    EXPECT_STREQ(buf, "5E-06");
}

// Leading blanks are skipped and text after the number is ignored. "1,5" gives 1 because only "."
// is read as the decimal point. "abc" and "E5" have no leading digit, so they give 0.
TEST_F(CommandsQuery, RealConversion) {
    const struct {
        const char *reply;
        double value;
    } cases[] = {
        {"1.5E+06\n", 1.5e6}, {"1.5E-03\n", 0.0015}, {"  -2.5e-9 V\n", -2.5e-9}, {"+7\n", 7.0}, {"1,5\n", 1.0},
        {"abc\n", 0.0},       {"E5\n", 0.0},
    };
    for (const auto &c : cases) {
        fake.Answer(":waveform:data:hincrement? C1\n", c.reply);
        double value = -3.0;
        EXPECT_EQ(GetWaveformTimeIncre(handle, 1, &value), VI_SUCCESS_TERM_CHAR) << Escape(c.reply);
        EXPECT_EQ(value, c.value) << Escape(c.reply);
    }
}

// Trace for "-1": the value is -1 as an int, and as an unsigned 32-bit number that is 4294967295.
// The same path turns the clamped INT_MIN into 2^32 - 2147483648 = 2147483648.
TEST_F(CommandsQuery, CountConversion) {
    const struct {
        const char *reply;
        unsigned long value;
    } cases[] = {
        {"1400000\n", 1400000},
        {"1.2E+03\n", 1},  // the leading integer digits only
        {"-1\n", 4294967295UL},
        {" 10X\n", 10},
        {"2147483647\n", 2147483647},
        {"99999999999\n", 2147483647},   // beyond int: clamped first
        {"-99999999999\n", 2147483648},  // INT_MIN as unsigned 32-bit
        {"abc\n", 0},
    };
    for (const auto &c : cases) {
        fake.Answer(":waveform:data:point? C1\n", c.reply);
        // Starting from 77 shows that a reply with no digits stores 0, rather than leaving the
        // variable untouched.
        unsigned long value = 77;
        EXPECT_EQ(GetWaveformPoint(handle, 1, &value), VI_SUCCESS_TERM_CHAR) << Escape(c.reply);
        EXPECT_EQ(value, c.value) << Escape(c.reply);
    }
}
