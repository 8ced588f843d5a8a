#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/blocks.hpp"
#include "support/session_fixture.hpp"
#include "waveform/block.hpp"

using namespace varnelo::testing;
namespace block = varnelo::block;

namespace {

class BlockHeaderTest : public SessionTest {
protected:
    block::Header Read(const std::string &bytes, bool acceptLong = true, bool end = true) {
        block::EnterBinaryMode(handle);
        if (!bytes.empty()) fake.Queue(bytes, end);
        unsigned char cmBuf[64];
        std::memset(cmBuf, 0xEE, sizeof cmBuf);
        block::Header h = block::ReadBlockHeader(handle, cmBuf, acceptLong);
        block::RestoreTextMode(handle);
        ClearBuf(handle);
        return h;
    }
};

}  // namespace

TEST_F(BlockHeaderTest, Counts) {
    struct Case {
        const char *name;
        std::string bytes;
        bool acceptLong;
        bool ok;
        int length;
    } cases[] = {
        {"nine digits", "#9000001000", true, true, 1000},
        {"A: ten digits", "#A0000000042", true, true, 42},
        {"B: eleven digits", "#B00000000042", true, true, 42},
        {"largest count", "#A2147483647", true, true, 2147483647},
        {"ten digits beyond 32 bits", "#A2147483648", true, false, 0},
        {"eleven nines", "#B99999999999", true, false, 0},
        {"A without long counts", "#A0000000042", false, false, 0},
        {"B without long counts", "#B00000000042", false, false, 0},
        {"indefinite length", "#0", true, false, 0},
        {"zero count", "#3000", true, true, 0},
        {"atoi stops at a non-digit", "#312x", true, true, 12},
        {"minus sign", "#3-12", true, true, -12},
        {"not a block", "1.5E+06\n", true, false, 0},
        {"digit count missing", "#", true, false, 0},
        {"bad digit count", "#Z123", true, false, 0},
        {"no reply", "", true, false, 0},
    };
    for (const Case &c : cases) {
        block::Header h = Read(c.bytes, c.acceptLong);
        EXPECT_EQ(h.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(h.length, c.length) << c.name;
        }
    }
}

TEST_F(BlockHeaderTest, ShortLengthDigitsAreMalformed) {
    block::Header h = Read("#312", true, true);  // END after two of three digits
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(Traffic()[4], "read 3 -> SUCCESS '12'");
}

TEST_F(BlockHeaderTest, ReadsOneTwoAndTheDigits) {
    fake.ClearLog();
    block::Header h = Read("#9000000010", true, false);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(Traffic(), (Lines{"attr TERMCHAR_EN 0", "attr SUPPRESS_END_EN 0", "read 1 -> MAX_CNT '#'",
                                "read 1 -> MAX_CNT '9'", "read 9 -> MAX_CNT '000000010'", "attr TERMCHAR_EN 1",
                                "attr SUPPRESS_END_EN 1", "clear"}));
}

TEST_F(BlockHeaderTest, ScopeRestoresTextModeAndTheTimeout) {
    varnelo::visa::SetAttribute(static_cast<ViSession>(handle), VI_ATTR_TMO_VALUE, 80000);
    fake.ClearLog();
    {
        block::BinaryModeScope scope(handle, block::BinaryModeScope::Timeout::RestoreDefault);
        EXPECT_EQ(fake.Attribute(static_cast<ViSession>(handle), VI_ATTR_TERMCHAR_EN), 0u);
    }
    EXPECT_EQ(Traffic(), (Lines{"attr TERMCHAR_EN 0", "attr SUPPRESS_END_EN 0", "attr TERMCHAR_EN 1",
                                "attr SUPPRESS_END_EN 1", "attr TMO_VALUE 10000"}));
}
