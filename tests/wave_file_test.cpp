#include "waveform/wave_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/data_head.hpp"
#include "support/files.hpp"
#include "support/machine_skip.hpp"
#include "support/wave_fixture.hpp"

namespace common = varnelo::common;
namespace waveform = varnelo::waveform;
namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace varnelo::testing;

namespace {

using Bytes = std::vector<unsigned char>;
using Chunks = std::vector<Bytes>;

// Every text field filled to the end of its array, without a zero.
DataHead FullTextFields() {
    DataHead h = SampleHead();
    SetField(h.AcqType, std::string(50, 'A'));
    SetField(h.TimeBase, std::string(50, 'T'));
    SetField(h.VerScale, std::string(50, 'S'));
    SetField(h.OffsSet, std::string(50, 'O'));
    SetField(h.SheetDate, std::string(128, 'D'));
    SetField(h.SheetTime, std::string(128, 'H'));
    return h;
}

// The records that the writer makes from SampleHead(acq) on channel 2, written out by hand: the
// writer is held to these lines, not to a second formatting of the same values.
Records ExpectedRecords(int points, const std::string &acq = "Normal") {
    return {"Model,MDL1000\n",
            "SoftwaveVersion,1.0.0\n",
            "2024-05-01,12:00:00\n",
            "Acquire Mode," + acq + "\n",
            "NumPoints," + std::to_string(points) + "\n",
            "Source,CH2\n",
            "Horizontal Scale,1.000us\n",
            "Horizontal Delay,-2.5e-08\n",
            "X_ORG,-5e-06\n",
            "X_INC,1e-09\n",
            "Vertical Scale,1.00V\n",
            "Vertical Offset,0.25V\n",
            "Y_ORG,1\n",
            "Y_INC,0.5\n",
            "ProbeRatio,10\n",
            "ProbeType,Volt\n"};
}

std::string Joined(const Records &records) {
    std::string s;
    for (const auto &r : records) s += r;
    return s;
}

std::string UpToData(std::string header) {
    header.resize(1024, '\0');
    return header;
}

std::string Raw(const Chunks &chunks) {
    std::string s;
    for (const auto &c : chunks) s.append(c.begin(), c.end());
    return s;
}

// The bytes from `offset` up to and including the first line feed, as a reader scans a record.
std::string LineAt(const std::string &file, std::size_t offset) {
    const std::size_t lf = file.find('\n', offset);
    return file.substr(offset, lf == std::string::npos ? std::string::npos : lf - offset + 1);
}

int TotalLength(const Chunks &chunks) {
    std::size_t n = 0;
    for (const auto &c : chunks) n += c.size();
    return static_cast<int>(n);
}

std::string WriteAndRead(const fs::path &path, const DataHead &head, const Chunks &chunks,
                         const char *model = "MDL1000", int length = -1) {
    EXPECT_TRUE(WriteCapture(path, head, length < 0 ? TotalLength(chunks) : length, chunks, model, 2));
    return ReadFile(path);
}

// Raw 0, 2, 10 (a line feed byte) and -2: volts 1.25, 2.25, 6.25, 0.25. Two reads, so the
// time column must go on counting across them.
const Chunks kSamples = {{0x00, 0x02}, {0x0A, 0xFE}};

}  // namespace

TEST(WaveLayout, ExtensionRule) {
    struct Case {
        const char *name;
        const char *extension;
        common::FileKind kind;
    };
    const Case cases[] = {
        {"wave.bin", "bin", common::FileKind::Bin},     {"wave.BIN", "BIN", common::FileKind::Other},
        {"wave.wfm", "wfm", common::FileKind::Wfm},     {"wave.old.csv", "csv", common::FileKind::Csv},
        {"dir/wave.txt", "txt", common::FileKind::Txt}, {"wave", "", common::FileKind::Other},
        {"wave.", "", common::FileKind::Other},         {"run.d/wave", "d/wave", common::FileKind::Other},
        {"wave.bin.", "", common::FileKind::Other},     {"wave.csv2", "csv2", common::FileKind::Other},
        {"wave. bin", " bin", common::FileKind::Other}, {"", "", common::FileKind::Other},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(common::Extension(c.name), c.extension) << c.name;
        EXPECT_EQ(common::KindOf(c.name), c.kind) << c.name;
    }
    EXPECT_EQ(common::KindOf(nullptr), common::FileKind::Other);
}

