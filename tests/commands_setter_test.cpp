// Values and paths that a setter refuses before anything goes out, and how SaveWaveform quotes
// the path it sends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Varnelo.h"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;

namespace {

using CommandsSetter = SessionTest;

// Every setter that takes a double, with the per-channel ones wrapped to use channel 1, so all
// share one signature and can be looped over.
const std::function<int(unsigned long, double)> kRealSetters[] = {
    [](unsigned long h, double v) { return VerticalSensitivity(h, 1, v); },
    HorizontalTimebase,
    [](unsigned long h, double v) { return ChannelOffset(h, 1, v); },
    AcquireMdepth,
    SetTriggerEdgeLevel,
};

// Index 2 is NaN, which the handle check below relies on.
constexpr double kNonFinite[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};

}  // namespace

// Each setter must refuse each non-finite value with -1 and send nothing, not even the "clear".
// After all the refusals no message is set. With handle 0 the closed message appears instead, so
// the handle is checked before the value.
TEST_F(CommandsSetter, NonFiniteValueIsRefusedBeforeAnythingIsSent) {
    for (std::size_t i = 0; i < std::size(kRealSetters); ++i) {
        for (double v : kNonFinite) {
            fake.ClearLog();
            EXPECT_EQ(kRealSetters[i](handle, v), -1) << i << " " << v;
            EXPECT_EQ(Traffic(), Lines{}) << i << " " << v;
        }
    }
    EXPECT_EQ(Message(), "");
    for (const auto &set : kRealSetters) {
        ResetMessage();
        EXPECT_EQ(set(0, kNonFinite[2]), -1);
        EXPECT_EQ(Message(), kClosedMessage) << "the handle check comes first";
    }
}

TEST_F(CommandsSetter, SaveWaveformPath) {
    // The strings are 19 bytes before the path and 1 byte after it. The "too long" cases below are
    // one byte past this length: an extra byte, a quote that doubles, or a two-digit channel.
    const std::string kFits(1002, 'p');  // ":SAVE:WAVE C1,CSV,\"" + path + "\"" is then 1022 long
    const struct {
        const char *name;
        std::string path;
        int channel;
        std::string wire;  // empty: -1 and nothing sent
    } cases[] = {
        {"plain", "D:/wave/1.csv", 1, ":SAVE:WAVE C1,CSV,\"D:/wave/1.csv\"\n"},
        {"empty", "", 2, ":SAVE:WAVE C2,CSV,\"\"\n"},
        {"percent stays", "%s%d%%", 1, ":SAVE:WAVE C1,CSV,\"%s%d%%\"\n"},
        {"quote doubled", "a\"b\"", 1, ":SAVE:WAVE C1,CSV,\"a\"\"b\"\"\"\n"},
        {"bytes above 0x7F as they are", "\xB2\xA8\xD0\xCE.csv", 1, ":SAVE:WAVE C1,CSV,\"\xB2\xA8\xD0\xCE.csv\"\n"},
        {"semicolon inside the string", "a;:RUN", 1, ":SAVE:WAVE C1,CSV,\"a;:RUN\"\n"},
        {"line feed", "a\n:RUN", 1, ""},
        {"carriage return", "a\r", 1, ""},
        {"tab", "a\tb", 1, ""},
        {"delete", "a\x7F", 1, ""},
        {"longest that fits", kFits, 1, ":SAVE:WAVE C1,CSV,\"" + kFits + "\"\n"},
        {"one byte too long", kFits + "p", 1, ""},
        {"too long once a quote is doubled", kFits.substr(1) + "\"", 1, ""},
        {"too long with a longer channel", kFits, 10, ""},
        {"far too long", std::string(5000, 'p'), 1, ""},
    };
    // An empty `wire` means the call must return -1 and log nothing. Otherwise it must return
    // VI_SUCCESS, log a "clear", and then write the quoted line in its escaped form.
    for (const auto &c : cases) {
        fake.ClearLog();
        std::string path = c.path;
        EXPECT_EQ(SaveWaveform(handle, c.channel, path.data()), c.wire.empty() ? -1 : VI_SUCCESS) << c.name;
        Lines expected;
        if (!c.wire.empty()) expected = {"clear", "write " + Escape(c.wire)};
        EXPECT_EQ(Traffic(), expected) << c.name;
    }
    fake.ClearLog();
    // A null path is refused like an invalid one: -1, no traffic, and no message.
    EXPECT_EQ(SaveWaveform(handle, 1, nullptr), -1);
    EXPECT_EQ(Traffic(), Lines{});
    EXPECT_EQ(Message(), "") << "a refused path leaves no message";
}
