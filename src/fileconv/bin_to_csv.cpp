// A binary waveform file turned into comma-separated text: the 16 record lines, a column title
// line, and one row per volt sample, or per (low, high) pair in peak and envelope acquisition.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "Varnelo.h"
#include "common/file.hpp"
#include "common/number_text.hpp"
#include "common/volt_texts.hpp"
#include "common/wave_layout.hpp"
#include "fileconv/header_keys.hpp"
#include "fileconv/record_reader.hpp"
#include "platform/runtime.hpp"

namespace varnelo::fileconv {
namespace {

// The header values the conversion needs; every record line is tested for each key.
constexpr HeaderKey kConvertKeys[] = {kAcquireMode, kTimeOrigin, kTimeIncrement, kPointCount};

// 错误 / 文件读写失败, in UTF-8.
constexpr const char *kFailTitle = "\xE9\x94\x99\xE8\xAF\xAF";
constexpr const char *kFailMessage = "\xE6\x96\x87\xE4\xBB\xB6\xE8\xAF\xBB\xE5\x86\x99\xE5\xA4\xB1\xE8\xB4\xA5";

int Fail() {
    platform::runtime::ShowMessageBox(kFailTitle, kFailMessage);
    return -1;
}

constexpr std::size_t kSampleBytes = 4;
// Input is read in blocks of whole sample pairs.
constexpr std::size_t kInBlock = 16 * 1024;
static_assert(kInBlock % (2 * kSampleBytes) == 0);

// What one conversion works in, some 56 KiB: allocated once per call, since a host's thread may
// have a small stack.
struct Buffers {
    common::File::Storage out;  // the target's output storage
    common::VoltTexts volts;
    std::array<unsigned char, kInBlock> in;
};

std::uint32_t SampleBits(const unsigned char *p) {
    // Stored little-endian whatever the host's byte order.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// "%g" of the single-precision sample widened to double.
auto SampleValue(std::uint32_t bits) {
    return [bits] { return static_cast<double>(std::bit_cast<float>(bits)); };
}

struct RowPlan {
    double origin;
    double increment;
    bool paired;
    std::int64_t rows;  // as the point count asks; fewer when the file ends first
};

// The data rows, read sequentially from the data region where the source stands. Row i has the
// time origin + increment x i in the one-value layout, origin + increment x 2i in the paired one.
void WriteRows(common::File &source, const RowPlan &plan, Buffers &buffers, common::File &target) {
    using common::VoltTexts;
    const std::size_t step = plan.paired ? 2 * kSampleBytes : kSampleBytes;
    const double timeStep = plan.paired ? 2.0 : 1.0;
    auto &in = buffers.in;
    VoltTexts &volts = buffers.volts;
    std::int64_t row = 0;
    while (row < plan.rows && !target.Failed()) {
        const auto wanted = static_cast<std::size_t>(
                                std::min<std::int64_t>(plan.rows - row, static_cast<std::int64_t>(kInBlock / step))) *
                            step;
        const std::size_t got = source.Read(in.data(), wanted);
        // Only what the file holds whole becomes a row: a cut sample or pair is dropped.
        for (std::size_t at = 0; at + step <= got; at += step, ++row) {
            char *p = target.Reserve();
            double time = static_cast<double>(row) * timeStep * plan.increment;
            time += plan.origin;
            p += common::FormatG(time, p);
            const std::uint32_t first = SampleBits(in.data() + at);
            if (plan.paired) {
                p = VoltTexts::Put(volts.Get(first, SampleValue(first)), VoltTexts::kComma, p);
                const std::uint32_t second = SampleBits(in.data() + at + kSampleBytes);
                p = VoltTexts::Put(volts.Get(second, SampleValue(second)), VoltTexts::kComma | VoltTexts::kLineFeed, p);
            } else {
                p = VoltTexts::Put(volts.Get(first, SampleValue(first)), VoltTexts::kComma | VoltTexts::kLineFeed, p);
            }
            target.Commit(p);
        }
        if (got < wanted) break;
    }
}
static_assert(common::kNumberRoom + 2 * common::VoltTexts::kRoom <= common::File::kSlack,
              "a row is formatted in place behind the block");

// The record lines, the column title line and the rows. The source stands behind its header
// image.
void Convert(common::File &source, const HeaderImage &image, Buffers &buffers, common::File &target) {
    DataHead values{};
    LineBuffer line;
    for (std::size_t k = 0; k < common::offs.size(); ++k) {
        const std::size_t n = ScanRecord(image, k, line);
        ApplyEveryKey(kConvertKeys, line, values);
        target.Put(line.data(), n);
    }
    // The value copy keeps the line end: a peak capture reads back as "Peak\n".
    const std::string_view acq = common::FieldText(values.AcqType);
    const bool paired = acq == "Peak\n" || acq == "Enve\n";
    const std::string_view title = common::ColumnTitle(true, paired);
    target.Put(title.data(), title.size());
    // A file that ends inside its header has no data region.
    if (image.size < image.bytes.size()) return;
    WriteRows(source, {values.TimeOrg, values.TimeIncre, paired, std::max(values.PointNumber, 0)}, buffers, target);
}

}  // namespace
}  // namespace varnelo::fileconv

extern "C" int BinSwitchToCsvFun(const char *sourceFilePath, const char *targetFilePath) {
    using namespace varnelo;
    using common::File;
    // Without its buffers the conversion fails before any file is opened.
    const std::unique_ptr<fileconv::Buffers> buffers(new (std::nothrow) fileconv::Buffers);
    if (buffers == nullptr) return fileconv::Fail();
    File source;
    if (!source.OpenToRead(sourceFilePath, File::Stream::Binary)) return fileconv::Fail();
    // The files are closed before the box, which holds the caller until it is dismissed.
    const auto failClosed = [&source] {
        source.Finish();
        return fileconv::Fail();
    };
    // The header is read before the target is touched: a source that opens but cannot be read
    // (a directory, a failing disk) creates nothing. A target that is the source itself, under
    // any name, would be emptied before it is read.
    fileconv::HeaderImage image;
    image.Load(source);
    if (source.Failed() || source.IsSameFileAs(targetFilePath)) return failClosed();
    File target;
    if (!target.OpenToWrite(targetFilePath, File::Stream::Text, buffers->out)) return failClosed();
    fileconv::Convert(source, image, *buffers, target);
    // A target that cannot take the text is as lost as one that cannot be created, and one made
    // from a source that failed half-way is not the source's text.
    const bool readOk = !source.Failed();
    source.Finish();
    const bool written = target.Finish();
    return readOk && written ? 0 : fileconv::Fail();
}
