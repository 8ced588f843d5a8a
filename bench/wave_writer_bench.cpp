// Writes 16 Mi samples in each waveform file layout through WaveFileWriter and through a plain
// writer that formats every record and row with snprintf and writes it with fwrite, checks that
// both files are identical and prints rows per second for both.
//
// Usage: wave_writer_bench [folder]   (default: a new folder in the system's temp directory)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Varnelo.h"
#include "bench_support.hpp"
#include "common/number_text.hpp"
#include "common/wave_layout.hpp"
#include "waveform/wave_file.hpp"

// The plain writer cuts long records at its 100-byte line buffer on purpose, as the real one does.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif

namespace fs = std::filesystem;

namespace {

using varnelo::bench::kChunk;
using varnelo::bench::kSamples;
using varnelo::common::FileKind;
// Both writers put this model in the Model record, so the two files can match.
constexpr const char *kModel = "MDL1204X-E";
constexpr int kChannel = 1;

bool FastWrite(const std::string &path, const DataHead &head, const std::vector<unsigned char> &data) {
    varnelo::waveform::WaveFileWriter writer(path.c_str(), head, kModel, kChannel);
    if (!writer.Create()) return false;
    writer.WriteHeader(static_cast<std::int32_t>(data.size()));
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        writer.WriteChunk(data.data() + at, std::min(kChunk, data.size() - at));
    }
    return writer.Finish();
}