TEST(WaveLayout, PairedAcquisitionIsExactAndBounded) {
    const std::pair<std::string, bool> cases[] = {
        {"Peak", true},
        {"Enve", true},
        {"peak", false},
        {"PEAK", false},
        {"Peak\n", false},
        {"Peak ", false},
        {" Peak", false},
        {"Pea", false},
        {"Normal", false},
        {"", false},
        {std::string(50, 'P'), false},  // unterminated: read no further than the field
    };
    for (const auto &[acq, paired] : cases) {
        DataHead h{};
        SetField(h.AcqType, acq);
        SetField(h.TimeBase, "Peak");
        EXPECT_EQ(common::IsPairedAcquisition(h), paired) << '"' << acq << '"';
    }
}

// Every layout, in normal and in peak acquisition, byte for byte.
TEST(WaveFile, LayoutsByteExact) {
    const fs::path dir = TestFolder();
    const std::string normalBin = BinaryHeader(ExpectedRecords(4)) + SampleBytes({1.25f, 2.25f, 6.25f, 0.25f});
    const std::string peakBin = BinaryHeader(ExpectedRecords(2, "Peak")) + SampleBytes({1.25f, 2.25f, 6.25f, 0.25f});
    struct Case {
        const char *name;
        const char *acq;
        std::string expected;
    };
    const Case cases[] = {
        {"n.bin", "Normal", normalBin},
        {"n.wfm", "Normal", BinaryHeader(ExpectedRecords(4)) + Raw(kSamples)},
        {"n.csv", "Normal",
         Joined(ExpectedRecords(4)) + "Time(s),Volt(V)\n" +
             "-5e-06,1.25\n-4.999e-06,2.25\n-4.998e-06,6.25\n-4.997e-06,0.25\n"},
        {"n.txt", "Normal", Joined(ExpectedRecords(4)) + "Volt(V)\n1.25\n2.25\n6.25\n0.25\n"},
        {"n.dat", "Normal", UpToData(Joined(ExpectedRecords(4))) + Raw(kSamples)},
        // Peak: the binary layouts keep one value per byte, low and high alternating.
        {"p.bin", "Peak", peakBin},
        {"p.wfm", "Peak", BinaryHeader(ExpectedRecords(2, "Peak")) + Raw(kSamples)},
        {"p.csv", "Peak",
         Joined(ExpectedRecords(2, "Peak")) + "Time(s),Volt_L(V),Volt_H(V)\n" +
             "-5e-06,1.25,2.25\n-4.999e-06,6.25,0.25\n"},
        {"p.txt", "Peak", Joined(ExpectedRecords(2, "Peak")) + "Volt_L(V),Volt_H(V)\n1.25,2.25\n6.25,0.25\n"},
        {"e.txt", "Enve", Joined(ExpectedRecords(2, "Enve")) + "Volt_L(V),Volt_H(V)\n1.25,2.25\n6.25,0.25\n"},
        {"p.dat", "Peak", UpToData(Joined(ExpectedRecords(2, "Peak"))) + Raw(kSamples)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WriteAndRead(dir / c.name, SampleHead(c.acq), kSamples), c.expected) << c.name;
    }
}

