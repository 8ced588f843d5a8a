// Files the waveform writer makes, read back by both readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/wave_fixture.hpp"

namespace varnelo::testing {
namespace {

struct Capture {
    const char *name;
    std::string acq;
    std::size_t length;  // data bytes, all of them in the file
    int points;          // the recorded point count
    bool pairedRows;     // how the conversion reads the samples back
    std::size_t rows;    // and how many rows it makes of them
};

const Capture kCaptures[] = {
    {"normal", "Normal", 1000, 1000, false, 1000},
    {"peak", "Peak", 1000, 500, true, 500},
    {"envelope_odd", "Enve", 1001, 500, true, 500},
    {"no_data", "Average", 0, 0, false, 0},
    // As GetDataHead hands a peak capture back: a plain acquisition to the writer, while the
    // conversion finds "Peak\n" in the record and pairs the samples the file holds.
    {"peak_read_back", "Peak\n", 64, 64, true, 32},
};

class RoundTrip : public WaveFileTest, public ::testing::WithParamInterface<Capture> {};

TEST_P(RoundTrip, HeaderReadBackFromEveryLayout) {
    const Capture &c = GetParam();
    const DataHead head = SampleHead(c.acq);
    for (const char *ext : {"bin", "wfm", "csv", "txt"}) {
        SCOPED_TRACE(ext);
        const std::string path = Path(std::string("wave.") + ext);
        ASSERT_TRUE(WriteCapture(path, head, static_cast<std::int32_t>(c.length), {Ramp(c.length)}));

        DataHead got = SentinelHead();
        ASSERT_EQ(GetDataHead(path.c_str(), &got), 0);
        // Text fields: the value copy, its line feed included; bytes from 20 on untouched. The
        // binary scan stops at the first line end, so "Peak\n" comes back with one line feed.
        const std::string acqLine = c.acq.substr(0, c.acq.find('\n')) + "\n";
        EXPECT_EQ(std::string(got.AcqType, 20), acqLine + std::string(20 - acqLine.size(), '\0'));
        EXPECT_EQ(std::string(got.TimeBase), std::string("1.000us\n"));
        EXPECT_EQ(std::string(got.VerScale), std::string("1.00V\n"));
        EXPECT_EQ(std::string(got.AcqType + 20, 30), std::string(30, '\x5A'));
        // Numbers: the "%g" values of the records.
        EXPECT_EQ(got.TimeOrg, std::atof(PrintfG(head.TimeOrg).c_str()));
        EXPECT_EQ(got.TimeOrg, -5e-06);
        EXPECT_NE(got.TimeOrg, head.TimeOrg) << "the record holds six digits, not the value";
        EXPECT_EQ(got.TimeIncre, 1e-09);
        EXPECT_EQ(got.PointNumber, c.points);
        // Never written.
        const DataHead s = SentinelHead();
        EXPECT_EQ(std::memcmp(&got.SkewVal, &s.SkewVal, sizeof got.SkewVal), 0);
        EXPECT_EQ(std::memcmp(&got.Vorigin, &s.Vorigin, offsetof(DataHead, VerScale) - offsetof(DataHead, Vorigin)), 0);
        EXPECT_EQ(std::memcmp(got.OffsSet, s.OffsSet, offsetof(DataHead, PointNumber) - offsetof(DataHead, OffsSet)),
                  0);
        EXPECT_EQ(std::string(got.TimeBase + 20, 30), std::string(30, '\x5A'));
        EXPECT_EQ(std::string(got.VerScale + 20, 30), std::string(30, '\x5A'));
    }
}

TEST_P(RoundTrip, BinConvertsToRecordLinesTitleAndRows) {
    const Capture &c = GetParam();
    const DataHead head = SampleHead(c.acq);
    const std::string bin = Path("wave.bin");
    const std::string csv = Path("wave.csv");
    // Delivered in uneven reads, as a block transfer does.
    std::vector<unsigned char> data = Ramp(c.length);
    const std::size_t cut = c.length / 3;
    ASSERT_TRUE(WriteCapture(
        bin, head, static_cast<std::int32_t>(c.length),
        {{data.begin(), data.begin() + static_cast<long>(cut)}, {data.begin() + static_cast<long>(cut), data.end()}}));

    boxes().clear();
    ASSERT_EQ(BinSwitchToCsvFun(bin.c_str(), csv.c_str()), 0);
    EXPECT_TRUE(boxes().empty());

    const std::vector<float> samples = StoredSamples(ReadFile(bin));
    ASSERT_EQ(samples.size(), c.length);
    const std::string lines = RecordLines(SampleRecords(head, c.points));
    // Times from the records' six-digit values; a peak row advances by two increments.
    EXPECT_EQ(ReadConverted(csv), ExpectedCsv(lines, c.pairedRows, -5e-06, 1e-09, samples, c.rows));
}

INSTANTIATE_TEST_SUITE_P(Captures, RoundTrip, ::testing::ValuesIn(kCaptures),
                         [](const auto &tp) { return std::string(tp.param.name); });

// A head that GetDataHead filled, handed back to the writer: "Peak\n" is no peak acquisition to
// the writer (one value per byte, the full length as point count), while the conversion reads
// "Peak\n" back from the record and pairs: of the 8 pairs asked for, the 4 the file holds.
TEST_F(WaveFileTest, ReadBackHeadRecordsPlainAcquisition) {
    const std::string first = Path("first.bin");
    ASSERT_TRUE(WriteCapture(first, SampleHead("Peak"), 8, {Ramp(8)}));
    DataHead back = SampleHead("");
    ASSERT_EQ(GetDataHead(first.c_str(), &back), 0);
    ASSERT_EQ(std::string(back.AcqType), "Peak\n");

    const std::string csv = Path("second.csv");
    ASSERT_TRUE(WriteCapture(csv, back, 8, {Ramp(8)}));
    const std::string text = ReadFile(csv);
    EXPECT_NE(text.find("Acquire Mode,Peak\n\nNumPoints,8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTime(s),Volt(V)\n"), std::string::npos);

    const std::string second = Path("second.bin");
    const std::string out = Path("second_out.csv");
    ASSERT_TRUE(WriteCapture(second, back, 8, {Ramp(8)}));
    ASSERT_EQ(BinSwitchToCsvFun(second.c_str(), out.c_str()), 0);
    const std::string lines = RecordLines(SampleRecords(back, 8));
    EXPECT_NE(lines.find("Acquire Mode,Peak\nNumPoints,8\n"), std::string::npos) << lines;
    EXPECT_EQ(ReadConverted(out), ExpectedCsv(lines, true, -5e-06, 1e-09, StoredSamples(ReadFile(second)), 4));
}

}  // namespace
}  // namespace varnelo::testing
