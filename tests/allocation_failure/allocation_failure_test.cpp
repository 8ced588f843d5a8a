// The exports when memory runs out: a call whose buffers cannot be allocated fails (-1, and the
// converter's message box) before it sends anything or touches a file, and the next call works.
// A program of its own, since it replaces the global operator new (failing_allocator.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "allocation_failure/failing_allocator.hpp"
#include "support/file_export_fixture.hpp"
#include "support/wave_fixture.hpp"
#include "waveform/wave_file.hpp"

using namespace varnelo::testing;
namespace fs = std::filesystem;

namespace {

class AllocationFailureTest : public FileExportTest {
protected:
    void SetUp() override {
        FileExportTest::SetUp();
        AnswerBlocks(3000, 3000, 3000);
    }
    void TearDown() override {
        Disarm();
        FileExportTest::TearDown();
    }
};

}  // namespace

// Nothing is sent and an existing file keeps its bytes; with memory back, the same call writes
// what it writes when no allocation has failed.
TEST_F(AllocationFailureTest, InstrumentExportsFailBeforeAnythingIsSent) {
    const auto waveform = [&](const char *f) { return GetWaveformDataToFile(handle, f, 1, "SIM", &head); };
    const auto screen = [&](const char *f) { return GetScreenWaveformDataToFile(handle, f, 1, "SIM", &head); };
    const auto image = [&](const char *f) { return GetWaveformImage(handle, f); };
    struct Case {
        const char *name;
        std::function<int(const char *)> call;
        const char *extension;
    } cases[] = {
        {"waveform to .csv", waveform, "csv"},
        {"waveform to .bin", waveform, "bin"},
        {"screen waveform to .txt", screen, "txt"},
        {"screen image", image, "bmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reference = (dir / (std::string("reference.") + c.extension)).string();
        const std::string file = (dir / (std::string("file.") + c.extension)).string();
        ASSERT_EQ(c.call(reference.c_str()), VI_SUCCESS);
        { std::ofstream(file) << "precious"; }
        fake.ClearLog();
        Arm();
        EXPECT_EQ(c.call(file.c_str()), -1);
        EXPECT_TRUE(Fired());
        EXPECT_EQ(Traffic(), Lines{});
        EXPECT_EQ(ReadFile(file), "precious");

        EXPECT_EQ(c.call(file.c_str()), VI_SUCCESS);
        EXPECT_TRUE(ReadFile(file) == ReadFile(reference));
    }
}

class AllocationFailureFiles : public WaveFileTest {
protected:
    void TearDown() override {
        Disarm();
        WaveFileTest::TearDown();
    }
};

TEST_F(AllocationFailureFiles, ConversionShowsTheBoxAndCreatesNothing) {
    const std::string source = Path("wave.bin");
    const std::string target = Path("wave.csv");
    ASSERT_TRUE(WriteCapture(source, SampleHead(), 64, {Ramp(64)}));
    Arm();
    EXPECT_EQ(BinSwitchToCsvFun(source.c_str(), target.c_str()), -1);
    EXPECT_TRUE(Fired());
    EXPECT_EQ(boxes(), std::vector<std::string>{kFailBox});
    EXPECT_FALSE(fs::exists(target));

    boxes().clear();
    EXPECT_EQ(BinSwitchToCsvFun(source.c_str(), target.c_str()), 0);
    EXPECT_TRUE(boxes().empty());
    const std::string text = ReadConverted(target);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16 + 1 + 64) << "records, title, rows";
}

// A writer without its buffers creates no file, and every later step does nothing.
TEST_F(AllocationFailureFiles, WriterWithoutBuffersCreatesNothing) {
    const std::string file = Path("w.csv");
    Arm();
    varnelo::waveform::WaveFileWriter writer(file.c_str(), SampleHead(), "MDL1000", 1);
    EXPECT_TRUE(Fired());
    EXPECT_FALSE(writer.HasBuffers());
    EXPECT_FALSE(writer.Create());
    writer.WriteHeader(3);
    const unsigned char data[3] = {1, 2, 3};
    writer.WriteChunk(data, sizeof data);
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(fs::exists(file));
}
