// The simulated oscilloscope's command set, replies and blocks, seen through the stand-in VISA
// library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "shared_sim.hpp"

namespace {

// The signals the simulator documents for its inputs, in volts at time t.
double ExpectedVolts(int ch, double t) {
    // The phase is the fractional part of t * f, which stays in [0, 1) even for negative t,
    // matching the simulator's reduction.
    const auto phase = [t](double f) { return t * f - std::floor(t * f); };
    switch (ch) {
        case 1: return std::sin(2.0 * std::numbers::pi * phase(1000.0));
        case 2: {
            const double p = phase(1000.0);
            // 150 is 3 V over the 0.02-phase edge, so the rising ramp meets the 3 V plateau at p =
            // 0.02.
            return p < 0.02 ? 150.0 * p : p < 0.5 ? 3.0 : p < 0.52 ? 3.0 * (1.0 - (p - 0.5) / 0.02) : 0.0;
        }
        case 3: {
            const double p = phase(500.0);
            return p < 0.5 ? -0.5 + 2.0 * p : 1.5 - 2.0 * p;
        }
        default: return phase(2000.0);
    }
}

// Each test gets its own session to the suite's shared simulator; *RST puts the settings back to
// their defaults, which later checks of default values depend on, whatever an earlier test left
// behind.
class ScopeSim : public SharedSim {
protected:
    void SetUp() override {
        SharedSim::SetUp();
        // A failed assertion in the base SetUp means the simulator may not be running, so the
        // session is not opened.
        if (HasFatalFailure()) {
            return;
        }
        session_ = std::make_unique<Session>(sim_->Resource());
        ASSERT_EQ(session_->OpenStatus(), VI_SUCCESS);
        session_->Send("*RST");
    }
    Session &S() { return *session_; }
    // Nothing comes back within a short wait.
    bool NoReply(const std::string &command) {
        // Query turns a failed read into "<status>", so a timeout shows up as the VI_ERROR_TMO
        // text; the short 150 ms wait keeps each silent case quick, and 2000 ms restores the
        // session's usual timeout.
        S().Timeout(150);
        const bool silent = S().Query(command) == "<" + std::to_string(VI_ERROR_TMO) + ">";
        S().Timeout(2000);
        return silent;
    }
    std::unique_ptr<Session> session_;
};

TEST_F(ScopeSim, SettingsRoundTrip) {
    struct Case {
        const char *set;
        const char *query;
        const char *reply;
    };
    // Each setting is read back through a different spelling, mixing cases and short and long node
    // forms, so parsing must ignore case and accept both; replies use six-digit exponent form for
    // reals, plain integers for depth and probe, and set names for the enumerations.
    const Case cases[] = {
        {":chan2:scal 0.5", ":CHANnel2:SCALe?", "5.000000E-01"},
        {":CHANNEL2:SCALE 2", ":chan2:scal?", "2.000000E+00"},
        {":chan1:offs -0.25", ":chan1:offs?", "-2.500000E-01"},
        {":tim 1e-06", ":TIMebase?", "1.000000E-06"},
        {":acq:mdep 1.2e+06", ":acq:mdep?", "1200000"},
        {":acq norm", ":ACQuire:TYPe?", "Norm"},
        {":acq aver", ":ACQuire:TYPe?", "Aver"},
        {":acq peak", ":ACQuire:TYPe?", "Peak"},
        {":acq hres", ":ACQuire:TYPe?", "Hres"},
        {":acq env", ":ACQuire:TYPe?", "Enve"},
        {":trig:edge:sour c3", ":TRIGger:EDGE:SOURce?", "C3"},
        {":trig:edge:lev -0.25", ":trig:edge:lev?", "-2.500000E-01"},
        {":TRIGger:EDGE:SLOPe FALLing", ":TRIGger:EDGE:SLOPe?", "FALLING"},
        {":TRIGger:EDGE:SLOPe RISing", ":trig:edge:slop?", "RISING"},
        {":WAVeform:FORMat WORD", ":WAVeform:FORMat?", "WORD"},
        {":WAVeform:FORMat ASCii", ":WAVeform:FORMat?", "ASCII"},
        {":WAVeform:FORMat BYTE", ":WAVeform:FORMat?", "BYTE"},
        {":chan3:imp fifty", ":chan3:imp?", "FIFTY"},
        {":chan3:imp omega", ":chan3:imp?", "OMEGA"},
        {":chan1 off", ":chan1?", "OFF"},
        {":chan4 on", ":CHANnel4:DISPlay?", "ON"},
        {":chan1:prob 10", ":channel1:probe?", "10"},
        {":chan1:skew 2e-09", ":channel1:skew?", "2.000000E-09"},
        {":STOP", ":TRIGger:STATus?", "STOP"},
        {":RUN", ":TRIGger:STATus?", "RUN"},
    };
    for (const Case &c : cases) {
        S().Send(c.set);
        EXPECT_EQ(S().Query(c.query), c.reply) << c.set;
    }
}

TEST_F(ScopeSim, TakesEveryTriggerType) {
    // The replies expected; the forms sent differ in places (SEQU, WIN, VIDeo), so an abbreviated
    // choice must come back as its full name.
    const char *types[] = {"EDGE",     "PULSE",   "GLITCH", "TIMEOUT", "RUNT",  "SETHOLD", "SLOPE",
                           "SEQUENCE", "PATTERN", "WINDOW", "VIDEO",   "BURST", "CASCADE", "BUS"};
    const char *sent[] = {"EDGE", "PULSE",   "GLITCH", "TIMEOUT", "RUNT",  "SETHOLD", "SLOPE",
                          "SEQU", "PATTERN", "WIN",    "VIDeo",   "BURST", "CASCADE", "BUS"};
    for (std::size_t i = 0; i < std::size(types); ++i) {
        S().Send(std::string(":TRIGger:TYPE ") + sent[i]);
        EXPECT_EQ(S().Query(":TRIGger:TYPE?"), types[i]) << sent[i];
    }
}

TEST_F(ScopeSim, AnswersEveryQueryTheLibrarySends) {
    // A reply starting with '<' is how Query marks a failed read, so each query here must produce
    // a line of its own.
    const char *queries[] = {"*IDN?",
                             ":chan1:imp?",
                             ":meas:freq? c1",
                             ":meas:peak? c1",
                             ":meas:ampl? c1",
                             ":meas:rtim? c1",
                             ":chan1:offs?",
                             ":acq:mdep?",
                             ":ACQuire:TYPe?",
                             ":trig:edge:lev?",
                             ":MEASure:PERiod? C1",
                             ":TIMebase?",
                             ":CHANnel1:SCALe?",
                             ":waveform:data:horigin? C1",
                             ":waveform:data:hincrement? C1",
                             ":waveform:data:vorigin? C1",
                             ":waveform:data:vincrement? C1",
                             ":waveform:data:point? C1",
                             ":WAVeform:DATA:POINt? C1",
                             ":waveform:trace:horigin? C1",
                             ":waveform:trace:hincrement? C1",
                             ":waveform:trace:vorigin? C1",
                             ":waveform:trace:vincrement? C1",
                             ":waveform:trace:point? C1",
                             ":WAVeform:TRACe:POINt? C1",
                             ":channel1:probe?",
                             ":channel1:skew?",
                             ":WAVeform:FORMat?"};
    for (const char *q : queries) {
        const std::string reply = S().Query(q);
        EXPECT_FALSE(reply.empty()) << q;
        EXPECT_NE(reply.front(), '<') << q << " got " << reply;
    }
}

TEST_F(ScopeSim, UnknownCommandsAndBadParametersGetNoReply) {
    // Channels 5, 0, -1 and c9 fall outside 1 to 4; the others lack a source, name an unknown
    // image format or channel, or add a node.
    for (const char *q : {":NOSUCH?", ":chan5:scal?", ":chan0:offs?", ":chan-1:offs?", ":meas:freq? c9", ":meas:freq?",
                          ":WAVeform:IMAGe? gif", ":WAVeform:DATA? C7", ":CHANnel1:SCAL:X?"}) {
        EXPECT_TRUE(NoReply(q)) << q;
    }
    // A setting with a parameter it does not take changes nothing.
    S().Send(":chan1:scal -1");
    S().Send(":chan1:scal abc");
    S().Send(":acq:mdep 0");
    S().Send(":acq bogus");
    EXPECT_EQ(S().Query(":chan1:scal?"), "5.000000E-01");
    EXPECT_EQ(S().Query(":acq:mdep?"), "10000");
    EXPECT_EQ(S().Query(":ACQuire:TYPe?"), "Norm");
}

TEST_F(ScopeSim, ActionsAreTakenWithoutReply) {
    const std::string path = ::testing::TempDir() + "varnelo_sim_save_check.csv";
    // Removing any earlier file first means the stat check below cannot be satisfied by a
    // leftover.
    std::remove(path.c_str());
    EXPECT_TRUE(NoReply(":SAVE:WAVE C1,CSV,\"" + path + "\""));
    struct stat st {};
    EXPECT_NE(stat(path.c_str(), &st), 0);  // saved on the instrument, not on the host
    EXPECT_TRUE(NoReply(":AUToscale"));
    // Autoscale switches on every channel that has a signal, and all four inputs do.
    EXPECT_EQ(S().Query(":chan3?"), "ON");  // every input has a signal
    // 1.5 V is the middle of channel 2's 0 V to 3 V square wave; 0.5 V per division over 8
    // divisions spans 4 V, enough for the 3 V swing.
    EXPECT_NEAR(S().Number(":chan2:offs?"), 1.5, 1e-9);
    EXPECT_EQ(S().Query(":chan2:scal?"), "5.000000E-01");
}

TEST_F(ScopeSim, MeasurementsComeFromTheSignals) {
    struct Case {
        const char *query;
        double value;
    };
    // The expected values come from the signal shapes: channel 1 swings 2 V; channel 4 rises over
    // 0.8 of its 0.5 ms period, 400 us; the sine passes -0.8 V to +0.8 V in 2 asin(0.8) / 2 pi of
    // a 1 ms period, about 295 us.
    const Case cases[] = {
        {":meas:freq? c1", 1000.0},
        {":MEASure:PERiod? C1", 1e-3},
        {":meas:freq? c3", 500.0},
        {":meas:peak? c1", 2.0},
        {":meas:ampl? c2", 3.0},
        {":meas:ampl? c3", 1.0},
        {":meas:rtim? c2", 16e-6},
        {":meas:rtim? c4", 0.8 / 2000.0},
        {":meas:rtim? c1", 2.0 * std::asin(0.8) / (2.0 * std::numbers::pi) / 1000.0},
    };
    for (const Case &c : cases) {
        // The tolerance is relative, 0.1 % of each expected value, which suits values from 16 us
        // to 1000 Hz alike.
        EXPECT_NEAR(S().Number(c.query), c.value, std::abs(c.value) * 1e-3) << c.query;
    }
}

// Volts rebuilt from a block and its parameter queries follow the signal within one step.
TEST_F(ScopeSim, BlocksAgreeWithTheirParameters) {
    // Scale 0.5 V gives a 0.02 V vertical step; 0.5 ms per division makes a 5 ms screen; the 100
    // us skew and the offsets must be undone when volts are rebuilt below.
    S().Send(":chan1:scal 0.5");
    S().Send(":chan1:offs 0.3");
    S().Send(":chan1:skew 0.0001");
    S().Send(":chan2:offs 1.5");
    S().Send(":tim 0.0005");
    S().Send(":acq:mdep 20000");
    struct View {
        const char *node;
        const char *block;
        std::size_t points;
    };
    // The data view holds the memory depth set above, the trace view the 1000 screen points.
    for (const View v : {View{"data", ":WAVeform:DATA? C%d", 20000}, View{"trace", ":WAVeform:TRACe? C%d", 1000}}) {
        for (int ch = 1; ch <= 4; ++ch) {
            char q[80];
            const auto param = [&](const char *what) {
                std::snprintf(q, sizeof q, ":waveform:%s:%s? C%d", v.node, what, ch);
                return S().Number(q);
            };
            const double horigin = param("horigin");
            const double hinc = param("hincrement");
            const double vorigin = param("vorigin");
            const double vinc = param("vincrement");
            std::snprintf(q, sizeof q, ":waveform:%s:point? C%d", v.node, ch);
            EXPECT_EQ(std::atoi(S().Query(q).c_str()), static_cast<int>(v.points));
            std::snprintf(q, sizeof q, ":chan%d:offs?", ch);
            // The offset is read separately because the rebuilt volts add it to vorigin, as the
            // relation requires.
            const double offset = std::atof(S().Query(q).c_str());
            std::snprintf(q, sizeof q, ":channel%d:skew?", ch);
            const double skew = S().Number(q);
            std::snprintf(q, sizeof q, v.block, ch);
            const auto block = S().QueryBlock(q);
            ASSERT_TRUE(block.ok) << q;
            ASSERT_EQ(block.data.size(), v.points) << q;
            // The screen is centred on the trigger, so point 0 lies half of 10 divisions × 0.5 ms
            // before it; the increment is 5 ms over the points, 250 ns for data and 5 us for
            // trace.
            EXPECT_NEAR(horigin, -2.5e-3, 1e-12);
            EXPECT_NEAR(hinc, 5e-3 / static_cast<double>(v.points), 1e-15);
            std::size_t off = 0;
            for (std::size_t k = 0; k < block.data.size(); ++k) {
                // The raw byte is taken as signed 8-bit before scaling, so codes above 127 stand
                // for negative volts.
                const double volts = vinc * static_cast<std::int8_t>(block.data[k]) + vorigin + offset;
                // A channel delayed by its skew shows at screen time t what the signal was at t -
                // skew.
                const double t = horigin + static_cast<double>(k) * hinc - skew;
                // Either side of an instant, so that a sample right on the sawtooth's jump may take either.
                const double err = std::min(std::abs(volts - ExpectedVolts(ch, t - 1e-9)),
                                            std::abs(volts - ExpectedVolts(ch, t + 1e-9)));
                // An error just over one vertical step still passes, which allows for rounding to
                // the nearest code; any larger miss is counted.
                off += err > vinc * 1.0001 ? 1 : 0;
            }
            EXPECT_EQ(off, 0u) << q;
        }
    }
}

TEST_F(ScopeSim, WordSamplesAreTheByteSamplesSignExtended) {
    const auto bytes = S().QueryBlock(":WAVeform:TRACe? C1");
    S().Send(":WAVeform:FORMat WORD");
    const auto words = S().QueryBlock(":WAVeform:TRACe? C1");
    ASSERT_TRUE(bytes.ok && words.ok);
    ASSERT_EQ(words.data.size(), 2 * bytes.data.size());
    for (std::size_t k = 0; k < bytes.data.size(); ++k) {
        // The two bytes are joined low byte first and read as a signed 16-bit value; bytes 0xF6
        // 0xFF give -10, the same as the byte 0xF6 read as signed 8-bit.
        const auto word = static_cast<std::int16_t>(words.data[2 * k] | words.data[2 * k + 1] << 8);  // low byte first
        ASSERT_EQ(word, static_cast<std::int8_t>(bytes.data[k])) << k;
    }
    S().Send(":WAVeform:FORMat ASCii");
    const auto text = S().QueryBlock(":WAVeform:TRACe? C1");
    ASSERT_TRUE(text.ok);
    const std::string values(text.data.begin(), text.data.end());
    // Each value takes five characters with its separator and the last has none, so 1000 values
    // give 4999 characters and value k starts at 5k.
    ASSERT_EQ(values.size(), 5 * bytes.data.size() - 1);
    EXPECT_EQ(std::atoi(values.substr(5 * 17, 4).c_str()), static_cast<std::int8_t>(bytes.data[17]));
}

TEST_F(ScopeSim, PeakAndEnvelopeBlocksHoldLowHighPairs) {
    // 10 ms per division over 10 divisions is 100 ms across 1000 points, 100 us per point.
    S().Send(":tim 0.01");  // 100 us per screen point: a pair spans a tenth of a period
    const auto normal = S().QueryBlock(":WAVeform:TRACe? C1");
    for (const char *mode : {":acq peak", ":acq env"}) {
        S().Send(mode);
        EXPECT_EQ(S().Query(":waveform:trace:point? C1"), "1000");
        const auto pairs = S().QueryBlock(":WAVeform:TRACe? C1");
        ASSERT_TRUE(pairs.ok && normal.ok);
        ASSERT_EQ(pairs.data.size(), 2 * normal.data.size()) << mode;
        std::size_t wide = 0;
        for (std::size_t k = 0; k < normal.data.size(); ++k) {
            const auto lo = static_cast<std::int8_t>(pairs.data[2 * k]);
            const auto hi = static_cast<std::int8_t>(pairs.data[2 * k + 1]);
            const auto sample = static_cast<std::int8_t>(normal.data[k]);
            // Each pair must bracket the normal sample at the same point, low first, then high.
            ASSERT_LE(lo, sample) << k;
            ASSERT_GE(hi, sample) << k;
            // A pair more than one code wide shows the span it covers; the sine moves enough in
            // 100 us for this to hold at most points.
            wide += hi - lo > 1 ? 1 : 0;
        }
        EXPECT_GT(wide, normal.data.size() / 2) << mode;
    }
}

std::uint32_t Le32(const std::vector<unsigned char> &b, std::size_t at) {
    // The top byte is widened to 32 bits before the 24-bit shift, so a byte of 128 or more cannot
    // overflow a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Pixels of the first channel's colour in a 24-bit BMP.
std::size_t YellowPixels(const std::vector<unsigned char> &bmp) {
    std::size_t n = 0;
    // The pixel data starts at the offset stored at byte 10, and each pixel is three bytes; the
    // bound stops before an incomplete last triple.
    for (std::size_t at = Le32(bmp, 10); at + 2 < bmp.size(); at += 3) {
        n += bmp[at] == 0 && bmp[at + 1] == 230 && bmp[at + 2] == 255 ? 1 : 0;
    }
    return n;
}

TEST_F(ScopeSim, ImageIsABmpOfTheScreen) {
    const auto image = S().QueryBlock(":WAVeform:IMAGe? bmp");
    ASSERT_TRUE(image.ok);
    ASSERT_GE(image.data.size(), 54u);
    EXPECT_EQ(image.data[0], 'B');
    EXPECT_EQ(image.data[1], 'M');
    // Bytes 2, 18, 22 and 28 hold the BMP file size, width, height and bits per pixel.
    EXPECT_EQ(Le32(image.data, 2), image.data.size());
    EXPECT_EQ(Le32(image.data, 18), 800u);
    EXPECT_EQ(Le32(image.data, 22), 480u);
    EXPECT_EQ(image.data[28], 24);
    // An 800-pixel row is 2400 bytes, already a multiple of four, so rows carry no padding and the
    // size is exactly the 54-byte header plus the pixels.
    EXPECT_EQ(image.data.size(), 54u + 800u * 480u * 3u);
    EXPECT_GT(YellowPixels(image.data), 1000u);  // channel 1's trace
    S().Send(":chan1 off");
    const auto without = S().QueryBlock(":WAVeform:IMAGe? BMP");
    ASSERT_TRUE(without.ok);
    EXPECT_EQ(YellowPixels(without.data), 0u);
}

TEST_F(ScopeSim, SettingsOutliveAClient) {
    S().Send(":chan2:scal 0.2");
    // Closing the session ends the client; the second session sees the new scale because the
    // settings are held by the simulator process.
    session_.reset();
    Session again(sim_->Resource());
    EXPECT_EQ(again.Query(":chan2:scal?"), "2.000000E-01");
}

TEST(ScopeSimFaults, BadHeaderOption) {
    // A process of its own, since the fault option changes every block it sends.
    SimProcess sim({"--bad-header"});
    ASSERT_TRUE(sim.Started());
    Session s(sim.Resource());
    s.BinaryMode();
    s.Send(":WAVeform:TRACe? C1");
    // The digit count after '#' is replaced by 'X', while the length digits keep their usual form.
    EXPECT_EQ(s.ReadUpTo(11).bytes, "#X000001000");
}

TEST(ScopeSimFaults, NoTerminatorOption) {
    SimProcess sim({"--no-terminator"});
    ASSERT_TRUE(sim.Started());
    Session s(sim.Resource());
    s.BinaryMode();
    // A short timeout, since the read after the data is expected to time out.
    s.Timeout(300);
    s.Send(":WAVeform:TRACe? C1");
    EXPECT_EQ(s.ReadUpTo(11).bytes, "#9000001000");
    // All 1000 data bytes arrive and fill the count; no line feed follows them, so the one-byte
    // read after gets nothing.
    EXPECT_EQ(s.ReadUpTo(1000).status, VI_SUCCESS_MAX_CNT);
    const auto after = s.ReadUpTo(1);
    EXPECT_EQ(after.status, VI_ERROR_TMO);
    EXPECT_EQ(after.bytes.size(), 0u);
}

// One block reply, every byte of it whatever pauses it holds (END suppressed, so that no pause
// ends the read), and whether anything follows it.
struct WholeReply {
    ViStatus status = VI_ERROR_TMO;
    std::string bytes;
    bool more = false;
};

// Each call opens its own session on the given process. With the terminator off and END still
// suppressed from text mode, neither a '\n' in the data nor a pause ends the read, which only the
// count or the 5 s timeout stop.
WholeReply WholeBlock(const SimProcess &sim, const char *format, std::size_t count) {
    Session s(sim.Resource());
    s.Send(std::string(":WAVeform:FORMat ") + format);
    Visa().setAttribute(s.Vi(), VI_ATTR_TERMCHAR_EN, 0);
    s.Timeout(5000);
    s.Send(":WAVeform:TRACe? C1");
    const auto r = s.ReadUpTo(static_cast<ViUInt32>(count));
    s.Timeout(150);
    // The 150 ms one-byte read afterwards finds any byte the simulator sent beyond the count.
    return {r.status, r.bytes, !s.ReadUpTo(1).bytes.empty()};
}

// Each fault gives exactly its bytes on the wire: the pauses and the split header none of their
// own, the lengths their announced text. Pauses that cut values in two (WORD, ASCii) lose nothing.
TEST(ScopeSimFaults, BlockBytesOnTheWire) {
    struct Case {
        std::vector<std::string> options;
        const char *format;
        std::string header;
        std::size_t dataSent;
        bool terminator;
    };
    // header is the exact text expected before the data, dataSent how many data bytes follow it,
    // and terminator whether a line feed closes the reply; a lied length of 24 gives the header
    // 1024 over 1000 bytes, and the stall sends 300 bytes and no line feed.
    const Case cases[] = {
        {{"--pause-every", "100", "--pause-ms", "5"}, "BYTE", "#9000001000", 1000, true},
        {{"--pause-every", "333", "--pause-ms", "5"}, "WORD", "#9000002000", 2000, true},
        {{"--pause-every", "333", "--pause-ms", "5"}, "ASCii", "#9000004999", 4999, true},
        {{"--pause-every", "1000", "--pause-ms", "5"}, "BYTE", "#9000001000", 1000, true},  // no pause: none follow
        {{"--split-digits", "--pause-ms", "5"}, "BYTE", "#9000001000", 1000, true},
        {{"--signed-length"}, "BYTE", "#9-00001000", 1000, true},
        {{"--lie-length", "24"}, "BYTE", "#9000001024", 1000, true},
        {{"--signed-length", "--lie-length", "5", "--split-digits", "--pause-every", "500", "--pause-ms", "5"},
         "BYTE",
         "#9-00001005",
         1000,
         true},
        {{"--stall-after", "300", "--pause-every", "100", "--pause-ms", "5"}, "BYTE", "#9000001000", 300, false},
    };
    SimProcess plain;
    ASSERT_TRUE(plain.Started());
    std::map<std::string, WholeReply> references;  // by format
    for (const char *format : {"BYTE", "WORD", "ASCii"}) {
        // Data sizes per format: 1000 bytes, 2000 for two-byte words, 4999 for the ASCII text.
        const std::size_t size = std::string(format) == "BYTE" ? 1000 : std::string(format) == "WORD" ? 2000 : 4999;
        // The reference reads the 11-byte header, the data and the line feed from the plain
        // process, in exactly that count.
        references[format] = WholeBlock(plain, format, 11 + size + 1);
        ASSERT_EQ(references[format].status, VI_SUCCESS_MAX_CNT) << format;
    }
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &o : c.options) {
            what += o + " ";
        }
        what += c.format;
        // The data a faulty process should send is the first dataSent bytes of the plain
        // reference, after its 11-byte header.
        const std::string data = references[c.format].bytes.substr(11, c.dataSent);
        const std::string expected = c.header + data + (c.terminator ? "\n" : "");
        SimProcess faulty(c.options);
        ASSERT_TRUE(faulty.Started()) << what;
        // Reading exactly the expected size makes any missing byte a timeout and any extra byte
        // show up as more.
        const WholeReply got = WholeBlock(faulty, c.format, expected.size());
        EXPECT_EQ(got.status, VI_SUCCESS_MAX_CNT) << what;
        EXPECT_EQ(got.bytes, expected) << what;
        EXPECT_FALSE(got.more) << what;
    }
}