TEST(WaveFile, ExtensionChoosesTheLayoutAndTheNameIsKept) {
    const fs::path dir = TestFolder();
    fs::create_directories(dir / "run.d");
    const Chunks one = {{0x02}};
    const std::string records = Joined(ExpectedRecords(1));
    const std::string asBin = BinaryHeader(ExpectedRecords(1)) + SampleBytes({2.25f});
    const std::string asOther = UpToData(records) + "\x02";
    const std::string asCsv = records + "Time(s),Volt(V)\n-5e-06,2.25\n";
    const std::pair<const char *, const std::string *> cases[] = {
        {"wave.bin", &asBin}, {"wave.BIN", &asOther}, {"wave.old.csv", &asCsv},
        {"wave", &asOther},   {"wave.", &asOther},    {"run.d/wave", &asOther},
    };
    for (const auto &[name, expected] : cases) {
        EXPECT_EQ(WriteAndRead(dir / name, SampleHead(), one), *expected) << name;
    }
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
#ifdef _WIN32
    // Windows file names ignore letter case and drop a trailing dot: "wave.BIN" is the file
    // "wave.bin" and "wave." is "wave".
    EXPECT_EQ(names, (std::vector<std::string>{"run.d", "wave", "wave.bin", "wave.old.csv"}));
#else
    EXPECT_EQ(names, (std::vector<std::string>{"run.d", "wave", "wave.", "wave.BIN", "wave.bin", "wave.old.csv"}));
#endif
}

TEST(WaveFile, RawSamplesAreSignedAndTheOffsetTextIsParsedLikeAtof) {
    const fs::path dir = TestFolder();
    const Chunks extremes = {{0x80, 0x7F, 0xFF, 0xFE}};  // -128, 127, -1, -2
    EXPECT_EQ(WriteAndRead(dir / "v.bin", SampleHead(), extremes),
              BinaryHeader(ExpectedRecords(4)) + SampleBytes({-62.75f, 64.75f, 0.75f, 0.25f}));
    const std::string txt = WriteAndRead(dir / "v.txt", SampleHead(), extremes);
    EXPECT_EQ(txt.substr(txt.find("Volt(V)\n")), "Volt(V)\n-62.75\n64.75\n0.75\n0.25\n");

    DataHead letter = SampleHead();
    SetField(letter.OffsSet, "V0.25");  // no leading number: adds nothing
    const std::string noOffset = WriteAndRead(dir / "o.txt", letter, {{0xFE}});
    EXPECT_EQ(noOffset.substr(noOffset.find("Volt(V)\n")), "Volt(V)\n0\n");
}

TEST(WaveFile, PointCountComesFromTheBlockLength) {
    const fs::path dir = TestFolder();
    struct Case {
        const char *acq;
        int length;
        const char *record;
    };
    const Case cases[] = {
        {"Enve", 1001, "NumPoints,500\n"},    {"Peak", 1000, "NumPoints,500\n"},    {"Peak", 0, "NumPoints,0\n"},
        {"Normal", 1001, "NumPoints,1001\n"}, {"Peak\n", 1001, "NumPoints,1001\n"}, {"peak", 7, "NumPoints,7\n"},
    };
    for (const auto &c : cases) {
        const std::string bin = WriteAndRead(dir / "c.bin", SampleHead(c.acq), {}, "MDL1000", c.length);
        EXPECT_EQ(LineAt(bin, 160), c.record) << c.acq << " " << c.length;
    }
}

// An AcqType as the header read-back returns it, with its line feed: normal acquisition, and the
// record carries the extra line feed, an empty line in the text layouts.
TEST(WaveFile, AcqTypeWithLineFeedIsNormalAcquisition) {
    const fs::path dir = TestFolder();
    const std::string csv = WriteAndRead(dir / "lf.csv", SampleHead("Peak\n"), kSamples);
    EXPECT_EQ(csv, Joined(ExpectedRecords(4, "Peak\n")) + "Time(s),Volt(V)\n" +
                       "-5e-06,1.25\n-4.999e-06,2.25\n-4.998e-06,6.25\n-4.997e-06,0.25\n");
    EXPECT_NE(csv.find("Acquire Mode,Peak\n\nNumPoints,4\n"), std::string::npos);
}

