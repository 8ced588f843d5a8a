// A binary waveform file turned into comma-separated text: the 16 record lines, a column title
// line, and one row per volt sample, or per (low, high) pair in peak and envelope acquisition.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "Varnelo.h"
#include "commands/number_text.hpp"
#include "fileconv/block_output.hpp"
#include "fileconv/header_keys.hpp"
#include "fileconv/record_reader.hpp"
#include "fileconv/volt_texts.hpp"
#include "platform/file_identity.hpp"
#include "platform/runtime.hpp"

namespace varnelo::fileconv {
namespace {

// The header values the conversion needs; every record line is tested for each key.
constexpr HeaderKey kConvertKeys[] = {kAcquireMode, kTimeOrigin, kTimeIncrement, kPointCount};

// 错误 / 文件读写失败, in UTF-8.
constexpr const char *kFailTitle = "\xE9\x94\x99\xE8\xAF\xAF";
constexpr const char *kFailMessage = "\xE6\x96\x87\xE4\xBB\xB6\xE8\xAF\xBB\xE5\x86\x99\xE5\xA4\xB1\xE8\xB4\xA5";

int Fail() {
    runtime::ShowMessageBox(kFailTitle, kFailMessage);
    return -1;
}

constexpr std::size_t kSampleBytes = 4;
// Input is read in blocks of whole sample pairs.
constexpr std::size_t kInBlock = 16 * 1024;
static_assert(kInBlock % (2 * kSampleBytes) == 0);

// Reads up to n bytes, fewer only at the end of the file (or on a read error).
std::size_t ReadFull(std::FILE *fp, unsigned char *buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const std::size_t m = std::fread(buf + got, 1, n - got, fp);
        if (m == 0) break;
        got += m;
    }
    return got;
}

std::uint32_t SampleBits(const unsigned char *p) {
    // Stored little-endian whatever the host's byte order.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

struct RowPlan {
    double origin;
    double increment;
    bool paired;
    std::int64_t rows;  // as the point count asks; fewer when the file ends first
};

// The data rows, read sequentially from the data region where the stream stands. Row i has the
// time origin + increment x i in the one-value layout, origin + increment x 2i in the paired one.
void WriteRows(std::FILE *source, const RowPlan &plan, BlockOutput &out) {
    const std::size_t step = plan.paired ? 2 * kSampleBytes : kSampleBytes;
    const double timeStep = plan.paired ? 2.0 : 1.0;
    std::array<unsigned char, kInBlock> in;
    VoltTexts volts;
    std::int64_t row = 0;
    while (row < plan.rows && out.ok()) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(plan.rows - row, static_cast<std::int64_t>(kInBlock / step))) * step;
        const std::size_t got = ReadFull(source, in.data(), wanted);
        // Only what the file holds whole becomes a row: a cut sample or pair is dropped.
        for (std::size_t at = 0; at + step <= got; at += step, ++row) {
            char *p = out.Reserve();
            double time = static_cast<double>(row) * timeStep * plan.increment;
            time += plan.origin;
            p += numtext::FormatG(time, p);
            *p++ = ',';
            p = volts.Put(SampleBits(in.data() + at), p);
            if (plan.paired) {
                *p++ = ',';
                p = volts.Put(SampleBits(in.data() + at + kSampleBytes), p);
            }
            *p++ = '\n';
            out.Commit(p);
        }
        if (got < wanted) break;
    }
}
static_assert(numtext::kNumberRoom + 2 * (1 + VoltTexts::kRoom) + 1 <= BlockOutput::kSlack,
              "a row is formatted in place behind the block");

// The record lines, the column title line and the rows; a failed write shows in out.ok(). The
// source stands behind its header image.
void Convert(std::FILE *source, const HeaderImage &image, BlockOutput &out) {
    DataHead values{};
    LineBuffer line;
    for (std::size_t k = 0; k < wavefile::offs.size(); ++k) {
        const std::size_t n = ScanRecord(image, k, line);
        ApplyEveryKey(kConvertKeys, line, values);
        out.Put(line.data(), n);
    }
    // The value copy keeps the line end: a peak capture reads back as "Peak\n".
    const char *acqEnd = std::find(std::begin(values.AcqType), std::end(values.AcqType), '\0');
    const std::string_view acq(values.AcqType, static_cast<std::size_t>(acqEnd - values.AcqType));
    const bool paired = acq == "Peak\n" || acq == "Enve\n";
    const std::string_view title = paired ? "Time(s),Volt_L(V),Volt_H(V)\n" : "Time(s),Volt(V)\n";
    out.Put(title.data(), title.size());
    // A file that ends inside its header has no data region.
    if (image.size < image.bytes.size()) return;
    WriteRows(source, {values.TimeOrg, values.TimeIncre, paired, std::max(values.PointNumber, 0)}, out);
}

}  // namespace
}  // namespace varnelo::fileconv

extern "C" int BinSwitchToCsvFun(const char *sourceFilePath, const char *targetFilePath) {
    using namespace varnelo::fileconv;
    std::FILE *source = sourceFilePath != nullptr ? std::fopen(sourceFilePath, "rb") : nullptr;
    if (source == nullptr) return Fail();
    // Both sides move whole blocks; stream buffers would only copy them again.
    std::setvbuf(source, nullptr, _IONBF, 0);
    // The header is read before the target is touched: a source that opens but cannot be read
    // (a directory, a failing disk) creates nothing. A target that is the source itself, under
    // any name, would be emptied before it is read.
    HeaderImage image;
    image.Load(source);
    if (std::ferror(source) != 0 || varnelo::platform::IsSameFile(source, targetFilePath)) {
        std::fclose(source);
        return Fail();
    }
    std::FILE *target = targetFilePath != nullptr ? std::fopen(targetFilePath, "w") : nullptr;
    if (target == nullptr) {
        std::fclose(source);
        return Fail();
    }
    std::setvbuf(target, nullptr, _IONBF, 0);
    BlockOutput out(target);
    Convert(source, image, out);
    const bool readOk = std::ferror(source) == 0;
    std::fclose(source);
    // A target that cannot take the text is as lost as one that cannot be created, and one made
    // from a source that failed half-way is not the source's text.
    const bool written = out.Close();
    return readOk && written ? 0 : Fail();
}
