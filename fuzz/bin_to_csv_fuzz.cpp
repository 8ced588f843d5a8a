// Arbitrary file bytes converted by BinSwitchToCsvFun. Both files open, so the result is 0, and
// the output holds no row the source does not hold: at most the 16 record lines, the title line
// and one line per whole 4-byte sample behind the header.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Varnelo.h"
#include "fuzz_files.hpp"
#include "platform/runtime.hpp"

namespace {

bool Start(void *) { return true; }
void Stop() {}
void NoBox(const char *, const char *) {}
const varnelo::platform::runtime::Hooks kQuiet = {Start, Stop, NoBox};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    varnelo::platform::runtime::SetHooks(&kQuiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string source = varnelo::fuzz::ScratchFile("source.bin");
    static const std::string target = varnelo::fuzz::ScratchFile("target.csv");
    varnelo::fuzz::WriteBytes(source, data, size);
    if (BinSwitchToCsvFun(source.c_str(), target.c_str()) != 0) __builtin_trap();

    std::FILE *fp = std::fopen(target.c_str(), "rb");
    if (fp == nullptr) __builtin_trap();
    std::size_t lines = 0;
    for (int c; (c = std::fgetc(fp)) != EOF;) lines += c == '\n';
    std::fclose(fp);
    const std::size_t samples = size > 1024 ? (size - 1024) / 4 : 0;
    if (lines > 16 + 1 + samples) __builtin_trap();
    return 0;
}
