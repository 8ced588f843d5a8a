// Files of the tests: a fresh folder for the running test, working inside it, and reading an
// output file whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace varnelo::testing {

// An empty folder of the running test's own, below the build tree and named after the test:
// ctest runs the tests in parallel. Its root holds a "." and a blank on purpose, as the folder of
// a checkout may: a test whose outcome depends on the path above its own files (an extension
// taken from a whole name, a path split at blanks) then fails in every checkout, not only in some.
inline std::filesystem::path TestFolder() {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = std::filesystem::path(VARNELO_TEST_BINARY_DIR) / "test files.d" /
                                      (std::string(info->test_suite_name()) + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The current folder is `dir` while this lives, and the one before again after: for a case about
// the extension rule of a whole name, whose name relative to the test's folder holds none of the
// folders above it. gtest runs one test at a time in a process, so no other test sees the change.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path &dir) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InFolder() {
        std::error_code ec;
        std::filesystem::current_path(before_, ec);
    }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    std::filesystem::path before_;
};

// A device on which every write fails, for the checks that a failed write is reported. Opening it
// is the test: wine takes it from the Linux machine too.
inline constexpr const char *kFullDevice = "/dev/full";
inline bool HaveFullDevice() {
    std::FILE *probe = std::fopen(kFullDevice, "wb");
    if (probe == nullptr) return false;
    std::fclose(probe);
    return true;
}

inline std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace varnelo::testing