TEST(WaveFile, WithoutDataBytes) {
    const fs::path dir = TestFolder();
    const std::pair<const char *, std::string> cases[] = {
        {"z.bin", PlacedRecords(ExpectedRecords(0))},  // ends with record 15
        {"z.wfm", PlacedRecords(ExpectedRecords(0))},
        {"z.csv", Joined(ExpectedRecords(0)) + "Time(s),Volt(V)\n"},
        {"z.txt", Joined(ExpectedRecords(0)) + "Volt(V)\n"},
        {"z.dat", Joined(ExpectedRecords(0))},
    };
    for (const auto &[name, expected] : cases) {
        EXPECT_EQ(WriteAndRead(dir / name, SampleHead(), {{}}), expected) << name;
    }
    EXPECT_EQ(fs::file_size(dir / "z.bin"), 656u + std::strlen("ProbeType,Volt\n"));
}

// A read may end between the two bytes of a pair: the pair is put together across the reads, and
// only a byte left unpaired at the end of the block gets no row, so the rows agree with the
// recorded point count.
TEST(WaveFile, PairsSplitBetweenReadsArePutTogether) {
    const fs::path dir = TestFolder();
    const Chunks split = {{0x00, 0x02, 0x0A}, {0xFE, 0x00}};
    EXPECT_EQ(WriteAndRead(dir / "u.csv", SampleHead("Peak"), split), Joined(ExpectedRecords(2, "Peak")) +
                                                                          "Time(s),Volt_L(V),Volt_H(V)\n" +
                                                                          "-5e-06,1.25,2.25\n-4.999e-06,6.25,0.25\n");
    EXPECT_EQ(WriteAndRead(dir / "u.txt", SampleHead("Enve"), {{0x02}, {0x0A}, {0xFE}}),
              Joined(ExpectedRecords(1, "Enve")) + "Volt_L(V),Volt_H(V)\n2.25,6.25\n");
    // The same bytes in one read give the same file.
    EXPECT_EQ(WriteAndRead(dir / "one.csv", SampleHead("Peak"), {{0x00, 0x02, 0x0A, 0xFE, 0x00}}),
              varnelo::testing::ReadFile(dir / "u.csv"));
    // The binary layouts keep every byte.
    EXPECT_EQ(WriteAndRead(dir / "u.bin", SampleHead("Peak"), split).size(), 1024u + 4 * 5);
}

// In the binary layouts a record longer than its room runs into the next slots; later records
// overwrite what they cover, and what lies beyond them stays.
TEST(WaveFile, LongRecordsSpillIntoTheNextSlots) {
    const fs::path dir = TestFolder();
    const std::string model40(40, 'M');
    const std::string bin40 = WriteAndRead(dir / "m40.bin", SampleHead(), {}, model40.c_str());
    EXPECT_EQ(LineAt(bin40, 0), "Model," + model40.substr(0, 26) + "SoftwaveVersion,1.0.0\n");
    EXPECT_EQ(bin40.substr(54, 10), std::string(10, '\0'));
    EXPECT_EQ(LineAt(bin40, 64), "2024-05-01,12:00:00\n");

    std::string model60;
    for (int i = 0; i < 60; ++i) model60 += static_cast<char>('A' + i % 26);
    const std::string bin60 = WriteAndRead(dir / "m60.bin", SampleHead(), {}, model60.c_str());
    EXPECT_EQ(LineAt(bin60, 0), "Model," + model60.substr(0, 26) + "SoftwaveVersion,1.0.0\n");
    EXPECT_EQ(bin60.substr(54, 10), model60.substr(48, 10));  // between records 1 and 2
    EXPECT_EQ(LineAt(bin60, 64), "2024-05-01,12:00:00\n");

    DataHead probe = SampleHead();
    probe.ProbeRation = 10000;  // 17 bytes in a room of 16: its line feed falls where record 15 starts
    const std::string bin = WriteAndRead(dir / "p.bin", probe, {});
    EXPECT_EQ(LineAt(bin, 640), "ProbeRatio,10000ProbeType,Volt\n");
    EXPECT_EQ(LineAt(bin, 656), "ProbeType,Volt\n");
    // The text layouts are unaffected.
    const std::string csv = WriteAndRead(dir / "p.csv", probe, {});
    EXPECT_NE(csv.find("\nProbeRatio,10000\nProbeType,Volt\n"), std::string::npos);
}

