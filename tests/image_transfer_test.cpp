/*
 * Tests GetWaveformImage against the fake VISA session: the exact traffic of a block transfer into
 * a file, how the image type is taken from the file name, and the refusal of types that could end
 * the command, of a null name and of handle 0. The Outcomes table maps each kind of reply to a
 * result code and to the file left behind, if any. Every fixture test writes into its own test
 * folder, kept in dir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/blocks.hpp"
#include "support/files.hpp"
#include "support/machine_skip.hpp"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;
namespace fs = std::filesystem;

namespace {

// Adds the per-test folder to the session fixture, filled after the base SetUp.
class ImageTransferTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        dir = TestFolder();
    }
    fs::path dir;
};

}  // namespace

// Before the write, termination and END suppression are switched off and the buffer is cleared
// twice. Then come the header reads: '#', the digit count '4', and the four-digit count 1500. The
// data follows in 1024-byte reads, and the last three lines restore text mode, 13 lines in all.
TEST_F(ImageTransferTest, TrafficOfA1500ByteImage) {
    std::string image = Pattern(1500);
    fake.Answer(":WAVeform:IMAGe? bmp\n", Block(image));
    fs::path file = dir / "screen.bmp";
    EXPECT_EQ(GetWaveformImage(handle, file.string().c_str()), VI_SUCCESS);
    EXPECT_EQ(ReadFile(file), image);
    Lines t = Traffic();
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ(Lines(t.begin(), t.begin() + 8),
              (Lines{"attr TERMCHAR_EN 0", "attr SUPPRESS_END_EN 0", "clear", "clear", "write :WAVeform:IMAGe? bmp\\n",
                     "read 1 -> MAX_CNT '#'", "read 1 -> MAX_CNT '4'", "read 4 -> MAX_CNT '1500'"}));
    EXPECT_EQ(fake.events[8].count, 1024u);
    EXPECT_EQ(fake.events[8].bytes.size(), 1024u);
    // 1500 - 1024 = 476 data bytes, plus the line feed that ends the block, make 477.
    EXPECT_EQ(fake.events[9].bytes.size(), 477u) << "476 data bytes and the terminator";
    EXPECT_EQ(Lines(t.begin() + 10, t.end()), (Lines{"clear", "attr TERMCHAR_EN 1", "attr SUPPRESS_END_EN 1"}));
}

// The type is the text after the last "." of the whole name, folders included: the names are
// relative to the test's folder, so that no folder above it (its root has a ".") takes part.
TEST_F(ImageTransferTest, ImageTypeFromTheName) {
    // name is the file name passed in, and type is the text expected after "IMAGe? " in the query.
    struct Case {
        std::string name;
        std::string type;
    } cases[] = {
        {"a.b.PNG", "PNG"},
        {"noext", ""},
        {"trailing.", ""},
        {"dir.d/shot", "d/shot"},
    };
    // The folder must exist for "dir.d/shot" to be written. Its dot gives the type "d/shot".
    fs::create_directories(dir / "dir.d");
    const InFolder inDir(dir);
    for (const Case &c : cases) {
        // The type goes into the query verbatim and is empty when the name has no dot or ends in
        // one.
        std::string line = ":WAVeform:IMAGe? " + c.type + "\n";
        fake.Answer(line, Block("img"));
        EXPECT_EQ(GetWaveformImage(handle, c.name.c_str()), VI_SUCCESS) << c.name;
        EXPECT_EQ(ReadFile(dir / c.name), "img") << c.name;
    }
}

TEST_F(ImageTransferTest, AnImageTypeThatWouldEndTheCommandIsRefused) {
    // A ';', a line feed or a DEL byte in the type is refused before any traffic, and no file is
    // created.
    for (const char *name : {"shot.bmp;*RST", "shot.bm\np", "shot.b\x7F"}) {
        fake.ClearLog();
        fs::path file = dir / name;
        EXPECT_EQ(GetWaveformImage(handle, file.string().c_str()), -1);
        EXPECT_TRUE(fake.events.empty());
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(GetWaveformImage(handle, nullptr), -1);
}

// file gives the expected contents, or "-" where no file may exist. A zero count makes an empty
// file. Counts that are signed, have a letter for the digit count, or have no block header at all
// leave no file. After a timeout the bytes that did arrive are kept. For example, "#42000"
// followed by 1500 bytes and a line feed leaves those 1501 bytes in the file.
TEST_F(ImageTransferTest, Outcomes) {
    struct Case {
        const char *name;
        std::vector<Piece> reply;
        int result;
        std::string file;  // "-": no file
    } cases[] = {
        {"zero count", {{"#10\n"}}, VI_SUCCESS, ""},
        {"long count refused", {{"#A0000000003abc\n"}}, -1, "-"},
        {"malformed", {{"BM....\n"}}, -1, "-"},
        {"exact multiple of 1024", {{Block(Pattern(1024))}}, VI_SUCCESS_MAX_CNT, Pattern(1024)},
        {"stall in the middle",
         {{"#42000", false}, {Pattern(1500), false}, {"", false, true}},
         VI_ERROR_TMO,
         Pattern(1500)},
        {"first read fails", {{"#15", false}}, VI_ERROR_TMO, ""},
        {"signed count", {{"#3-12\n"}}, -1, "-"},
        {"pauses in the data", Paused(Block(Pattern(3000)), {4 + 100, 4 + 1500, 4 + 3000}), VI_SUCCESS, Pattern(3000)},
        {"complete, no END after it", {{"#41500" + Pattern(1500), false}}, VI_ERROR_TMO, Pattern(1500)},
        {"complete, line feed without END", {{"#41500" + Pattern(1500) + "\n", false}}, VI_ERROR_TMO, Pattern(1500)},
        {"header announces more than comes", {{"#42000" + Pattern(1500) + "\n"}}, VI_ERROR_TMO, Pattern(1500) + "\n"},
        {"success for nothing", {{"#42000" + Pattern(1500)}, {"", false, true, VI_SUCCESS}}, -1, Pattern(1500)},
    };
    for (const Case &c : cases) {
        fs::path file = dir / "img.bmp";
        // Removed first, so a case expecting no file is not fooled by the previous case's output.
        fs::remove(file);
        fake.Answer(":WAVeform:IMAGe? bmp\n", c.reply);
        EXPECT_EQ(GetWaveformImage(handle, file.string().c_str()), c.result) << c.name;
        if (c.file == "-") {
            EXPECT_FALSE(fs::exists(file)) << c.name;
        } else {
            EXPECT_EQ(ReadFile(file), c.file) << c.name;
        }
        // Whatever the outcome, termination is on again afterwards.
        EXPECT_EQ(fake.Attribute(static_cast<ViSession>(handle), VI_ATTR_TERMCHAR_EN), 1u) << c.name;
    }
}

// A path whose folder does not exist gives -1, yet the last three traffic lines still restore text
// mode.
TEST_F(ImageTransferTest, AFileThatCannotBeWrittenIsReported) {
    fake.Answer(":WAVeform:IMAGe? bmp\n", Block(Pattern(3000)));
    fs::path missing = dir / "no-such-dir" / "img.bmp";
    EXPECT_EQ(GetWaveformImage(handle, missing.string().c_str()), -1);
    Lines t = Traffic();
    EXPECT_EQ(Lines(t.end() - 3, t.end()), (Lines{"clear", "attr TERMCHAR_EN 1", "attr SUPPRESS_END_EN 1"}));
    if (!HaveFullDevice()) VARNELO_SKIP_OR_FAIL_IN_CI("no /dev/full");
    // kFullDevice has no ".", so the expected query carries an empty type.
    fake.Answer(":WAVeform:IMAGe? \n", Block(Pattern(3000)));
    EXPECT_EQ(GetWaveformImage(handle, kFullDevice), -1) << "a failed write";
}

// Without the fixture no session is open, and handle 0 must be refused before any VISA event.
TEST(ImageTransferRefusal, ZeroHandle) {
    FakeVisa fake;
    ResetMessage();
    EXPECT_EQ(GetWaveformImage(0, "x.bmp"), -1);
    EXPECT_EQ(Message(), kClosedMessage);
    EXPECT_TRUE(fake.events.empty());
}
