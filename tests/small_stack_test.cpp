// The exports that write files, called on a thread with a 64 KiB stack as a host may call them:
// none of their frames may step over the stack's guard page. Their results and files must be
// those of the same calls on the test's own thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "support/file_export_fixture.hpp"
#include "support/wave_fixture.hpp"

using namespace varnelo::testing;
namespace fs = std::filesystem;

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNELO_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VARNELO_TEST_ADDRESS_SANITIZER)
// AddressSanitizer puts a redzone around every local (and its build here is a debug build that
// inlines nothing), so frames are larger by design there: the thread gets four times the room.
constexpr std::size_t kStackSize = 4 * 64 * 1024;
#else
constexpr std::size_t kStackSize = 64 * 1024;
#endif

// A host's own frames lie on the thread's stack below its call into the library: here they take a
// quarter of it. Their address goes to a volatile pointer, so the compiler must make them.
char *volatile hostFrames = nullptr;
[[gnu::noinline]] void CallBelowHostFrames(const std::function<void()> &body) {
    char frames[kStackSize / 4];
    hostFrames = frames;
    body();
    hostFrames = nullptr;
}

// Runs `body` on a new thread with a stack of `size` bytes, below the host's frames, and waits for
// it; false when no such thread could be started.
bool RunOnStack(std::size_t size, const std::function<void()> &body) {
    void *arg = const_cast<std::function<void()> *>(&body);
#ifdef _WIN32
    // A reservation of that size: the stack cannot grow past it.
    const auto start = [](LPVOID p) -> DWORD {
        CallBelowHostFrames(*static_cast<std::function<void()> *>(p));
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, size, start, arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
#else
    const auto start = [](void *p) -> void * {
        CallBelowHostFrames(*static_cast<std::function<void()> *>(p));
        return nullptr;
    };
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attr, size) == 0 && pthread_create(&thread, &attr, start, arg) == 0;
    pthread_attr_destroy(&attr);
    if (started) pthread_join(thread, nullptr);
    return started;
#endif
}

// Blocks larger than the file's 16 KiB output block and the converter's input block, and no
// multiple of the 1024-byte data chunk, so that the last read of each ends short.
constexpr std::size_t kPoints = 40000;
constexpr std::size_t kImageBytes = 20000;
constexpr std::size_t kTracePoints = 3000;

struct Files {
    std::string csv, bin, converted, image;
};

// What the calls return, and what the transfers into memory stored.
struct Results {
    int csv, bin, converted, image, bytes, words;
    std::vector<unsigned char> data;
    std::vector<unsigned short> trace;
};

class SmallStackTest : public FileExportTest {
protected:
    void SetUp() override {
        FileExportTest::SetUp();
        AnswerBlocks(kPoints, 2 * kTracePoints, kImageBytes);
        boxes.emplace();
    }
    void TearDown() override {
        boxes.reset();
        FileExportTest::TearDown();
    }

    Files In(const std::string &folder) const {
        fs::create_directories(dir / folder);
        const auto path = [&](const char *name) { return (dir / folder / name).string(); };
        return {path("w.csv"), path("w.bin"), path("converted.csv"), path("screen.bmp")};
    }

    // The captures to .csv and .bin, the .bin converted, the screen image, and the two transfers
    // into memory with the largest frames of the library.
    Results Write(const Files &f) {
        Results r{};
        r.csv = GetWaveformDataToFile(handle, f.csv.c_str(), 1, "SIM", &head);
        r.bin = GetWaveformDataToFile(handle, f.bin.c_str(), 1, "SIM", &head);
        r.converted = BinSwitchToCsvFun(f.bin.c_str(), f.converted.c_str());
        r.image = GetWaveformImage(handle, f.image.c_str());
        r.data.resize(kPoints);
        int length = 0;
        r.bytes = GetWaveFormData(handle, 1, r.data.data(), &length);
        r.trace.resize(kTracePoints);
        r.words = SaveScreenWaveformWord(handle, 1, r.trace.data(), &length);
        return r;
    }

    std::optional<RecordedBoxes> boxes;
};

std::size_t LineCount(const std::string &text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST_F(SmallStackTest, FileExportsOnA64KiBStack) {
    const Files normal = In("normal");
    const Results expected = Write(normal);
    ASSERT_EQ(expected.csv, VI_SUCCESS);
    ASSERT_EQ(expected.bin, VI_SUCCESS);
    ASSERT_EQ(expected.converted, 0);
    ASSERT_EQ(expected.image, VI_SUCCESS);
    ASSERT_EQ(expected.bytes, VI_SUCCESS);
    ASSERT_EQ(expected.words, 0);

    const Files small = In("small");
    Results got{-2, -2, -2, -2, -2, -2, {}, {}};
    ASSERT_TRUE(RunOnStack(kStackSize, [&] { got = Write(small); })) << "no thread with a stack of " << kStackSize;
    EXPECT_EQ(got.csv, expected.csv);
    EXPECT_EQ(got.bin, expected.bin);
    EXPECT_EQ(got.converted, expected.converted);
    EXPECT_EQ(got.image, expected.image);
    EXPECT_EQ(got.bytes, expected.bytes);
    EXPECT_EQ(got.words, expected.words);
    EXPECT_TRUE(RecordedBoxes::Shown().empty());

    const std::string csv = ReadFile(small.csv);
    EXPECT_EQ(LineCount(csv), 16 + 1 + kPoints) << "records, title, rows";
    EXPECT_TRUE(csv == ReadFile(normal.csv));
    const std::string bin = ReadFile(small.bin);
    EXPECT_EQ(bin.size(), 1024 + 4 * kPoints);
    EXPECT_TRUE(bin == ReadFile(normal.bin));
    const std::string converted = ReadFile(small.converted);
    EXPECT_EQ(LineCount(converted), 16 + 1 + kPoints);
    EXPECT_TRUE(converted == ReadFile(normal.converted));
    EXPECT_TRUE(ReadFile(small.image) == Pattern(kImageBytes));
    EXPECT_TRUE(got.data == expected.data);
    EXPECT_TRUE(got.trace == expected.trace);
}
