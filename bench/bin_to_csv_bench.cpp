// Converts a .bin waveform file of 16 Mi volt samples (written by WaveFileWriter) to
// comma-separated text three ways: BinSwitchToCsvFun; a plain converter that seeks, reads 4 bytes
// and formats with fprintf for every sample; and numpy (bin_to_csv_numpy.py, skipped when no
// python3 with numpy is found). Checks the outputs are identical and prints rows per second.
//
// Usage: bin_to_csv_bench [folder]   (default: a new folder in the system's temp directory)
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

namespace fs = std::filesystem;

namespace {

using namespace varnelo::bench;

// The capture as the writer saves it, delivered in reads of kChunk bytes.
bool WriteSource(const std::string &path, const char *acq, const std::vector<unsigned char> &data) {
    // RealisticHead fills the header from acq, so the Acquire Mode record that both converters
    // branch on depends on it.
    const DataHead head = RealisticHead(acq);
    varnelo::waveform::WaveFileWriter writer(path.c_str(), head, "MDL1204X-E", 1);
    if (!writer.Create()) return false;
    // The sample count goes in before any chunk; 16 Mi samples fit the int32_t.
    writer.WriteHeader(static_cast<std::int32_t>(data.size()));
    // With 16 Mi samples and 1024-byte chunks this makes 16384 full chunks; min only shortens a
    // final partial chunk.
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        writer.WriteChunk(data.data() + at, std::min(kChunk, data.size() - at));
    }
    return writer.Finish();
}

// The straightforward converter: the records read a byte at a time, then a seek and a 4-byte
// read for every sample and fprintf for every row.
bool PlainConvert(const std::string &source, const std::string &target) {
    // When the output cannot be opened, the input is closed before returning false.
    std::FILE *in = std::fopen(source.c_str(), "rb");
    if (in == nullptr) return false;
    std::FILE *out = std::fopen(target.c_str(), "w");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    // Each value keeps the record's line end, which is why acq is compared with "Peak\n" below.
    char acq[50] = {}, xorg[50] = {}, xinc[50] = {}, points[50] = {};
    // offs holds one start offset per header record, and each pass copies one record.
    for (std::int32_t off : varnelo::common::offs) {
        char line[100] = {};
        int n = 0;
        // Seeks and reads one byte at a time, counting up to 99 bytes and stopping after the first
        // CR or LF, which is counted in n; the 100th byte of line stays zero.
        while (n < 99) {
            std::fseek(in, off + n, SEEK_SET);
            const int c = std::fgetc(in);
            if (c == EOF) break;
            ++n;
            if (c == '\r' || c == '\n') break;
        }
        std::fseek(in, off, SEEK_SET);
        std::size_t got = std::fread(line, 1, static_cast<std::size_t>(n), in);
        (void)got;
        const std::size_t len = std::strlen(line);
        // A CR line end becomes LF in the copy that is written out and parsed, e.g.
        // "X_INC,1e-09\r" turns into "X_INC,1e-09\n".
        if (len > 0 && line[len - 1] == '\r') line[len - 1] = '\n';
        // The skips 13, 6, 6 and 10 are the lengths of "Acquire Mode,", "X_ORG,", "X_INC," and
        // "NumPoints,", so each copy starts at the value.
        if (std::strstr(line, "Acquire Mode")) std::memcpy(acq, line + 13, 20);
        if (std::strstr(line, "X_ORG")) std::memcpy(xorg, line + 6, 20);
        if (std::strstr(line, "X_INC")) std::memcpy(xinc, line + 6, 20);
        if (std::strstr(line, "NumPoints")) std::memcpy(points, line + 10, 20);
        std::fwrite(line, 1, static_cast<std::size_t>(n), out);
    }
    // atof and atoi stop at the line feed, so "1e-09\n" gives 1e-09.
    const double origin = std::atof(xorg);
    const double increment = std::atof(xinc);
    const int count = std::atoi(points);
    float low = 0, high = 0;
    // Peak and Enve files hold low/high float pairs, one pair per row.
    if (std::strcmp(acq, "Peak\n") == 0 || std::strcmp(acq, "Enve\n") == 0) {
        std::fprintf(out, "%s,%s,%s\n", "Time(s)", "Volt_L(V)", "Volt_H(V)");
        // i is a float index that steps by 2, and the time also uses i: the second row (i = 2) is
        // stamped origin + 2 * increment.
        for (long long i = 0; i < 2LL * count; i += 2) {
            // Samples start at byte 1024 and are 4 bytes each: the pair for i = 4 sits at bytes
            // 1040 and 1044.
            std::fseek(in, 1024 + 4 * static_cast<long>(i), SEEK_SET);
            // A short read ends the rows early.
            if (std::fread(&low, 4, 1, in) != 1) break;
            std::fseek(in, 1024 + 4 * static_cast<long>(i + 1), SEEK_SET);
            if (std::fread(&high, 4, 1, in) != 1) break;
            std::fprintf(out, "%g,%g,%g\n", origin + increment * static_cast<double>(i), static_cast<double>(low),
                         static_cast<double>(high));
        }
    } else {
        std::fprintf(out, "%s,%s\n", "Time(s)", "Volt(V)");
        for (long long i = 0; i < count; ++i) {
            // One float per row, e.g. sample 3 at byte 1036.
            std::fseek(in, 1024 + 4 * static_cast<long>(i), SEEK_SET);
            if (std::fread(&low, 4, 1, in) != 1) break;
            std::fprintf(out, "%g,%g\n", origin + increment * static_cast<double>(i), static_cast<double>(low));
        }
    }
    std::fclose(in);
    return std::fclose(out) == 0;
}

