// Files that cannot be opened, read or written, and the file types GetDataHead reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/machine_skip.hpp"
#include "support/wave_fixture.hpp"

namespace varnelo::testing {
namespace {

class FileErrors : public WaveFileTest {
protected:
    void SetUp() override {
        WaveFileTest::SetUp();
        source = Path("wave.bin");
        ASSERT_TRUE(WriteCapture(source, SampleHead("Normal"), 64, {Ramp(64)}));
    }
    std::string source;
};

TEST_F(FileErrors, ConversionFailuresShowTheBoxAndReturnMinusOne) {
    const std::string missing = Path("missing.bin");
    const std::string target = Path("out.csv");
    const std::string noDir = Path("no/such/dir/out.csv");
    const std::string folder = dir.string();
    struct Case {
        const char *name;
        const char *from;
        const char *to;
        bool targetMade;  // whether `to` exists afterwards
    } cases[] = {
        {"missing_source", missing.c_str(), target.c_str(), false},
        {"null_source", nullptr, target.c_str(), false},
        {"impossible_target", source.c_str(), noDir.c_str(), false},
        {"null_target", source.c_str(), nullptr, false},
        {"target_is_a_folder", source.c_str(), folder.c_str(), true},
        // Created, but every write fails.
        {"full_device", source.c_str(), kFullDevice, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.to == kFullDevice && !HaveFullDevice()) {
            if (InCi()) ADD_FAILURE() << "no /dev/full (in CI it must run)";
            continue;
        }
        boxes().clear();
        EXPECT_EQ(BinSwitchToCsvFun(c.from, c.to), -1);
        EXPECT_EQ(boxes(), std::vector<std::string>{kFailBox});
        if (c.to != nullptr && c.to != kFullDevice) {  // the device is there whatever happens
            EXPECT_EQ(fs::exists(c.to), c.targetMade);
        }
    }
    EXPECT_TRUE(fs::exists(source)) << "the source is never touched";
}

// A target that is the source itself, under any name, would be emptied before it is read: refused
// by the file's identity, not its name, and the source stays as it was.
TEST_F(FileErrors, ATargetThatIsTheSourceIsRefused) {
    const std::string before = ReadFile(source);
    fs::create_directories(dir / "sub");
    struct Case {
        const char *name;
        std::string to;
        std::function<bool()> make;  // false: this file system cannot make it here
    } cases[] = {
        {"same path", source, [] { return true; }},
        {"another spelling", (dir / "sub" / ".." / "wave.bin").string(), [] { return true; }},
        {"hard link", Path("hard.csv"),
         [&] {
             std::error_code ec;
             fs::create_hard_link(source, Path("hard.csv"), ec);
             return !ec;
         }},
        {"symbolic link", Path("soft.csv"),
         [&] {
             std::error_code ec;
             fs::create_symlink(source, Path("soft.csv"), ec);
             return !ec;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make()) continue;
        boxes().clear();
        EXPECT_EQ(BinSwitchToCsvFun(source.c_str(), c.to.c_str()), -1);
        EXPECT_EQ(boxes(), std::vector<std::string>{kFailBox});
        EXPECT_EQ(ReadFile(source), before);
    }
    // A copy is another file, however alike.
    fs::copy_file(source, Path("copy.bin"));
    EXPECT_EQ(BinSwitchToCsvFun(source.c_str(), Path("copy.bin").c_str()), 0);
    EXPECT_EQ(ReadFile(source), before);
}

// A source that opens but cannot be read, such as a directory, is not an empty waveform file.
TEST_F(FileErrors, AnUnreadableSourceIsRefused) {
    fs::create_directories(dir / "folder.bin");
    boxes().clear();
    EXPECT_EQ(BinSwitchToCsvFun(Path("folder.bin").c_str(), Path("out.csv").c_str()), -1);
    EXPECT_EQ(boxes(), std::vector<std::string>{kFailBox});
    EXPECT_FALSE(fs::exists(Path("out.csv"))) << "nothing is created for it";
    // An empty file is read and converted: it has no records and no rows.
    WriteFile(Path("empty.bin"), "");
    EXPECT_EQ(BinSwitchToCsvFun(Path("empty.bin").c_str(), Path("out.csv").c_str()), 0);
    EXPECT_EQ(ReadConverted(Path("out.csv")), "Time(s),Volt(V)\n");
}

TEST_F(FileErrors, ExistingTargetIsReplaced) {
    const std::string target = Path("out.csv");
    WriteFile(target, std::string(100000, 'x'));
    ASSERT_EQ(BinSwitchToCsvFun(source.c_str(), target.c_str()), 0);
    const std::string text = ReadConverted(target);
    EXPECT_EQ(text.rfind("Model,MDL1000\n", 0), 0u);
    EXPECT_EQ(text.find('x'), std::string::npos);
    EXPECT_TRUE(boxes().empty());
}

// The extension decides: the text after the last ".", whole and case-sensitive.
TEST_F(FileErrors, FileTypesOfGetDataHead) {
    fs::create_directories(dir / "dir.d");
    struct Case {
        const char *name;
        const char *layout;  // the writer's layout for the content
        int result;
    } cases[] = {
        {"a.b.bin", "bin", 0},     {"wave.wfm", "wfm", 0},  {"wave.csv", "csv", 0},   {"wave.txt", "txt", 0},
        {"wave.BIN", "bin", -1},   {"wave.Csv", "csv", -1}, {"wave", "bin", -1},      {"wave.bin.", "bin", -1},
        {"dir.d/wave", "bin", -1}, {"wave.dat", "bin", -1}, {"wave.bins", "bin", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The content in the layout of its own name, made under a name with that extension.
        const std::string made = Path(std::string("made.") + c.layout);
        ASSERT_TRUE(WriteCapture(made, SampleHead("Normal"), 64, {Ramp(64)}));
        fs::rename(made, dir / c.name);
        DataHead got = SentinelHead();
        EXPECT_EQ(GetDataHead(Path(c.name).c_str(), &got), c.result);
        const DataHead untouched = SentinelHead();
        EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got) == 0, c.result == -1);
        if (c.result == 0) {
            EXPECT_EQ(got.PointNumber, 64);
        }
    }
}

TEST_F(FileErrors, GetDataHeadOfNothing) {
    DataHead got = SentinelHead();
    const DataHead untouched = SentinelHead();
    EXPECT_EQ(GetDataHead(Path("missing.bin").c_str(), &got), -1);
    EXPECT_EQ(GetDataHead(Path("missing.csv").c_str(), &got), -1);
    // Files that open but yield no record: empty, or directories under a waveform file's name.
    for (const char *name : {"empty.bin", "empty.wfm", "empty.csv", "empty.txt"}) {
        WriteFile(Path(name), "");
        EXPECT_EQ(GetDataHead(Path(name).c_str(), &got), -1) << name;
    }
    for (const char *name : {"folder.bin", "folder.csv"}) {
        fs::create_directories(dir / name);
        EXPECT_EQ(GetDataHead(Path(name).c_str(), &got), -1) << name;
    }
    EXPECT_EQ(GetDataHead(nullptr, &got), -1);
    EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0);
    EXPECT_EQ(GetDataHead(source.c_str(), nullptr), -1);
    EXPECT_TRUE(boxes().empty()) << "GetDataHead shows no message";
}

// A read-only text file is read: nothing is ever written to it.
TEST_F(FileErrors, ReadOnlyTextFileIsRead) {
    for (const char *ext : {"csv", "txt"}) {
        SCOPED_TRACE(ext);
        const std::string path = Path(std::string("ro.") + ext);
        ASSERT_TRUE(WriteCapture(path, SampleHead("Normal"), 64, {Ramp(64)}));
        const std::string before = ReadFile(path);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        DataHead got = SentinelHead();
        EXPECT_EQ(GetDataHead(path.c_str(), &got), 0);
        EXPECT_EQ(got.PointNumber, 64);
        EXPECT_EQ(ReadFile(path), before);
        fs::permissions(path, fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace varnelo::testing