// Reads in which END counts: each pause ends one, as a pause past the quiet interval does.
TEST(ScopeSimFaults, ReadsEndAtEachPause) {
    SimProcess sim({"--pause-every", "400", "--pause-ms", "200"});
    ASSERT_TRUE(sim.Started());
    Session s(sim.Resource());
    // Binary mode lets END end a read, so each pause becomes the end of one read.
    s.BinaryMode();
    s.Send(":WAVeform:TRACe? C1");
    // The 400-byte pauses count data bytes only: the first read holds the 11-byte header with 400
    // data bytes, the last the final 200 data bytes and the line feed.
    for (const std::size_t size : {11u + 400u, 400u, 200u + 1u}) {  // header and data; data; data and line feed
        const auto r = s.ReadUpTo(5000);
        EXPECT_EQ(r.status, VI_SUCCESS);
        EXPECT_EQ(r.bytes.size(), size);
    }
}

TEST(ScopeSimFaults, SplitDigitsEndAReadForTheDigitsEarly) {
    SimProcess sim({"--split-digits", "--pause-ms", "100"});
    ASSERT_TRUE(sim.Started());
    Session s(sim.Resource());
    s.BinaryMode();
    s.Send(":WAVeform:TRACe? C1");
    // "#9" arrives before the split digits begin.
    EXPECT_EQ(s.ReadUpTo(2).bytes, "#9");
    std::string digits;
    std::vector<ViStatus> statuses;
    while (digits.size() < 9) {
        const auto r = s.ReadUpTo(static_cast<ViUInt32>(9 - digits.size()));
        // An empty read means the digits stopped coming, which ends the loop instead of spinning.
        if (r.bytes.empty()) {
            break;
        }
        digits += r.bytes;
        statuses.push_back(r.status);
    }
    EXPECT_EQ(digits, "000001000");
    // One digit a read, each ended by the pause after it; the last one ends its read by the count.
    std::vector<ViStatus> expected(8, VI_SUCCESS);
    expected.push_back(VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(statuses, expected);
}

// While a block pauses, the simulator still takes commands and device clears, and stops on request.
TEST(ScopeSimFaults, APauseLeavesTheInstrumentResponsive) {
    // A 60 s pause lasts well beyond the checks below, so they all run while the block is held.
    SimProcess sim({"--pause-every", "100", "--pause-ms", "60000"});
    ASSERT_TRUE(sim.Started());
    Session s(sim.Resource());
    s.BinaryMode();
    s.Send(":WAVeform:TRACe? C1");
    const auto head = s.ReadUpTo(5000);
    EXPECT_EQ(head.status, VI_SUCCESS);
    // The header's 11 bytes and the first 100 data bytes arrive before the pause ends the read.
    EXPECT_EQ(head.bytes.size(), 111u);
    s.TextMode();
    s.Send(":chan2:scal 0.2");                    // inside the minute's pause
    EXPECT_EQ(Visa().clear(s.Vi()), VI_SUCCESS);  // within the 2 s session timeout
    EXPECT_EQ(s.Query(":chan2:scal?"), "2.000000E-01");
    EXPECT_EQ(sim.Stop(), 0);  // a clean stop, not the kill after the stop bound
}

}  // namespace
