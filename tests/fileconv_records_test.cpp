// Hand-made binary waveform files: how the record scan, the key search and the value copy read
// records that the writer would not make, in both readers.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "fileconv/record_reader.hpp"
#include "support/wave_fixture.hpp"

namespace varnelo::testing {
namespace {

const std::vector<float> kSamples = {0.5f, -1.25f, 3.0f, 1e-6f, -0.0f, 123456.7f, 2.5f, -8.0f};

Records Base(const std::string &acq = "Normal", int points = 4) {
    Records r = SampleRecords(SampleHead(acq), points);
    r[8] = "X_ORG,-1e-06\n";
    r[9] = "X_INC,2e-09\n";
    return r;
}

// Every record ended by CR LF instead of LF.
void Crlf(Records &r) {
    for (std::string &s : r) {
        if (!s.empty() && s.back() == '\n') s.replace(s.size() - 1, 1, "\r\n");
    }
}

struct ConversionCase {
    const char *name;
    std::function<void(Records &)> edit;
    // What the conversion makes of it.
    std::string lines;  // empty: the records up to their line ends
    bool paired;
    double origin;
    double increment;
    std::size_t rows;
};

std::vector<ConversionCase> ConversionCases() {
    return {
        {"plain", [](Records &) {}, "", false, -1e-6, 2e-9, 4},
        {"peak", [](Records &r) { r[3] = "Acquire Mode,Peak\n"; }, "", true, -1e-6, 2e-9, 4},
        {"envelope", [](Records &r) { r[3] = "Acquire Mode,Enve\n"; }, "", true, -1e-6, 2e-9, 4},
        // Records ended by CR LF read like LF records: each copied line ends in LF alone.
        {"crlf", Crlf, RecordLines(Base()), false, -1e-6, 2e-9, 4},
        {"crlf_peak",
         [](Records &r) {
             r[3] = "Acquire Mode,Peak\n";
             Crlf(r);
         },
         RecordLines(Base("Peak")), true, -1e-6, 2e-9, 4},
        // Only "Peak" and "Enve" exactly, followed by the line end, pair samples.
        {"upper_case", [](Records &r) { r[3] = "Acquire Mode,PEAK\n"; }, "", false, -1e-6, 2e-9, 4},
        {"trailing_blank", [](Records &r) { r[3] = "Acquire Mode,Peak \n"; }, "", false, -1e-6, 2e-9, 4},
        {"no_x_org", [](Records &r) { r[8] = "Y_OFFSET,7\n"; }, "", false, 0.0, 2e-9, 4},
        {"no_x_inc", [](Records &r) { r[9] = "Z,1\n"; }, "", false, -1e-6, 0.0, 4},
        {"no_point_count", [](Records &r) { r[4] = "Points,4\n"; }, "", false, -1e-6, 2e-9, 0},
        {"zero_points", [](Records &r) { r[4] = "NumPoints,0\n"; }, "", false, -1e-6, 2e-9, 0},
        {"negative_points", [](Records &r) { r[4] = "NumPoints,-3\n"; }, "", false, -1e-6, 2e-9, 0},
        // The key anywhere in a line; its value still read after "<key>,", from the line's
        // start, and the later record wins: "fset,..." gives 0 points.
        {"key_in_other_value", [](Records &r) { r[11] = "Vertical Offset,NumPoints\n"; }, "", false, -1e-6, 2e-9, 0},
        {"key_in_later_record", [](Records &r) { r[12] = "X_INC,4e-09 X_ORG\n"; }, "", false, 4e-9, 4e-9, 4},
        // A value cut to 20 characters: 0.000000000000000000 of 0.0000000000000000001.
        {"long_value", [](Records &r) { r[9] = "X_INC,0.00000000000000000012345\n"; }, "", false, -1e-6, 0.0, 4},
        {"long_count", [](Records &r) { r[4] = "NumPoints," + std::string(20, '0') + "3\n"; }, "", false, -1e-6, 2e-9,
         0},
        {"point_count_over_samples", [](Records &r) { r[4] = "NumPoints,2147483647\n"; }, "", false, -1e-6, 2e-9,
         kSamples.size()},
        {"pairs_over_samples",
         [](Records &r) {
             r[3] = "Acquire Mode,Peak\n";
             r[4] = "NumPoints,9\n";
         },
         "", true, -1e-6, 2e-9, kSamples.size() / 2},
        // A record without line end runs on through the zero gap into the next record; the
        // text searched ends at the first zero, and the whole run is copied.
        {"record_runs_over_gap", [](Records &r) { r[3] = "Acquire Mode,Peak"; },
         [] {
             Records r = Base();
             r[3] = "Acquire Mode,Peak" + std::string(15, '\0') + "NumPoints,4\n";
             return RecordLines(r);
         }(),
         false, -1e-6, 2e-9, 4},
        // A line of 99 bytes without a line end is taken as those 99 bytes.
        {"line_of_99_bytes", [](Records &r) { r[15] = "ProbeType," + std::string(120, 'V'); },
         RecordLines([] {
             Records r = Base();
             r[15].clear();
             return r;
         }()) +
             "ProbeType," + std::string(89, 'V'),
         false, -1e-6, 2e-9, 4},
    };
}

class ConversionEdges : public WaveFileTest {};

TEST_F(ConversionEdges, HandMadeHeaders) {
    for (const ConversionCase &c : ConversionCases()) {
        SCOPED_TRACE(c.name);
        Records r = Base();
        c.edit(r);
        const std::string bin = Path(std::string(c.name) + ".bin");
        const std::string csv = Path(std::string(c.name) + ".csv");
        WriteFile(bin, BinaryHeader(r) + SampleBytes(kSamples));
        ASSERT_EQ(BinSwitchToCsvFun(bin.c_str(), csv.c_str()), 0);
        const std::string lines = c.lines.empty() ? RecordLines(r) : c.lines;
        EXPECT_EQ(ReadConverted(csv), ExpectedCsv(lines, c.paired, c.origin, c.increment, kSamples, c.rows));
    }
    EXPECT_TRUE(boxes().empty());
}

// Files that end early: within a record, within the data region, within a sample.
TEST_F(ConversionEdges, ShortSources) {
    const std::string full = BinaryHeader(Base("Normal", 8)) + SampleBytes(kSamples);
    const std::string fullPeak = BinaryHeader(Base("Peak", 4)) + SampleBytes(kSamples);
    struct Case {
        const char *name;
        std::string bytes;
        std::string lines;
        bool paired;
        std::size_t rows;
    } cases[] = {
        {"empty", "", "", false, 0},
        // Cut in the middle of record 4 ("NumPoints,8\n" at 160): that line has no end and no
        // record after it is reached.
        {"inside_header", full.substr(0, 165), RecordLines(Base("Normal", 8)).substr(0, 76) + "NumPo", false, 0},
        // An "Acquire Mode" record that ends the file without its line end: no pairing.
        {"acquire_mode_ends_file", fullPeak.substr(0, 128 + 17),
         RecordLines(Base("Peak", 4)).substr(0, 56) + "Acquire Mode,Peak", false, 0},
        {"header_only", full.substr(0, 1024), RecordLines(Base("Normal", 8)), false, 0},
        {"five_samples", full.substr(0, 1024 + 20), RecordLines(Base("Normal", 8)), false, 5},
        {"cut_sample", full.substr(0, 1024 + 22), RecordLines(Base("Normal", 8)), false, 5},
        {"cut_pair", fullPeak.substr(0, 1024 + 28), RecordLines(Base("Peak", 4)), true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bin = Path(std::string(c.name) + ".bin");
        const std::string csv = Path(std::string(c.name) + ".csv");
        WriteFile(bin, c.bytes);
        ASSERT_EQ(BinSwitchToCsvFun(bin.c_str(), csv.c_str()), 0);
        EXPECT_EQ(ReadConverted(csv), ExpectedCsv(c.lines, c.paired, -1e-6, 2e-9, kSamples, c.rows));
    }
}

// A capture the writer saved with fewer bytes than its block header announced.
TEST_F(ConversionEdges, TruncatedCaptureGivesTheSamplesItHolds) {
    for (const char *acq : {"Normal", "Peak"}) {
        SCOPED_TRACE(acq);
        const bool paired = std::string(acq) == "Peak";
        const std::string bin = Path(std::string(acq) + ".bin");
        const std::string csv = Path(std::string(acq) + ".csv");
        ASSERT_TRUE(WriteCapture(bin, SampleHead(acq), 1000, {Ramp(301)}));
        ASSERT_EQ(BinSwitchToCsvFun(bin.c_str(), csv.c_str()), 0);
        const std::vector<float> samples = StoredSamples(ReadFile(bin));
        ASSERT_EQ(samples.size(), 301u);
        const DataHead head = SampleHead(acq);
        EXPECT_EQ(ReadConverted(csv), ExpectedCsv(RecordLines(SampleRecords(head, paired ? 500 : 1000)), paired, -5e-06,
                                                  1e-09, samples, paired ? 150 : 301));
    }
}

// The header fields GetDataHead takes from the same kinds of records.
struct HeadCase {
    const char *name;
    std::function<void(Records &)> edit;
    std::function<void(DataHead &)> expect;  // applied to the fields a plain header gives
};

DataHead PlainHeadBack() {
    DataHead h = SentinelHead();
    SetValueCopy(h.AcqType, "Normal\n");
    SetValueCopy(h.TimeBase, "1.000us\n");
    SetValueCopy(h.VerScale, "1.00V\n");
    h.TimeOrg = -1e-6;
    h.TimeIncre = 2e-9;
    h.PointNumber = 4;
    return h;
}

TEST_F(ConversionEdges, HeaderFieldsFromHandMadeRecords) {
    const HeadCase cases[] = {
        {"plain", [](Records &) {}, [](DataHead &) {}},
        {"crlf", Crlf, [](DataHead &) {}},
        {"no_x_org", [](Records &r) { r[8] = "Y_OFFSET,7\n"; },
         [](DataHead &h) { std::memset(&h.TimeOrg, 0x5A, sizeof h.TimeOrg); }},
        {"no_point_count", [](Records &r) { r[4].clear(); },
         [](DataHead &h) { std::memset(&h.PointNumber, 0x5A, sizeof h.PointNumber); }},
        // Two keys in one line: the first in the chain decides, the other field stays.
        {"two_keys",
         [](Records &r) {
             r[6] = "Horizontal Scale,X_ORG\n";
             r[8] = "Y,1\n";
         },
         [](DataHead &h) {
             SetValueCopy(h.TimeBase, "X_ORG\n");
             std::memset(&h.TimeOrg, 0x5A, sizeof h.TimeOrg);
         }},
        // A key inside a later record's value: read after "<key>," from the line's start.
        {"key_in_other_value", [](Records &r) { r[11] = "Vertical Offset,NumPoints\n"; },
         [](DataHead &h) { h.PointNumber = 0; }},
        {"long_value", [](Records &r) { r[6] = "Horizontal Scale,ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"; },
         [](DataHead &h) { std::memcpy(h.TimeBase, "ABCDEFGHIJKLMNOPQRST", 20); }},
        {"value_of_19", [](Records &r) { r[6] = "Horizontal Scale,ABCDEFGHIJKLMNOPQRS\n"; },
         [](DataHead &h) { std::memcpy(h.TimeBase, "ABCDEFGHIJKLMNOPQRS\n", 20); }},
    };
    for (const HeadCase &c : cases) {
        SCOPED_TRACE(c.name);
        Records r = Base();
        c.edit(r);
        DataHead want = PlainHeadBack();
        c.expect(want);
        for (const char *ext : {".bin", ".wfm"}) {
            const std::string path = Path(std::string(c.name) + ext);
            WriteFile(path, BinaryHeader(r) + SampleBytes(kSamples));
            DataHead got = SentinelHead();
            ASSERT_EQ(GetDataHead(path.c_str(), &got), 0);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << ext;
        }
        // The same records as lines of a text file.
        std::string text;
        for (const std::string &s : r) text += s;
        for (const char *ext : {".csv", ".txt"}) {
            const std::string path = Path(std::string(c.name) + ext);
            WriteFile(path, text + "Time(s),Volt(V)\n0,1\n");
            DataHead got = SentinelHead();
            ASSERT_EQ(GetDataHead(path.c_str(), &got), 0);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << ext;
        }
    }
}

// Text files read 12 lines of at most 99 characters: long lines come in pieces, each one of
// the 12, so later records are not reached; a file of fewer lines gives what it holds.
TEST_F(ConversionEdges, TextHeaderLineBudget) {
    Records r = Base();
    std::string text;
    for (const std::string &s : r) text += s;
    const std::string longModel = "Model," + std::string(200, 'M') + "\n";  // three pieces
    struct Case {
        const char *name;
        std::string bytes;
        std::function<void(DataHead &)> expect;
    } cases[] = {
        {"long_first_line", longModel + text.substr(r[0].size()),
         [](DataHead &h) {  // lines 3..11 are records 1..9: no Vertical Scale
             std::memset(h.VerScale, 0x5A, 20);
         }},
        {"five_lines", text.substr(0, text.find("Source")),
         [](DataHead &h) {
             std::memset(h.TimeBase, 0x5A, 20);
             std::memset(h.VerScale, 0x5A, 20);
             std::memset(&h.TimeOrg, 0x5A, 2 * sizeof(double));
         }},
        {"no_final_line_end", text.substr(0, text.find("Vertical Offset") - 1),
         [](DataHead &h) { std::memcpy(h.VerScale, "1.00V\0", 6); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(std::string(c.name) + ".csv");
        WriteFile(path, c.bytes);
        DataHead want = PlainHeadBack();
        c.expect(want);
        DataHead got = SentinelHead();
        ASSERT_EQ(GetDataHead(path.c_str(), &got), 0);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    }
}

// The record scan itself: the line it leaves and the byte count it reports.
TEST(RecordScan, LineAndCount) {
    struct Case {
        const char *name;
        std::string bytes;    // from offs[3]
        std::size_t fileEnd;  // bytes of the file from offs[3]
        std::string line;
        std::size_t count;
    } cases[] = {
        {"lf", "Acquire Mode,Peak\nX", 100, "Acquire Mode,Peak\n", 18},
        {"crlf", "Acquire Mode,Peak\r\nX", 100, "Acquire Mode,Peak\n", 18},
        {"cr_alone", "ab\rcd\n", 100, "ab\n", 3},
        {"end_of_file", "Acquire", 7, "Acquire", 7},
        {"nothing_left", "", 0, "", 0},
        {"99_bytes", std::string(150, 'x'), 150, std::string(99, 'x'), 99},
        // A zero byte ends the text that is searched and normalized, not the count.
        {"zero_inside", std::string("ab\0c\r", 5), 100, std::string("ab"), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fileconv::HeaderImage image;
        const std::size_t at = static_cast<std::size_t>(common::offs[3]);
        std::copy(c.bytes.begin(), c.bytes.end(), image.bytes.begin() + static_cast<long>(at));
        image.size = at + c.fileEnd;
        fileconv::LineBuffer line;
        line.fill('#');
        EXPECT_EQ(fileconv::ScanRecord(image, 3, line), c.count);
        EXPECT_EQ(std::string(fileconv::LineText(line)), c.line);
        EXPECT_EQ(line[c.count], '\0') << "a zero follows the line";
        EXPECT_EQ(line[99], '\0');
    }
}

}  // namespace
}  // namespace varnelo::testing
