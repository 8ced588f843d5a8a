/*
 * Tests the two capture exports, GetWaveformDataToFile and GetScreenWaveformDataToFile. Each sends
 * a query for channel 1's binary block, reads the block from a fake instrument and writes a file
 * whose form follows its extension. The tests check the traffic, the result status, the file from
 * offset 1024 on (where the samples follow a header region), and that text mode and the 10000 ms
 * timeout come back. Only the waveform capture queries the memory depth first and picks its read
 * timeout from that. The cases cover stalls, short blocks, paused reads, peak pairs split across
 * reads, files that cannot be created or written, and a zero handle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/blocks.hpp"
#include "support/files.hpp"
#include "support/machine_skip.hpp"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;
namespace fs = std::filesystem;

namespace {

using CaptureFn = int (*)(unsigned long, const char *, int, const char *, const DataHead *);

// Pairs an export with the query it must write, so one loop body can run both captures.
struct Capture {
    const char *name;
    CaptureFn fn;
    const char *query;
};

const Capture kWaveform{"waveform", GetWaveformDataToFile, ":WAVeform:DATA? C1\n"};
const Capture kScreen{"screen", GetScreenWaveformDataToFile, ":WAVeform:TRACe? C1\n"};

class CaptureTest : public SessionTest {
protected:
    // The acquisition-depth answer "1000\n" gives the waveform capture the default 10000 ms
    // timeout; TimeIncre and VoltIncre scale the .csv rows checked in CsvThroughTheExport.
    void SetUp() override {
        SessionTest::SetUp();
        dir = TestFolder();
        std::memset(&head, 0, sizeof head);
        std::strcpy(head.AcqType, "Norm");
        head.TimeIncre = 1e-3;
        head.VoltIncre = 0.5;
        fake.Answer(":acq:mdep?\n", "1000\n");
    }
    // Channel 1 matches the C1 in both queries and the "Source,CH1" line of the .csv.
    int Run(const Capture &c, const fs::path &file) { return c.fn(handle, file.string().c_str(), 1, "SIM", &head); }
    fs::path dir;
    DataHead head;
};

// The header reads are the first three reads of count under 1024 ('#', digit count, length
// digits). The 1024-byte reply read of the depth query fails that test and is skipped because
// headerReads is not yet 3. From then on, every read's delivered byte count is collected, not the
// count it asked for.
std::vector<std::size_t> DataReadSizes(const std::vector<Event> &events) {
    // Data reads come after the read of the length digits (the third read of count < 1024).
    std::vector<std::size_t> sizes;
    int headerReads = 0;
    for (const Event &e : events) {
        if (e.op != Op::Read) continue;
        if (headerReads < 3 && e.count < 1024) {
            ++headerReads;
            continue;
        }
        if (headerReads == 3) sizes.push_back(e.bytes.size());
    }
    return sizes;
}

}  // namespace

// The 10 samples and the line feed arrive in one 1024-byte read. Afterwards the waveform capture
// clears, restores text mode and then sets the timeout back; the file keeps the samples but not
// the line feed.
TEST_F(CaptureTest, WaveformTraffic) {
    fake.Answer(kWaveform.query, Block(Pattern(10), 9));
    EXPECT_EQ(Run(kWaveform, dir / "w.wfm"), VI_SUCCESS);
    EXPECT_EQ(Traffic(), (Lines{"clear",
                                "clear",
                                "write :acq:mdep?\\n",
                                "read 1024 -> TERM_CHAR '1000\\n'",
                                "attr TMO_VALUE 10000",
                                "clear",
                                "write :WAVeform:FORMat BYTE\\n",
                                "attr TERMCHAR_EN 0",
                                "attr SUPPRESS_END_EN 0",
                                "clear",
                                "clear",
                                "write :WAVeform:DATA? C1\\n",
                                "read 1 -> MAX_CNT '#'",
                                "read 1 -> MAX_CNT '9'",
                                "read 9 -> MAX_CNT '000000010'",
                                "read 1024 -> SUCCESS '" + Escape(Pattern(10)) + "\\n'",
                                "clear",
                                "attr TERMCHAR_EN 1",
                                "attr SUPPRESS_END_EN 1",
                                "attr TMO_VALUE 10000"}));
    EXPECT_EQ(ReadFile(dir / "w.wfm").substr(1024), Pattern(10));
}

// No depth query, no timeout attributes and no clear after the data: only the format, the binary
// mode, the query and the reads.
TEST_F(CaptureTest, ScreenTraffic) {
    fake.Answer(kScreen.query, Block(Pattern(10), 9));
    EXPECT_EQ(Run(kScreen, dir / "s.wfm"), VI_SUCCESS);
    EXPECT_EQ(Traffic(),
              (Lines{"clear", "write :WAVeform:FORMat BYTE\\n", "attr TERMCHAR_EN 0", "attr SUPPRESS_END_EN 0", "clear",
                     "clear", "write :WAVeform:TRACe? C1\\n", "read 1 -> MAX_CNT '#'", "read 1 -> MAX_CNT '9'",
                     "read 9 -> MAX_CNT '000000010'", "read 1024 -> SUCCESS '" + Escape(Pattern(10)) + "\\n'",
                     "attr TERMCHAR_EN 1", "attr SUPPRESS_END_EN 1"}));
}

// Trace: 160000 keeps 10000 and 160001 gives 80000; "1.6E+07" is read as 16000000 and still gives
// 80000, while 16000001 gives an infinite timeout. An answer that is not a number or is empty
// falls back to 10000.
TEST_F(CaptureTest, TimeoutFollowsTheMemoryDepth) {
    struct Case {
        const char *depth;
        ViUInt32 timeout;
    } cases[] = {
        {"160000\n", 10000},       {"160001\n", 80000}, {"1.6E+07\n", 80000}, {"16000001\n", VI_TMO_INFINITE},
        {"not a number\n", 10000}, {"\n", 10000},
    };
    for (const Case &c : cases) {
        fake.Answer(":acq:mdep?\n", c.depth);
        fake.Answer(kWaveform.query, Block("ab"));
        fake.ClearLog();
        EXPECT_EQ(Run(kWaveform, dir / "t.wfm"), VI_SUCCESS) << c.depth;
        // Index 4 follows the clear, clear, write and read of the depth query.
        EXPECT_EQ(Traffic()[4], "attr TMO_VALUE " + std::to_string(c.timeout)) << c.depth;
        // Event 12 is the read of '#', the first read made after the timeout has been chosen.
        const Event &header = fake.events[12];
        ASSERT_EQ(header.op, Op::Read);
        EXPECT_EQ(header.timeout, c.timeout) << "the block is read with the chosen timeout";
        EXPECT_EQ(fake.Attribute(static_cast<ViSession>(handle), VI_ATTR_TMO_VALUE), 10000u) << c.depth;
    }
}

// The two captures differ only when the data fills its last read exactly. With 1024 bytes, the
// waveform capture stops after that read and returns its VI_SUCCESS_MAX_CNT, whereas the screen
// capture reads one more byte, the line feed, and returns VI_SUCCESS. With 3000 bytes, both read
// 1024, 1024 and 952 + 1.
TEST_F(CaptureTest, DataReadsEndByEachExportsRule) {
    struct Case {
        std::size_t n;
        std::vector<std::size_t> waveformReads;
        ViStatus waveformStatus;
        std::vector<std::size_t> screenReads;
        ViStatus screenStatus;
    } cases[] = {
        {0, {1}, VI_SUCCESS, {1}, VI_SUCCESS},
        {1023, {1024}, VI_SUCCESS, {1024}, VI_SUCCESS},
        {1024, {1024}, VI_SUCCESS_MAX_CNT, {1024, 1}, VI_SUCCESS},
        {2047, {1024, 1024}, VI_SUCCESS, {1024, 1024}, VI_SUCCESS},
        {2048, {1024, 1024}, VI_SUCCESS_MAX_CNT, {1024, 1024, 1}, VI_SUCCESS},
        {3000, {1024, 1024, 953}, VI_SUCCESS, {1024, 1024, 953}, VI_SUCCESS},
    };
    for (const Case &c : cases) {
        for (const Capture *cap : {&kWaveform, &kScreen}) {
            bool waveform = cap == &kWaveform;
            fake.Answer(cap->query, Block(Pattern(c.n)));
            fake.ClearLog();
            fs::path file = dir / "d.wfm";
            EXPECT_EQ(Run(*cap, file), waveform ? c.waveformStatus : c.screenStatus) << cap->name << " " << c.n;
            EXPECT_EQ(DataReadSizes(fake.events), waveform ? c.waveformReads : c.screenReads)
                << cap->name << " " << c.n;
            std::string bytes = ReadFile(file);
            // An empty block leaves the file shorter than 1024 bytes, so it has no data region at
            // all.
            if (c.n == 0) {
                EXPECT_LT(bytes.size(), 1024u) << "no data region without data";
            } else {
                EXPECT_EQ(bytes.substr(1024), Pattern(c.n)) << cap->name << " " << c.n;
            }
        }
    }
}

// The header announces 3000 bytes, but only 500 arrive before the read times out. The status is
// VI_ERROR_TMO and the 500 samples are kept. A later *IDN? read that ends on its line feed, with
// the timeout back at 10000, shows the session was left in text mode.
TEST_F(CaptureTest, AStallKeepsTheSamplesThatArrived) {
    for (const Capture *cap : {&kWaveform, &kScreen}) {
        fake.Answer(cap->query, std::vector<Piece>{{"#43000" + Pattern(500), false}, {"", false, true}});
        fs::path file = dir / "stall.wfm";
        EXPECT_EQ(Run(*cap, file), VI_ERROR_TMO) << cap->name;
        EXPECT_EQ(ReadFile(file).substr(1024), Pattern(500)) << cap->name;
        fake.Answer("*IDN?\n", "id\n");
        char idn[8] = {};
        EXPECT_EQ(IDN(handle, idn), VI_SUCCESS_TERM_CHAR) << cap->name;
        EXPECT_EQ(fake.Attribute(static_cast<ViSession>(handle), VI_ATTR_TMO_VALUE), 10000u);
    }
}

// When the session goes back to text mode the file is already whole and closed, for a block that
// came whole and for one that stopped: the rows of a .csv fill several output blocks.
TEST_F(CaptureTest, TheFileIsWholeBeforeTextModeReturns) {
    // "#46000" announces 6000 bytes; in the stalled reply only the first 4000 arrive.
    const std::string data = Pattern(6000);
    const std::vector<Piece> whole{{Block(data)}};
    const std::vector<Piece> stalled{{"#46000" + data.substr(0, 4000), false}, {"", false, true}};
    for (const Capture *cap : {&kWaveform, &kScreen}) {
        for (const auto *reply : {&whole, &stalled}) {
            const fs::path file = dir / "order.csv";
            std::string atTextMode = "not seen";
            // The hook copies the file at the moment TERMCHAR_EN is set back to 1. It captures
            // locals by reference, so it is cleared before the iteration ends.
            fake.onAttribute = [&](ViAttr attr, ViAttrState value) {
                if (attr == VI_ATTR_TERMCHAR_EN && value == 1) atTextMode = ReadFile(file);
            };
            fake.Answer(cap->query, *reply);
            Run(*cap, file);
            fake.onAttribute = nullptr;
            const std::string after = ReadFile(file);
            // More than 40000 bytes of rows are written, so the comparison shows that no write is
            // still pending when text mode returns.
            EXPECT_GT(after.size(), 40000u) << cap->name;
            const std::string what = std::string(cap->name) + (reply == &whole ? " whole" : " stalled");
            EXPECT_EQ(atTextMode.size(), after.size()) << what;
            EXPECT_TRUE(atTextMode == after) << what;
        }
    }
}

TEST_F(CaptureTest, AMalformedHeaderLeavesAnExistingFileAlone) {
    // None of these replies is a valid header: not a block, a minus sign, letters, and a blank
    // among the digits. In each case the result is -1, the existing file is left alone, and text
    // mode is back.
    for (const char *reply : {"1.5\n", "#3-12\n", "#3abc\n", "#3 12\n"}) {
        for (const Capture *cap : {&kWaveform, &kScreen}) {
            fs::path file = dir / "keep.csv";
            { std::ofstream(file) << "precious"; }
            fake.Answer(cap->query, reply);
            fake.ClearLog();
            EXPECT_EQ(Run(*cap, file), -1) << cap->name << " " << reply;
            EXPECT_EQ(ReadFile(file), "precious");
            Lines t = Traffic();
            // The last traffic line must not be a clear.
            EXPECT_NE(t.end()[-1], "clear");
            EXPECT_EQ(fake.Attribute(static_cast<ViSession>(handle), VI_ATTR_TERMCHAR_EN), 1u);
        }
    }
}

// Over a network a read also ends where the line goes quiet: both captures read on through such
// short reads, and the file is that of an unpaused block.
TEST_F(CaptureTest, ShortReadsInTheMiddleAreNotTheEnd) {
    // The header is 11 bytes long. Three pauses trace as follows: cuts at 511, 1711 and 3010 give
    // reads of 500, 1024, 176 (1700 - 500 - 1024), 1024, 275 (2999 - 1700 - 1024), and 2 (the last
    // sample with the line feed).
    const std::string header = "#9000003000";
    const std::string reply = Block(Pattern(3000), 9);
    struct Case {
        const char *name;
        std::vector<std::size_t> cuts;
        std::vector<std::size_t> reads;
    } cases[] = {
        {"three pauses",
         {header.size() + 500, header.size() + 1700, header.size() + 2999},
         {500, 1024, 176, 1024, 275, 2}},
        {"pause before the terminator", {header.size() + 3000}, {1024, 1024, 952}},
    };
    for (const Case &c : cases) {
        for (const Capture *cap : {&kWaveform, &kScreen}) {
            fake.Answer(cap->query, Paused(reply, c.cuts));
            fake.ClearLog();
            fs::path file = dir / "paused.wfm";
            EXPECT_EQ(Run(*cap, file), VI_SUCCESS) << cap->name << " " << c.name;
            EXPECT_EQ(DataReadSizes(fake.events), c.reads) << cap->name << " " << c.name;
            EXPECT_EQ(ReadFile(file).substr(1024), Pattern(3000)) << cap->name << " " << c.name;
        }
    }
}

// A block that ends before its announced length is a failure: the read's own failure status, or
// -1 when the last read reported success for nothing. The file keeps what arrived, and the
// announced point count.
TEST_F(CaptureTest, AShortBlockIsAFailure) {
    // "#43000" announces 3000, but only 500 samples follow. After a stall the waveform capture
    // reads on once more and waits two 10000 ms timeouts, while the screen capture waits one. A
    // read that reports success with no bytes gives -1 and no wait.
    const std::string start = "#43000" + Pattern(500);
    struct Case {
        const char *name;
        std::vector<Piece> reply;
        int result;
        std::uint64_t waveformWait, screenWait;  // the waveform capture reads on after a timeout with data
    } cases[] = {
        {"stall", {{start, false}, {"", false, true}}, VI_ERROR_TMO, 20000, 10000},
        {"end, then nothing", {{start}}, VI_ERROR_TMO, 10000, 10000},
        {"success for nothing", {{start}, {"", false, true, VI_SUCCESS}}, -1, 0, 0},
    };
    for (const Case &c : cases) {
        for (const Capture *cap : {&kWaveform, &kScreen}) {
            fake.Answer(cap->query, c.reply);
            fs::path file = dir / "short.wfm";
            // nowMs is the fake's clock, so the difference is the time spent waiting on timeouts.
            const std::uint64_t before = fake.nowMs;
            EXPECT_EQ(Run(*cap, file), c.result) << cap->name << " " << c.name;
            EXPECT_EQ(fake.nowMs - before, cap == &kWaveform ? c.waveformWait : c.screenWait)
                << cap->name << " " << c.name;
            const std::string bytes = ReadFile(file);
            EXPECT_EQ(bytes.substr(1024), Pattern(500)) << cap->name << " " << c.name;
            // The header region at offset 160 records the announced count, not the 500 samples
            // that came.
            EXPECT_EQ(bytes.substr(160, 15), "NumPoints,3000\n") << cap->name << " " << c.name;
            fake.Answer("*IDN?\n", "id\n");
            char idn[8] = {};
            EXPECT_EQ(IDN(handle, idn), VI_SUCCESS_TERM_CHAR) << cap->name << " " << c.name;
            EXPECT_EQ(fake.Attribute(static_cast<ViSession>(handle), VI_ATTR_TMO_VALUE), 10000u);
        }
    }
}

// A block whose every byte arrived gives the status of the read that brought its last bytes: when
// that read ended by the timeout (no END, the line feed late or missing), VI_ERROR_TMO, after one
// timeout, with the file complete.
TEST_F(CaptureTest, ACompleteBlockWhoseLastReadTimedOut) {
    // "#3500" announces 500 and all 500 arrive, but the reply ends without END. Each capture waits
    // one 10000 ms timeout, returns VI_ERROR_TMO and still writes every sample, with NumPoints
    // 500.
    const std::string block = "#3500" + Pattern(500);
    struct Case {
        const char *name;
        std::vector<Piece> reply;
    } cases[] = {
        {"no line feed, no END", {{block, false}}},
        {"a line feed without END", {{block + "\n", false}}},
    };
    for (const Case &c : cases) {
        for (const Capture *cap : {&kWaveform, &kScreen}) {
            fake.Answer(cap->query, c.reply);
            fs::path file = dir / "complete.wfm";
            const std::uint64_t before = fake.nowMs;
            EXPECT_EQ(Run(*cap, file), VI_ERROR_TMO) << cap->name << " " << c.name;
            EXPECT_EQ(fake.nowMs - before, 10000u) << cap->name << " " << c.name;
            const std::string bytes = ReadFile(file);
            EXPECT_EQ(bytes.substr(1024), Pattern(500)) << cap->name << " " << c.name;
            EXPECT_EQ(bytes.substr(160, 14), "NumPoints,500\n") << cap->name << " " << c.name;
        }
    }
}

// Peak and envelope rows pair bytes across reads, so a pause between the two bytes of a pair
// changes nothing.
TEST_F(CaptureTest, PairsSplitBetweenReads) {
    // Six bytes give three peak pairs; the cut at 3 + 3 in the paused reply splits the second pair
    // across two reads.
    const std::string data("\x00\x02\x0A\xFE\x00\x04", 6);
    std::strcpy(head.AcqType, "Peak");
    for (const char *ext : {".csv", ".txt"}) {
        for (const Capture *cap : {&kWaveform, &kScreen}) {
            const fs::path whole = dir / (std::string("whole") + ext);
            const fs::path paused = dir / (std::string("paused") + ext);
            fake.Answer(cap->query, Block(data));
            ASSERT_EQ(Run(*cap, whole), VI_SUCCESS);
            fake.Answer(cap->query, Paused(Block(data), {3 + 3}));
            EXPECT_EQ(Run(*cap, paused), VI_SUCCESS) << cap->name << ext;
            const std::string text = ReadFile(paused);
            EXPECT_EQ(text, ReadFile(whole)) << cap->name << ext;
            // Sixteen lines plus one more come before the three rows.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16 + 1 + 3) << cap->name << ext << ": three rows";
        }
    }
}

// The folder does not exist. The tails show that the header is read before the file is opened, and
// that each capture still restores its usual modes: the waveform capture with its clear and
// timeout, the screen capture with text mode only.
TEST_F(CaptureTest, AFileThatCannotBeCreatedIsReported) {
    struct Case {
        const Capture *cap;
        Lines tail;
    } cases[] = {
        {&kWaveform,
         {"read 9 -> MAX_CNT '000003000'", "clear", "attr TERMCHAR_EN 1", "attr SUPPRESS_END_EN 1",
          "attr TMO_VALUE 10000"}},
        {&kScreen, {"read 9 -> MAX_CNT '000003000'", "attr TERMCHAR_EN 1", "attr SUPPRESS_END_EN 1"}},
    };
    for (const Case &c : cases) {
        fake.Answer(c.cap->query, Block(Pattern(3000), 9));
        fake.ClearLog();
        EXPECT_EQ(Run(*c.cap, dir / "missing" / "w.bin"), -1) << c.cap->name;
        Lines t = Traffic();
        // The cast gives the signed offset for iterator arithmetic on the size_t count.
        EXPECT_EQ(Lines(t.end() - static_cast<long>(c.tail.size()), t.end()), c.tail) << c.cap->name;
    }
}

// Opening /dev/full succeeds, but writes to it fail for lack of space; the result is -1 and text
// mode is back.
TEST_F(CaptureTest, AFailedWriteIsReported) {
    if (!HaveFullDevice()) VARNELO_SKIP_OR_FAIL_IN_CI("no /dev/full");
    for (const Capture *cap : {&kWaveform, &kScreen}) {
        fake.Answer(cap->query, Block(Pattern(3000)));
        EXPECT_EQ(Run(*cap, kFullDevice), -1) << cap->name;
        EXPECT_EQ(fake.Attribute(static_cast<ViSession>(handle), VI_ATTR_TERMCHAR_EN), 1u);
    }
}

TEST_F(CaptureTest, CsvThroughTheExport) {
    // Trace with VoltIncre 0.5 and TimeIncre 1e-3: 0x00 gives 0 V, 0x02 gives 1 V, 0xFE read as
    // signed -2 gives -1 V, and 0x0A (10) gives 5 V, at 0, 0.001, 0.002 and 0.003 s.
    fake.Answer(kWaveform.query, Block(std::string("\x00\x02\xFE\x0A", 4)));
    fs::path file = dir / "w.csv";
    EXPECT_EQ(Run(kWaveform, file), VI_SUCCESS);
    std::string text = ReadFile(file);
    EXPECT_NE(text.find("NumPoints,4\n"), std::string::npos);
    EXPECT_NE(text.find("Source,CH1\n"), std::string::npos);
    std::string rows = "Time(s),Volt(V)\n0,0\n0.001,1\n0.002,-1\n0.003,5\n";
    EXPECT_EQ(text.substr(text.size() - rows.size()), rows);
}

// A FakeVisa made here, without the fixture, records any traffic. A zero handle gives -1 and the
// closed message, sends nothing, and creates no file.
TEST(CaptureRefusal, ZeroHandleSendsNothing) {
    FakeVisa fake;
    ResetMessage();
    const DataHead head{};
    const fs::path file = TestFolder() / "refused.bin";
    EXPECT_EQ(GetWaveformDataToFile(0, file.string().c_str(), 1, "m", &head), -1);
    EXPECT_EQ(GetScreenWaveformDataToFile(0, file.string().c_str(), 1, "m", &head), -1);
    EXPECT_EQ(Message(), kClosedMessage);
    EXPECT_TRUE(fake.events.empty());
    EXPECT_FALSE(fs::exists(file));
}
