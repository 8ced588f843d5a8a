// Captures 16 million points of channel 1 from the simulated oscilloscope over loopback into a
// .bin and a .csv file, writes the same rows with the waveform file writer alone, checks that the
// files are identical and prints both times and their ratio (goal: capture at most 1.25 x the
// writer alone).
//
// Usage: capture_bench [folder] [repeats] [layout]
//   (default: a new temp folder, 3 runs with the best time kept, both "bin" and "csv")
// The simulator and the stand-in VISA library are the ones of this build.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Varnelo.h"
#include "bench_support.hpp"
#include "sim_process.hpp"
#include "waveform/wave_file.hpp"

namespace fs = std::filesystem;

namespace {

constexpr double kDepth = 16000000.0;
constexpr int kChannel = 1;
constexpr std::size_t kChunk = 1024;  // as the capture reads the block
constexpr int kTermChar = 0x3FFF0005;
char kModel[] = "SimScope 4000";

bool FillHead(unsigned long vi, DataHead &h) {
    h = DataHead{};
    char reply[1024];
    bool ok = true;
    auto text = [&](int status, char *field, std::size_t size) {
        ok = ok && status == kTermChar;
        std::memcpy(field, reply, std::min(std::strlen(reply), size - 1));  // the field is zeroed
        std::memset(reply, 0, sizeof reply);
    };
    std::memset(reply, 0, sizeof reply);
    text(QueryAcquisitionMode(vi, reply), h.AcqType, sizeof h.AcqType);
    text(GetTimeBase(vi, reply), h.TimeBase, sizeof h.TimeBase);
    text(GetVerScale(vi, kChannel, reply), h.VerScale, sizeof h.VerScale);
    text(GetChannelOffset(vi, kChannel, reply), h.OffsSet, sizeof h.OffsSet);
    unsigned long probe = 0;
    ok = ok && GetChannelSkew(vi, kChannel, &h.SkewVal) == kTermChar &&
         GetWaveformTorigin(vi, kChannel, &h.TimeOrg) == kTermChar &&
         GetWaveformTimeIncre(vi, kChannel, &h.TimeIncre) == kTermChar &&
         GetWaveformVorigin(vi, kChannel, &h.Vorigin) == kTermChar &&
         GetWaveformVoltIncre(vi, kChannel, &h.VoltIncre) == kTermChar &&
         GetProbeRatio(vi, kChannel, &probe) == kTermChar;
    h.ProbeRation = static_cast<int>(probe);
    std::snprintf(h.SheetDate, sizeof h.SheetDate, "%s", "2024-05-01");  // fixed, so the files compare
    std::snprintf(h.SheetTime, sizeof h.SheetTime, "%s", "12:34:56");
    return ok;
}

bool WriterAlone(const std::string &path, const DataHead &head, const std::vector<unsigned char> &data) {
    varnelo::waveform::WaveFileWriter writer(path.c_str(), head, kModel, kChannel);
    if (!writer.Create()) return false;
    writer.WriteHeader(static_cast<std::int32_t>(data.size()));
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        writer.WriteChunk(data.data() + at, std::min(kChunk, data.size() - at));
    }
    return writer.Finish();
}

// Best of the runs, in seconds; ok only when every run succeeded.
double Best(int repeats, const std::function<bool()> &run, bool &ok) {
    double best = 1e300;
    ok = true;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ok = run() && ok;
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, t);
    }
    return best;
}

}  // namespace

int main(int argc, char **argv) {
    const fs::path dir = argc > 1
                             ? fs::path(argv[1])
                             : fs::temp_directory_path() / ("varnelo_capture_" + std::to_string(std::time(nullptr)));
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::error_code ec;
    fs::create_directories(dir, ec);

    // The library loads "libvisa.so" by name; the stand-in, loaded first under that name, is it.
    if (dlopen(VARNELO_SIM_VISA_PATH, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
        std::fprintf(stderr, "cannot load the stand-in VISA library: %s\n", dlerror());
        return EXIT_FAILURE;
    }
    SimProcess sim;
    if (!sim.Started()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return EXIT_FAILURE;
    }
    unsigned long vi = 0;
    if (Open(sim.Resource().c_str(), &vi) != 0) {
        std::fprintf(stderr, "Open failed\n");
        return EXIT_FAILURE;
    }
    double depth = 0.0;
    DataHead head{};
    if (AcquireMdepth(vi, kDepth) < 0 || QueryAcquireMdepth(vi, &depth) != kTermChar || depth != kDepth ||
        !FillHead(vi, head)) {
        std::fprintf(stderr, "setting up the simulator failed\n");
        Close(&vi);
        return EXIT_FAILURE;
    }

    // The raw block once, for the writer alone; the time of this transfer shows the transport.
    std::vector<unsigned char> raw(static_cast<std::size_t>(kDepth));
    int count = 0;
    bool ok = false;
    const double tMemory = Best(
        1, [&] { return GetWaveFormData(vi, kChannel, raw.data(), &count) >= 0; }, ok);
    if (!ok || count != static_cast<int>(raw.size())) {
        std::fprintf(stderr, "GetWaveFormData failed\n");
        Close(&vi);
        return EXIT_FAILURE;
    }
    std::printf("%zu points of channel 1 over loopback, best of %d runs\n", raw.size(), repeats);
    std::printf("GetWaveFormData into memory: %.3f s\n", tMemory);
    std::printf("%-6s %12s %12s %8s %s\n", "layout", "capture s", "writer s", "ratio", "files");

    int failures = 0;
    for (const char *ext : {"bin", "csv"}) {
        if (argc > 3 && std::strcmp(argv[3], ext) != 0) continue;
        const std::string captured = (dir / (std::string("capture.") + ext)).string();
        const std::string alone = (dir / (std::string("writer.") + ext)).string();
        bool capOk = false;
        bool aloneOk = false;
        const double tCapture = Best(
            repeats, [&] { return GetWaveformDataToFile(vi, captured.c_str(), kChannel, kModel, &head) >= 0; }, capOk);
        const double tWriter = Best(
            repeats, [&] { return WriterAlone(alone, head, raw); }, aloneOk);
        const bool same = capOk && aloneOk && varnelo::bench::SameFiles(captured, alone);
        std::printf("%-6s %12.3f %12.3f %7.2fx %s\n", ext, tCapture, tWriter, tCapture / tWriter,
                    same ? "identical" : "DIFFER");
        std::fflush(stdout);
        failures += same ? 0 : 1;
        fs::remove(captured, ec);
        fs::remove(alone, ec);
    }
    Close(&vi);
    if (argc <= 1) fs::remove_all(dir, ec);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
