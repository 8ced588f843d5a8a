// Scratch files for the fuzz targets: one folder per process, so parallel jobs do not collide.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace varnelo::fuzz {

// Made at first use, removed when the process ends normally.
struct Scratch {
    std::filesystem::path dir;
    Scratch() : dir(std::filesystem::temp_directory_path() / ("varnelo_fuzz_" + std::to_string(getpid()))) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

inline const std::filesystem::path &ScratchDir() {
    static const Scratch scratch;
    return scratch.dir;
}

inline std::string ScratchFile(const std::string &name) { return (ScratchDir() / name).string(); }

inline void WriteBytes(const std::string &path, const std::uint8_t *data, std::size_t size) {
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) __builtin_trap();
    if (size > 0 && std::fwrite(data, 1, size, fp) != size) __builtin_trap();
    std::fclose(fp);
}

}  // namespace varnelo::fuzz
