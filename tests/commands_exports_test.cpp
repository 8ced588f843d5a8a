// Every setting, action and query export: its line on the wire, its result and its output, with a
// valid handle, after a failed write, with a zero handle and with a null output address.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <functional>
#include <string>

#include "Varnelo.h"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;

namespace {

// What an export hands back, rendered as text: the bytes a text query wrote before the first
// untouched byte, or the stored number. A null `output` makes the call pass a null address.
using Call = std::function<int(unsigned long handle, std::string *output)>;

// Picks both how a row's output is captured and which traffic and result the row must produce.
enum class Kind { Setter, Text, Real, Count };

// Values the outputs are preset to, so an output the export never wrote can be recognised.
constexpr double kRealUntouched = 42.5;
constexpr unsigned long kCountUntouched = 4242;

// Without a format, to_chars gives the shortest text that reads back to the same value, preferring
// fixed notation on a tie: 1.5e6 becomes "1500000" and 42.5 becomes "42.5".
std::string Render(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

Call Setter(std::function<int(unsigned long)> f) {
    return [f](unsigned long h, std::string *) { return f(h); };
}

// The 1100-byte buffer is filled with '#', which the reply never contains, so the output is
// everything written before the first '#'; an untouched buffer gives "".
Call Text(std::function<int(unsigned long, char *)> f) {
    return [f](unsigned long h, std::string *out) {
        if (out == nullptr) return f(h, nullptr);
        char buf[1100];
        std::memset(buf, '#', sizeof buf);
        int result = f(h, buf);
        *out = std::string(buf, static_cast<const char *>(std::memchr(buf, '#', sizeof buf)) - buf);
        return result;
    };
}

// The sentinel is rendered after the call too, so a call that stores nothing shows as 42.5.
Call Real(std::function<int(unsigned long, double *)> f) {
    return [f](unsigned long h, std::string *out) {
        if (out == nullptr) return f(h, nullptr);
        double v = kRealUntouched;
        int result = f(h, &v);
        *out = Render(v);
        return result;
    };
}

// The same scheme for counts, with 4242 as the untouched value.
Call Count(std::function<int(unsigned long, unsigned long *)> f) {
    return [f](unsigned long h, std::string *out) {
        if (out == nullptr) return f(h, nullptr);
        unsigned long v = kCountUntouched;
        int result = f(h, &v);
        *out = std::to_string(v);
        return result;
    };
}

// One export under test: its label, its kind, the adapter that calls it, and the exact line it
// must write.
struct Row {
    const char *name;
    Kind kind;
    Call call;
    std::string line;  // the line written, line feed included
};

// Every export but GetData. The queries all get the reply "1.5E+06\n".
const Row kRows[] = {
    {"RouteImpedance 0", Kind::Setter, Setter([](auto h) { return RouteImpedance(h, 0, 2); }), ":chan2:imp fifty\n"},
    {"ChannelState 0", Kind::Setter, Setter([](auto h) { return ChannelState(h, 1, 0); }), ":chan1 off\n"},
    {"ChannelState 1", Kind::Setter, Setter([](auto h) { return ChannelState(h, 1, 1); }), ":chan1 on\n"},
    {"ChannelState 7", Kind::Setter, Setter([](auto h) { return ChannelState(h, 1, 7); }), ":chan1 on\n"},
    {"ChannelState -1", Kind::Setter, Setter([](auto h) { return ChannelState(h, 1, -1); }), ":chan1 on\n"},
    {"VerticalSensitivity", Kind::Setter, Setter([](auto h) { return VerticalSensitivity(h, 2, 0.5); }),
     ":chan2:scal 0.5\n"},
    {"HorizontalTimebase", Kind::Setter, Setter([](auto h) { return HorizontalTimebase(h, 0.000001); }),
     ":tim 1e-06\n"},
    {"HorizontalTimebase 1e-4", Kind::Setter, Setter([](auto h) { return HorizontalTimebase(h, 0.0001); }),
     ":tim 0.0001\n"},
    {"ChannelOffset", Kind::Setter, Setter([](auto h) { return ChannelOffset(h, -1, 0.2); }), ":chan-1:offs 0.2\n"},
    {"AcquireMdepth", Kind::Setter, Setter([](auto h) { return AcquireMdepth(h, 1e6); }), ":acq:mdep 1e+06\n"},
    {"AcquireMdepth rounded", Kind::Setter, Setter([](auto h) { return AcquireMdepth(h, 1234567); }),
     ":acq:mdep 1.23457e+06\n"},
    {"TriggerSource", Kind::Setter, Setter([](auto h) { return TriggerSource(h, 1); }), ":trig:edge:sour c1\n"},
    {"AcquisitionMode", Kind::Setter, Setter([](auto h) { return AcquisitionMode(h, 2); }), ":acq peak\n"},
    {"SetTriggerEdgeChannel", Kind::Setter, Setter([](auto h) { return SetTriggerEdgeChannel(h, 1); }),
     ":trig:edge:sour c1\n"},
    {"SetTriggerEdgeLevel", Kind::Setter, Setter([](auto h) { return SetTriggerEdgeLevel(h, -0.25); }),
     ":trig:edge:lev -0.25\n"},
    {"SetTriggerEdgePolarity", Kind::Setter, Setter([](auto h) { return SetTriggerEdgePolarity(h, 1); }),
     ":TRIGger:EDGE:SLOPe FALLing\n"},
    {"SetTriggerType", Kind::Setter, Setter([](auto h) { return SetTriggerType(h, 10); }), ":TRIGger:TYPE VIDeo\n"},
    {"SetWaveForm", Kind::Setter, Setter([](auto h) { return SetWaveForm(h, 0); }), ":WAVeform:FORMat BYTE\n"},
    {"Autoset", Kind::Setter, Setter([](auto h) { return Autoset(h); }), ":AUToscale\n"},
    {"RunOsc", Kind::Setter, Setter([](auto h) { return RunOsc(h); }), ":RUN\n"},
    {"StopOsc", Kind::Setter, Setter([](auto h) { return StopOsc(h); }), ":STOP\n"},
    {"SaveWaveform", Kind::Setter, Setter([](auto h) { return SaveWaveform(h, 1, "abc%d"); }),
     ":SAVE:WAVE C1,CSV,\"abc%d\"\n"},
    {"QueryRouteImpedance", Kind::Text, Text([](auto h, char *o) { return QueryRouteImpedance(h, 3, o); }),
     ":chan3:imp?\n"},
    {"GetChannelOffset", Kind::Text, Text([](auto h, char *o) { return GetChannelOffset(h, 1, o); }), ":chan1:offs?\n"},
    {"GetTimeBase", Kind::Text, Text([](auto h, char *o) { return GetTimeBase(h, o); }), ":TIMebase?\n"},
    {"GetVerScale", Kind::Text, Text([](auto h, char *o) { return GetVerScale(h, 2, o); }), ":CHANnel2:SCALe?\n"},
    {"QueryAcquireMdepth", Kind::Real, Real([](auto h, double *o) { return QueryAcquireMdepth(h, o); }),
     ":acq:mdep?\n"},
    {"QueryAcquisitionMode", Kind::Text, Text([](auto h, char *o) { return QueryAcquisitionMode(h, o); }),
     ":ACQuire:TYPe?\n"},
    {"QueryTriggerEdgeLevel", Kind::Real, Real([](auto h, double *o) { return QueryTriggerEdgeLevel(h, o); }),
     ":trig:edge:lev?\n"},
    {"GetFrequency", Kind::Text, Text([](auto h, char *o) { return GetFrequency(h, 1, o); }), ":meas:freq? c1\n"},
    {"GetPeak", Kind::Text, Text([](auto h, char *o) { return GetPeak(h, 0, o); }), ":meas:peak? c0\n"},
    {"GetAmpl", Kind::Text, Text([](auto h, char *o) { return GetAmpl(h, -1, o); }), ":meas:ampl? c-1\n"},
    {"GetRiseTime", Kind::Text, Text([](auto h, char *o) { return GetRiseTime(h, 4, o); }), ":meas:rtim? c4\n"},
    {"GetPeriod", Kind::Text, Text([](auto h, char *o) { return GetPeriod(h, 2, o); }), ":MEASure:PERiod? C2\n"},
    {"GetWaveformTorigin", Kind::Real, Real([](auto h, double *o) { return GetWaveformTorigin(h, 1, o); }),
     ":waveform:data:horigin? C1\n"},
    {"GetWaveformTimeIncre", Kind::Real, Real([](auto h, double *o) { return GetWaveformTimeIncre(h, 2, o); }),
     ":waveform:data:hincrement? C2\n"},
    {"GetWaveformVorigin", Kind::Real, Real([](auto h, double *o) { return GetWaveformVorigin(h, 3, o); }),
     ":waveform:data:vorigin? C3\n"},
    {"GetWaveformVoltIncre", Kind::Real, Real([](auto h, double *o) { return GetWaveformVoltIncre(h, 4, o); }),
     ":waveform:data:vincrement? C4\n"},
    {"GetTraceTorigin", Kind::Real, Real([](auto h, double *o) { return GetTraceTorigin(h, 1, o); }),
     ":waveform:trace:horigin? C1\n"},
    {"GetTraceTimeIncre", Kind::Real, Real([](auto h, double *o) { return GetTraceTimeIncre(h, 2, o); }),
     ":waveform:trace:hincrement? C2\n"},
    {"GetTraceVorigin", Kind::Real, Real([](auto h, double *o) { return GetTraceVorigin(h, 3, o); }),
     ":waveform:trace:vorigin? C3\n"},
    {"GetTraceVoltIncre", Kind::Real, Real([](auto h, double *o) { return GetTraceVoltIncre(h, 4, o); }),
     ":waveform:trace:vincrement? C4\n"},
    {"GetProbeRatio", Kind::Count, Count([](auto h, unsigned long *o) { return GetProbeRatio(h, 1, o); }),
     ":channel1:probe?\n"},
    {"GetChannelSkew", Kind::Real, Real([](auto h, double *o) { return GetChannelSkew(h, 2, o); }),
     ":channel2:skew?\n"},
    {"GetWaveFormFormat", Kind::Text, Text([](auto h, char *o) { return GetWaveFormFormat(h, o); }),
     ":WAVeform:FORMat?\n"},
    {"GetWaveformPoint", Kind::Count, Count([](auto h, unsigned long *o) { return GetWaveformPoint(h, 1, o); }),
     ":waveform:data:point? C1\n"},
    {"GetTracePoint", Kind::Count, Count([](auto h, unsigned long *o) { return GetTracePoint(h, 1, o); }),
     ":waveform:trace:point? C1\n"},
    {"GetWaveformDataPoint", Kind::Count, Count([](auto h, unsigned long *o) { return GetWaveformDataPoint(h, 1, o); }),
     ":WAVeform:DATA:POINt? C1\n"},
    {"GetScreenWaveformDataPoint", Kind::Count,
     Count([](auto h, unsigned long *o) { return GetScreenWaveformDataPoint(h, 1, o); }),
     ":WAVeform:TRACe:POINt? C1\n"},
};

// This reply is given to every query, so one Converted value per kind covers them all.
constexpr const char *kReply = "1.5E+06\n";

// The output of a row after the reply above.
std::string Converted(Kind kind) {
    switch (kind) {
        case Kind::Setter: return "";
        case Kind::Text: return "1.5E+06";
        case Kind::Real: return "1500000";
        case Kind::Count: return "1";  // the digits before the decimal point
    }
    return "?";
}

// The output of a row when nothing was written.
std::string Untouched(Kind kind) {
    switch (kind) {
        case Kind::Setter:
        case Kind::Text: return "";
        case Kind::Real: return Render(kRealUntouched);
        case Kind::Count: return std::to_string(kCountUntouched);
    }
    return "?";
}

using CommandsExports = SessionTest;

}  // namespace

// A setter makes one clear and one write and returns VI_SUCCESS. A query adds a second clear
// before its write and one 1024-byte read that ends on the line feed; its result is that read's
// VI_SUCCESS_TERM_CHAR. No message is set.
TEST_F(CommandsExports, LineOnTheWireResultAndOutput) {
    for (const Row &row : kRows) {
        fake.ClearLog();
        fake.Answer(row.line, kReply);
        std::string output;
        Lines expected;
        int result = row.call(handle, &output);
        if (row.kind == Kind::Setter) {
            EXPECT_EQ(result, VI_SUCCESS) << row.name;
            expected = {"clear", "write " + Escape(row.line)};
        } else {
            EXPECT_EQ(result, VI_SUCCESS_TERM_CHAR) << row.name;
            expected = {"clear", "clear", "write " + Escape(row.line), "read 1024 -> TERM_CHAR '1.5E+06\\n'"};
        }
        EXPECT_EQ(Traffic(), expected) << row.name;
        EXPECT_EQ(output, Converted(row.kind)) << row.name;
    }
    EXPECT_EQ(Message(), "");
}

// A setter reports the failed write; a query goes on to its read and reports that.
TEST_F(CommandsExports, FailedWrite) {
    for (const Row &row : kRows) {
        fake.ClearLog();
        fake.Answer(row.line, kReply);  // never triggered: the write fails
        // Only the next write fails; later operations in the same call behave normally.
        fake.FailNext(Op::Write, VI_ERROR_IO);
        std::string output;
        int result = row.call(handle, &output);
        if (row.kind == Kind::Setter) {
            EXPECT_EQ(result, VI_ERROR_IO) << row.name;
            EXPECT_EQ(Traffic().size(), 2u) << row.name;
        } else {
            EXPECT_EQ(result, VI_ERROR_TMO) << row.name;
            EXPECT_EQ(Traffic().back(), "read 1024 -> TMO ''") << row.name;
            EXPECT_EQ(output, row.kind == Kind::Text ? "" : "0") << row.name;
        }
    }
    EXPECT_EQ(Message(), "");
}

// Every refused handle from RefusedHandles, including zero, gets -1 and the closed message, sends
// no traffic, and leaves the output at its preset value.
TEST_F(CommandsExports, ZeroAndWideHandlesAreRefused) {
    for (unsigned long refused : RefusedHandles(handle)) {
        for (const Row &row : kRows) {
            ResetMessage();
            fake.ClearLog();
            std::string output;
            EXPECT_EQ(row.call(refused, &output), -1) << row.name << " " << refused;
            EXPECT_EQ(Message(), kClosedMessage) << row.name;
            EXPECT_EQ(Traffic(), Lines{}) << row.name;
            EXPECT_EQ(output, Untouched(row.kind)) << row.name;
        }
    }
}

// A null output address does not stop the query: all four traffic lines still happen and the
// read's status is returned.
TEST_F(CommandsExports, NullOutputIsNotWrittenThrough) {
    for (const Row &row : kRows) {
        if (row.kind == Kind::Setter) continue;
        fake.ClearLog();
        fake.Answer(row.line, kReply);
        EXPECT_EQ(row.call(handle, nullptr), VI_SUCCESS_TERM_CHAR) << row.name;
        EXPECT_EQ(Traffic().size(), 4u) << row.name << ": the query still runs";
    }
}

// GetData returns 0 for both a zero handle with null pointers and a nonzero handle; it leaves
// length at 5, sends nothing and sets no message.
TEST(CommandsGetData, DoesNothing) {
    FakeVisa fake;
    ResetMessage();
    EXPECT_EQ(GetData(0, 1, nullptr, nullptr), 0);
    int length = 5;
    EXPECT_EQ(GetData(7, 1, "x.bin", &length), 0);
    EXPECT_EQ(length, 5);
    EXPECT_TRUE(fake.events.empty());
    EXPECT_EQ(Message(), "");
}
