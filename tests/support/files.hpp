// Reading a test's output file whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace varnelo::testing {

inline std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace varnelo::testing