// A python3 that has numpy, or empty.
std::string FindNumpy() {
    // Tries python3 from PATH, then /usr/bin/python3; the first whose numpy import exits with
    // status 0 is used.
    for (const char *python : {"python3", "/usr/bin/python3"}) {
        const std::string probe = std::string(python) + " -c \"import numpy\" >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    return {};
}

bool NumpyConvert(const std::string &python, const std::string &source, const std::string &target) {
    // VARNELO_BENCH_DIR comes from the build and names the folder holding the Python script.
    const std::string script = (fs::path(VARNELO_BENCH_DIR) / "bin_to_csv_numpy.py").string();
    // Each path is quoted so that a folder containing spaces reaches the script as one argument.
    const std::string command = python + " \"" + script + "\" \"" + source + "\" \"" + target + "\"";
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    const fs::path dir = WorkFolder(argc, argv);
    std::error_code ec;
    // One pattern serves both acquisition modes.
    const std::vector<unsigned char> data = SamplePattern();
    const std::string python = FindNumpy();
    // Without numpy, its columns print "-" and only the library and plain outputs are compared.
    if (python.empty()) std::printf("numpy: no python3 with numpy found, skipped\n");

    int failures = 0;
    std::printf("%-7s %9s %7s %13s %13s %13s %8s %8s %s\n", "acq", "rows", "MiB", "library/s", "plain/s", "numpy/s",
                "x plain", "x numpy", "outputs");
    // Both modes reuse the same file names; each pass removes its files at the end.
    for (const char *acq : {"Normal", "Peak"}) {
        const std::string source = (dir / "source.bin").string();
        const std::string lib = (dir / "library.csv").string();
        const std::string plain = (dir / "plain.csv").string();
        const std::string numpy = (dir / "numpy.csv").string();
        // The source is rewritten for each mode because its Acquire Mode record differs.
        if (!WriteSource(source, acq, data)) {
            std::printf("cannot write %s\n", source.c_str());
            return EXIT_FAILURE;
        }
        bool libOk = false, plainOk = false, numpyOk = false;
        // BinSwitchToCsvFun counts as success only when it returns 0.
        const double tLib = Seconds([&] { return BinSwitchToCsvFun(source.c_str(), lib.c_str()) == 0; }, libOk);
        const double tPlain = Seconds([&] { return PlainConvert(source, plain); }, plainOk);
        double tNumpy = 0;
        if (!python.empty()) tNumpy = Seconds([&] { return NumpyConvert(python, source, numpy); }, numpyOk);

        bool same = libOk && plainOk && SameFiles(lib, plain);
        if (!python.empty()) same = same && numpyOk && SameFiles(lib, numpy);
        // Peak stores two samples per row: 8388608 rows against 16777216 for Normal.
        const double rows = static_cast<double>(std::strcmp(acq, "Peak") == 0 ? kSamples / 2 : kSamples);
        const double mib = static_cast<double>(fs::file_size(lib, ec)) / (1024.0 * 1024.0);
        char numpyRate[32] = "-", numpyRatio[32] = "-";
        if (!python.empty()) {
            std::snprintf(numpyRate, sizeof numpyRate, "%.3g", rows / tNumpy);
            // The ratio is numpy time over library time, e.g. 4.0 s against 0.5 s prints "8.0x".
            std::snprintf(numpyRatio, sizeof numpyRatio, "%.1fx", tNumpy / tLib);
        }
        std::printf("%-7s %9.0f %7.1f %13.3g %13.3g %13s %7.1fx %8s %s\n", acq, rows, mib, rows / tLib, rows / tPlain,
                    numpyRate, tPlain / tLib, numpyRatio, same ? "identical" : "DIFFER");
        std::fflush(stdout);
        if (!same) ++failures;
        // Errors go into ec, so removing numpy.csv when it was never written does not throw.
        for (const std::string &f : {source, lib, plain, numpy}) fs::remove(f, ec);
    }
    // Only a folder created by WorkFolder is deleted; a folder named on the command line is kept.
    if (argc <= 1) fs::remove_all(dir, ec);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
