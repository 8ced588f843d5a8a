// What the benchmark programs share: a realistic header and capture, the folder they work in,
// timing, and the check that two outputs are the same bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Varnelo.h"

namespace varnelo::bench {

inline constexpr std::size_t kSamples = 16u * 1024 * 1024;
inline constexpr std::size_t kChunk = 1024;  // as the capture reads the block

inline DataHead RealisticHead(const char *acq) {
    DataHead h{};
    std::snprintf(h.AcqType, sizeof h.AcqType, "%s", acq);
    std::snprintf(h.TimeBase, sizeof h.TimeBase, "%s", "1.000E-03");
    h.SkewVal = 0.0;
    h.TimeOrg = -8.388608e-03;
    h.TimeIncre = 1e-09;
    h.Vorigin = 0.0;
    h.VoltIncre = 0.04;
    h.ProbeRation = 10;
    std::snprintf(h.VerScale, sizeof h.VerScale, "%s", "1.000E+00");
    std::snprintf(h.OffsSet, sizeof h.OffsSet, "%s", "-2.500E-01");
    std::snprintf(h.SheetDate, sizeof h.SheetDate, "%s", "2024-05-01");
    std::snprintf(h.SheetTime, sizeof h.SheetTime, "%s", "12:34:56");
    return h;
}

// A noisy sine, deterministic: what a channel looks like more than uniform noise does.
inline std::vector<unsigned char> SamplePattern() {
    std::vector<unsigned char> data(kSamples);
    std::uint32_t x = 2463534242u;
    int phase = 0;
    for (auto &b : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        phase = (phase + 1) % 1000;
        const int wave = phase < 500 ? phase / 5 - 50 : 50 - (phase - 500) / 5;
        b = static_cast<unsigned char>(wave + static_cast<int>(x % 16) - 8);
    }
    return data;
}

// The folder named on the command line, or a new one in the system's temp directory.
inline std::filesystem::path WorkFolder(int argc, char **argv) {
    const std::filesystem::path dir =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() /
                       ("varnelo_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

inline bool SameFiles(const std::string &a, const std::string &b) {
    std::FILE *fa = std::fopen(a.c_str(), "rb");
    std::FILE *fb = std::fopen(b.c_str(), "rb");
    bool same = fa != nullptr && fb != nullptr;
    static char ba[1 << 20], bb[1 << 20];
    while (same) {
        const std::size_t na = std::fread(ba, 1, sizeof ba, fa);
        const std::size_t nb = std::fread(bb, 1, sizeof bb, fb);
        same = na == nb && std::memcmp(ba, bb, na) == 0;
        if (na == 0) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

template <typename F>
double Seconds(F &&f, bool &ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace varnelo::bench
