// Waveform files for the file reader tests: a folder per test, files made by the writer or by
// hand (records placed at their offsets, volt samples behind them), and a recording message box.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Varnelo.h"
#include "common/wave_layout.hpp"
#include "platform/runtime.hpp"
#include "support/data_head.hpp"
#include "support/files.hpp"
#include "support/printf_text.hpp"
#include "waveform/wave_file.hpp"

namespace varnelo::testing {

namespace fs = std::filesystem;
using Records = std::array<std::string, 16>;

// The converter's CSV, which it writes as a text stream: on Windows every line ends in CR LF there,
// and that is checked before the text is compared with its LF form.
inline std::string ReadConverted(const fs::path &path) {
    std::string text = ReadFile(path);
#ifdef _WIN32
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ADD_FAILURE() << "a line feed without CR at " << i;
        lf += text[i];
    }
    text = lf;
#endif
    return text;
}

inline void WriteFile(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The 16 records a writer makes for a head (before any cut at a line end).
inline Records SampleRecords(const DataHead &h, int points, const char *model = "MDL1000", int channel = 1) {
    return {std::string("Model,") + model + "\n",
            "SoftwaveVersion,1.0.0\n",
            std::string(h.SheetDate) + "," + h.SheetTime + "\n",
            std::string("Acquire Mode,") + h.AcqType + "\n",
            "NumPoints," + std::to_string(points) + "\n",
            "Source,CH" + std::to_string(channel) + "\n",
            std::string("Horizontal Scale,") + h.TimeBase + "\n",
            "Horizontal Delay," + PrintfG(h.SkewVal) + "\n",
            "X_ORG," + PrintfG(h.TimeOrg) + "\n",
            "X_INC," + PrintfG(h.TimeIncre) + "\n",
            std::string("Vertical Scale,") + h.VerScale + "\n",
            std::string("Vertical Offset,") + h.OffsSet + "\n",
            "Y_ORG," + PrintfG(h.Vorigin) + "\n",
            "Y_INC," + PrintfG(h.VoltIncre) + "\n",
            "ProbeRatio," + std::to_string(h.ProbeRation) + "\n",
            "ProbeType,Volt\n"};
}

// The records of a binary waveform header by hand, each written at its offset in record order (a
// long one runs on and is overwritten by the next), zero bytes between, ending with the last byte
// written: the file as the writer leaves it when no data follow.
inline std::string PlacedRecords(const Records &records) {
    std::string image(common::kDataOffset, '\0');
    std::size_t end = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::size_t at = static_cast<std::size_t>(common::offs[k]);
        if (image.size() < at + records[k].size()) image.resize(at + records[k].size(), '\0');
        image.replace(at, records[k].size(), records[k]);
        end = std::max(end, at + records[k].size());
    }
    image.resize(end);
    return image;
}

// The same, padded with zero bytes to the data region.
inline std::string BinaryHeader(const Records &records) {
    std::string image = PlacedRecords(records);
    if (image.size() < static_cast<std::size_t>(common::kDataOffset)) image.resize(common::kDataOffset, '\0');
    return image;
}

inline std::string SampleBytes(const std::vector<float> &samples) {
    std::string bytes;
    for (float f : samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(bits >> (8 * i)));
    }
    return bytes;
}

// The volt samples stored in a "bin" file from byte 1024.
inline std::vector<float> StoredSamples(const std::string &file) {
    std::vector<float> samples;
    for (std::size_t at = common::kDataOffset; at + 4 <= file.size(); at += 4) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{static_cast<unsigned char>(file[at + i])} << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        samples.push_back(f);
    }
    return samples;
}

// A capture saved by the writer as a capture drives it: the header's point count from `length`,
// then the data bytes in the given reads, one call a read.
inline bool WriteCapture(const fs::path &path, const DataHead &head, std::int32_t length,
                         const std::vector<std::vector<unsigned char>> &reads, const char *model = "MDL1000",
                         int channel = 1) {
    const std::string name = path.string();
    waveform::WaveFileWriter writer(name.c_str(), head, model, channel);
    if (!writer.Create()) return false;
    writer.WriteHeader(length);
    for (const auto &r : reads) writer.WriteChunk(r.data(), r.size());
    return writer.Finish();
}

inline std::vector<unsigned char> Ramp(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 5);
    return bytes;
}

// What the conversion should write: the record lines, the title, and a row per sample (or pair)
// with the time origin + increment x i, i counting samples.
inline std::string ExpectedCsv(const std::string &recordLines, bool paired, double origin, double increment,
                               const std::vector<float> &samples, std::size_t rows) {
    std::string out = recordLines + (paired ? "Time(s),Volt_L(V),Volt_H(V)\n" : "Time(s),Volt(V)\n");
    const std::size_t step = paired ? 2 : 1;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t i = r * step;
        out += PrintfG(origin + increment * static_cast<double>(i));
        out += ',';
        out += PrintfG(samples.at(i));
        if (paired) {
            out += ',';
            out += PrintfG(samples.at(i + 1));
        }
        out += '\n';
    }
    return out;
}

// Each record as a reader sees it in a binary file: up to its first line feed (records that
// have one; an empty record gives nothing).
inline std::string RecordLines(const Records &records) {
    std::string out;
    for (const std::string &r : records) out += r.substr(0, r.find('\n') + 1);
    return out;
}

// The message boxes shown while it lives ("title|message"), in place of the run-time's own.
class RecordedBoxes {
public:
    RecordedBoxes() {
        Shown().clear();
        platform::runtime::SetHooks(&kHooks);
    }
    ~RecordedBoxes() { platform::runtime::SetHooks(nullptr); }
    RecordedBoxes(const RecordedBoxes &) = delete;
    RecordedBoxes &operator=(const RecordedBoxes &) = delete;

    static std::vector<std::string> &Shown() {
        static std::vector<std::string> shown;
        return shown;
    }

private:
    static bool Start(void *) { return true; }
    static void Stop() {}
    static void Box(const char *title, const char *message) { Shown().push_back(std::string(title) + "|" + message); }
    static constexpr platform::runtime::Hooks kHooks = {Start, Stop, Box};
};

// A folder of its own per test (tests run in parallel) and the message boxes shown meanwhile.
class WaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TestFolder();
        recorded.emplace();
    }
    void TearDown() override {
        recorded.reset();
        fs::remove_all(dir);
    }

    std::string Path(const std::string &name) const { return (dir / name).string(); }

    static std::vector<std::string> &boxes() { return RecordedBoxes::Shown(); }

    // 错误|文件读写失败
    static inline const std::string kFailBox =
        "\xE9\x94\x99\xE8\xAF\xAF|\xE6\x96\x87\xE4\xBB\xB6\xE8\xAF\xBB\xE5\x86\x99\xE5\xA4\xB1\xE8\xB4\xA5";

    fs::path dir;

private:
    std::optional<RecordedBoxes> recorded;
};

}  // namespace varnelo::testing