// A record is cut to 99 characters, and a cut record has no line feed.
TEST(WaveFile, RecordsAreCutAt99Characters) {
    const fs::path dir = TestFolder();
    const std::string model(100, 'm');
    const std::string csv = WriteAndRead(dir / "cut.csv", SampleHead(), {}, model.c_str());
    EXPECT_EQ(csv.substr(0, 99 + 22), "Model," + model.substr(0, 93) + "SoftwaveVersion,1.0.0\n");

    DataHead stamp = SampleHead();
    SetField(stamp.SheetDate, std::string(60, 'd'));
    SetField(stamp.SheetTime, std::string(60, 't'));
    const std::string bin = WriteAndRead(dir / "cut.bin", stamp, {});
    // Record 2 at 64: 99 bytes, no line feed; record 3 at 128 covers its last 35.
    EXPECT_EQ(bin.substr(64, 64), std::string(60, 'd') + "," + std::string(3, 't'));
    EXPECT_EQ(LineAt(bin, 128), "Acquire Mode,Normal\n");
}

// Text fields that fill their arrays without a zero are used as far as the array goes.
TEST(WaveFile, UnterminatedTextFieldsStayInTheirArrays) {
    const fs::path dir = TestFolder();
    DataHead h = FullTextFields();
    SetField(h.SheetDate, "2024-05-01");
    h.PointNumber = 0x41414141;
    const std::string csv = WriteAndRead(dir / "f.csv", h, {});
    EXPECT_NE(csv.find("HAcquire Mode," + std::string(50, 'A') + "\nNumPoints,0\n"), std::string::npos);
    EXPECT_NE(csv.find("\nHorizontal Scale," + std::string(50, 'T') + "\nHorizontal Delay,"), std::string::npos);
    EXPECT_NE(csv.find("\nVertical Scale," + std::string(50, 'S') + "\nVertical Offset,"), std::string::npos);
    EXPECT_NE(csv.find("\nVertical Offset," + std::string(50, 'O') + "\nY_ORG,"), std::string::npos);
    // Record 2 reaches the 99-character cut: no line feed before record 3.
    EXPECT_NE(csv.find("\n2024-05-01," + std::string(88, 'H') + "Acquire Mode,"), std::string::npos);
}

// The longest records that the fields allow, back to back, still end before the data region.
TEST(WaveFile, OtherLayoutWithTheLongestRecords) {
    const fs::path dir = TestFolder();
    DataHead h = FullTextFields();
    h.SkewVal = -1.234567e-300;
    h.TimeOrg = -1.234567e-300;
    h.TimeIncre = -1.234567e-300;
    h.Vorigin = -1.234567e-300;
    h.VoltIncre = -1.234567e-300;
    h.ProbeRation = -2147483647 - 1;
    const std::string model(200, 'm');
    const std::string name = (dir / "long.dat").string();
    waveform::WaveFileWriter writer(name.c_str(), h, model.c_str(), -2147483647 - 1);
    ASSERT_TRUE(writer.Create());
    writer.WriteHeader(-2147483647 - 1);
    writer.WriteChunk(kSamples[0].data(), kSamples[0].size());
    ASSERT_TRUE(writer.Finish());
    const std::string file = varnelo::testing::ReadFile(dir / "long.dat");
    ASSERT_EQ(file.size(), 1026u);
    const std::size_t end = file.rfind("ProbeType,Volt\n") + 15;
    EXPECT_EQ(end, 677u);
    EXPECT_EQ(file.substr(end, 1024 - end), std::string(1024 - end, '\0'));
    EXPECT_EQ(file.substr(1024), "\x00\x02"s);
}

