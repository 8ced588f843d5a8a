// Files of the tests: a fresh folder for the running test, and reading an output file whole.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace varnelo::testing {

// An empty folder of the running test's own, below the build tree and named after the test:
// ctest runs the tests in parallel. The name holds no ".", which would count as the start of an
// extension in the file names below it.
inline std::filesystem::path TestFolder() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = std::filesystem::path(VARNELO_TEST_BINARY_DIR) / "test_files" /
                                      (std::string(info->test_suite_name()) + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace varnelo::testing