// The straightforward writer: a seek per binary record, snprintf per record and row, fwrite per
// row or sample through the C library's own buffering.
bool PlainWrite(const std::string &path, const DataHead &h, const std::vector<unsigned char> &data) {
    // The layout is chosen from the path, which main builds from the case's extension.
    const FileKind kind = varnelo::common::KindOf(path.c_str());
    const bool binary = kind == FileKind::Bin || kind == FileKind::Wfm;
    const bool text = kind == FileKind::Csv || kind == FileKind::Txt;
    // Pairing needs AcqType to be exactly "Peak" or "Enve".
    const bool paired = std::strcmp(h.AcqType, "Peak") == 0 || std::strcmp(h.AcqType, "Enve") == 0;
    const int length = static_cast<int>(data.size());
    // Every layout is opened with "wb", so text rows keep a bare "\n".
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return false;
    char line[100];
    std::size_t index = 0;
    // In binary layouts each record seeks to its own slot offs[index], while text layouts write
    // the records back to back; index advances either way, so the call order must follow offs.
    auto record = [&](const char *format, auto... args) {
        if (binary) std::fseek(fp, varnelo::common::offs[index], SEEK_SET);
        ++index;
        std::memset(line, 0, sizeof line);
        // snprintf cuts a record at 99 bytes; the memset leaves strlen seeing only this record.
        std::snprintf(line, sizeof line, format, args...);
        std::fwrite(line, 1, std::strlen(line), fp);
    };
    record("Model,%s\n", kModel);
    record("%s", "SoftwaveVersion,1.0.0\n");
    record("%s,%s\n", h.SheetDate, h.SheetTime);
    record("%s,%s\n", "Acquire Mode", h.AcqType);
    // Paired files count rows of two samples: 16 Mi samples give 8388608.
    record("%s,%d\n", "NumPoints", paired ? length / 2 : length);
    record("%s,CH%d\n", "Source", kChannel);
    record("%s,%s\n", "Horizontal Scale", h.TimeBase);
    record("%s,%g\n", "Horizontal Delay", h.SkewVal);
    record("%s,%g\n", "X_ORG", h.TimeOrg);
    record("%s,%g\n", "X_INC", h.TimeIncre);
    record("%s,%s\n", "Vertical Scale", h.VerScale);
    record("%s,%s\n", "Vertical Offset", h.OffsSet);
    record("%s,%g\n", "Y_ORG", h.Vorigin);
    record("%s,%g\n", "Y_INC", h.VoltIncre);
    record("%s,%d\n", "ProbeRatio", h.ProbeRation);
    record("%s,%s\n", "ProbeType", "Volt");
    // For bin and wfm the heading line stays empty, so the fwrite writes no bytes.
    std::memset(line, 0, sizeof line);
    if (kind == FileKind::Csv) {
        std::snprintf(line, sizeof line, paired ? "Time(s),Volt_L(V),Volt_H(V)\n" : "Time(s),Volt(V)\n");
    } else if (kind == FileKind::Txt) {
        std::snprintf(line, sizeof line, paired ? "Volt_L(V),Volt_H(V)\n" : "Volt(V)\n");
    }
    std::fwrite(line, 1, std::strlen(line), fp);

    const double offset = std::atof(h.OffsSet);
    // Each byte is read as signed: 0xF6 is -10, giving 0.04 * -10 + 0 - 0.25 = -0.65 V with
    // RealisticHead's values.
    auto volt = [&](unsigned char b) { return h.VoltIncre * static_cast<signed char>(b) + h.Vorigin + offset; };
    // Binary samples start at kDataOffset; text rows follow the heading directly.
    if (!text) std::fseek(fp, varnelo::common::kDataOffset, SEEK_SET);
    std::int64_t row = 0;
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        const unsigned char *chunk = data.data() + at;
        const std::size_t n = std::min(kChunk, data.size() - at);
        for (std::size_t i = 0; i < n; ++i) {
            if (kind == FileKind::Bin) {
                const float v = static_cast<float>(volt(chunk[i]));
                // Bin stores each sample as a 4-byte float.
                std::fwrite(&v, sizeof v, 1, fp);  // little-endian host
                continue;
            }
            if (!text) {
                // The other binary layout copies the raw byte.
                std::fwrite(&chunk[i], 1, 1, fp);
                continue;
            }
            // A pair never spans chunks; an odd last byte of a chunk would be dropped, which
            // cannot happen with 1024-byte chunks.
            if (paired && i + 1 >= n) break;
            // row counts rows, not samples, so the third row is stamped TimeOrg + 2 * TimeIncre
            // even when paired.
            const double t = h.TimeIncre * static_cast<double>(row++) + h.TimeOrg;
            if (kind == FileKind::Csv && paired) {
                std::snprintf(line, sizeof line, "%g,%g,%g\n", t, volt(chunk[i]), volt(chunk[i + 1]));
            } else if (kind == FileKind::Csv) {
                std::snprintf(line, sizeof line, "%g,%g\n", t, volt(chunk[i]));
            } else if (paired) {
                std::snprintf(line, sizeof line, "%g,%g\n", volt(chunk[i]), volt(chunk[i + 1]));
            } else {
                std::snprintf(line, sizeof line, "%g\n", volt(chunk[i]));
            }
            std::fwrite(line, 1, std::strlen(line), fp);
            // Skips the high byte just written.
            if (paired) ++i;
        }
    }
    // ferror catches a failure in any earlier fwrite before the file is closed.
    const bool ok = std::ferror(fp) == 0;
    return std::fclose(fp) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
    using namespace varnelo::bench;
    const fs::path dir = WorkFolder(argc, argv);
    std::error_code ec;
    const std::vector<unsigned char> data = SamplePattern();

    struct Case {
        const char *ext;
        const char *acq;
    };
    // Peak is tried only as csv, the one case with paired rows and a time column.
    const Case cases[] = {{"bin", "Normal"}, {"wfm", "Normal"}, {"csv", "Normal"}, {"txt", "Normal"}, {"csv", "Peak"}};
    int failures = 0;
    std::printf("%-10s %10s %8s %14s %14s %8s %s\n", "layout", "rows", "MiB", "writer rows/s", "plain rows/s", "ratio",
                "files");
    for (const Case &c : cases) {
        const DataHead head = RealisticHead(c.acq);
        const std::string fast = (dir / (std::string("fast.") + c.ext)).string();
        const std::string plain = (dir / (std::string("plain.") + c.ext)).string();
        bool fastOk = false;
        bool plainOk = false;
        const double tFast = Seconds([&] { return FastWrite(fast, head, data); }, fastOk);
        const double tPlain = Seconds([&] { return PlainWrite(plain, head, data); }, plainOk);
        const bool same = fastOk && plainOk && SameFiles(fast, plain);
        const FileKind kind = varnelo::common::KindOf(fast.c_str());
        // Only text layouts pair samples into rows; bin and wfm count every sample.
        const bool rowPairs =
            varnelo::common::IsPairedAcquisition(head) && (kind == FileKind::Csv || kind == FileKind::Txt);
        const double rows = static_cast<double>(rowPairs ? kSamples / 2 : kSamples);
        const double mib = static_cast<double>(fs::file_size(fast, ec)) / (1024.0 * 1024.0);
        // The ratio is plain time over writer time, so a value above 1 means WaveFileWriter was
        // faster.
        std::printf("%-4s %-5s %10.0f %8.1f %14.3g %14.3g %7.2fx %s\n", c.ext, c.acq, rows, mib, rows / tFast,
                    rows / tPlain, tPlain / tFast, same ? "identical" : "DIFFER");
        std::fflush(stdout);
        if (!same) ++failures;
        fs::remove(fast, ec);
        fs::remove(plain, ec);
    }
    // Files named on the command line are removed above, but such a folder itself is kept.
    if (argc <= 1) fs::remove_all(dir, ec);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