// More data than the output buffer holds, in reads of 1024 bytes as a capture makes them.
TEST(WaveFile, LongTransferKeepsEveryRowAndTime) {
    const fs::path dir = TestFolder();
    const std::size_t reads = 300;
    Chunks chunks(reads, Bytes(1024));
    std::uint32_t x = 12345;
    for (auto &c : chunks)
        for (auto &b : c) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
    const std::size_t samples = reads * 1024;
    const unsigned char lastByte = chunks.back().back();

    const std::string bin = WriteAndRead(dir / "l.bin", SampleHead(), chunks);
    ASSERT_EQ(bin.size(), 1024 + 4 * samples);
    const float lastVolt = static_cast<float>(0.5 * static_cast<signed char>(lastByte) + 1.25);
    EXPECT_EQ(bin.substr(bin.size() - 4), SampleBytes({lastVolt}));

    const std::string csv = WriteAndRead(dir / "l.csv", SampleHead(), chunks);
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), 16 + 1 + samples);
    const DataHead head = SampleHead();
    char row[100];
    std::snprintf(row, sizeof row, "%g,%g\n", head.TimeIncre * static_cast<double>(samples - 1) + head.TimeOrg,
                  0.5 * static_cast<signed char>(lastByte) + 1.25);
    EXPECT_EQ(csv.substr(csv.size() - std::strlen(row)), row);

    const std::string txt = WriteAndRead(dir / "l.txt", SampleHead("Peak"), chunks);
    EXPECT_EQ(static_cast<std::size_t>(std::count(txt.begin(), txt.end(), '\n')), 16 + 1 + samples / 2);
}

TEST(WaveFile, CreateTruncatesAndDestructorCloses) {
    const fs::path dir = TestFolder();
    const fs::path path = dir / "t.wfm";
    { std::ofstream(path, std::ios::binary) << std::string(5000, 'x'); }
    {
        const std::string name = path.string();
        const DataHead head = SampleHead();
        waveform::WaveFileWriter writer(name.c_str(), head, "MDL1000", 2);
        ASSERT_TRUE(writer.Create());
        writer.WriteHeader(4);
        for (const auto &c : kSamples) writer.WriteChunk(c.data(), c.size());
    }  // no Finish(): the destructor writes what is pending and closes
    EXPECT_EQ(varnelo::testing::ReadFile(path), BinaryHeader(ExpectedRecords(4)) + Raw(kSamples));
}

TEST(WaveFile, FileThatCannotBeCreated) {
    const fs::path path = TestFolder() / "missing" / "wave.csv";
    const std::string name = path.string();
    const DataHead head = SampleHead();
    waveform::WaveFileWriter writer(name.c_str(), head, "MDL1000", 1);
    EXPECT_FALSE(writer.Create());
    writer.WriteHeader(4);  // harmless without a file
    writer.WriteChunk(kSamples[0].data(), kSamples[0].size());
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(fs::exists(path));
}

TEST(WaveFile, WriteFailureIsReported) {
    if (!HaveFullDevice()) VARNELO_SKIP_OR_FAIL_IN_CI("no /dev/full");
    // "/dev/full" has no extension: the raw layout; enough reads that a block write fails midway.
    const DataHead head = SampleHead();
    waveform::WaveFileWriter writer(kFullDevice, head, "MDL1000", 1);
    ASSERT_TRUE(writer.Create());
    writer.WriteHeader(200 * 1024);
    const Bytes chunk(1024, 0x11);
    for (int i = 0; i < 200; ++i) writer.WriteChunk(chunk.data(), chunk.size());
    EXPECT_FALSE(writer.Finish());
}
