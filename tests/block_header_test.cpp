/*
 * Tests waveform::ReadBlockHeader, which reads the header of a definite-length binary block: "#",
 * a character giving the number of length digits, then those decimal digits. The Read helper
 * enters binary mode, queues the bytes on the fake instrument, reads the header, then restores
 * text mode and clears the buffer, so every case starts from the same session state. The cases
 * cover accepted and rejected counts, length digits that arrive over several reads, the exact
 * sequence of reads, and what BinaryModeScope restores when it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/blocks.hpp"
#include "support/session_fixture.hpp"
#include "waveform/block.hpp"

using namespace varnelo::testing;
namespace waveform = varnelo::waveform;

namespace {

class BlockHeaderTest : public SessionTest {
protected:
    // acceptLong is passed straight through; end is handed to fake.Queue, and with false the reads
    // end on MAX_CNT, as ReadsOneTwoAndTheDigits shows. An empty string queues nothing, which
    // gives the "no reply" case.
    waveform::Header Read(const std::string &bytes, bool acceptLong = true, bool end = true) {
        waveform::EnterBinaryMode(handle);
        if (!bytes.empty()) fake.Queue(bytes, end);
        unsigned char cmBuf[64];
        // A known fill instead of whatever was on the stack before the reader writes into the
        // buffer.
        std::memset(cmBuf, 0xEE, sizeof cmBuf);
        waveform::Header h = waveform::ReadBlockHeader(handle, cmBuf, acceptLong);
        waveform::RestoreTextMode(handle);
        ClearBuf(handle);
        return h;
    }
};

}  // namespace

// 'A' means ten length digits and 'B' eleven, each accepted only with acceptLong. 2147483647 is
// the largest int and is accepted, while 2147483648 is one more and is refused. "#0" is refused,
// and "#3000" gives a valid length of 0.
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
        // Length digits are decimal digits only.
        {"a letter among the digits", "#312x", true, false, 0},
        {"letters", "#3abc", true, false, 0},
        {"minus sign", "#3-12", true, false, 0},
        {"plus sign", "#3+12", true, false, 0},
        {"blank", "#3 12", true, false, 0},
        {"not a block", "1.5E+06\n", true, false, 0},
        {"digit count missing", "#", true, false, 0},
        {"bad digit count", "#Z123", true, false, 0},
        {"no reply", "", true, false, 0},
    };
    // The length is compared only for accepted headers; the cases give 0 for refused ones, but
    // that value is not checked.
    for (const Case &c : cases) {
        waveform::Header h = Read(c.bytes, c.acceptLong);
        EXPECT_EQ(h.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(h.length, c.length) << c.name;
        }
    }
}

// Over a network the length digits may come in pieces: a short read is followed by one for the
// digits still missing, until they are all in, or a read delivers nothing or fails.
TEST_F(BlockHeaderTest, LengthDigitsOverSeveralReads) {
    // digitReads lists the traffic after the first four lines: the command's clear and write, and
    // the one-byte reads of '#' and the digit count.
    struct Case {
        const char *name;
        std::vector<Piece> reply;
        bool ok;
        int length;
        Lines digitReads;
    } cases[] = {
        {"in three pieces",
         Paused("#9000001000", {5, 9}),
         true,
         1000,
         {"read 9 -> SUCCESS '000'", "read 6 -> SUCCESS '0010'", "read 2 -> SUCCESS '00'"}},
        {"one at a time",
         Paused("#3123", {3, 4}),
         true,
         123,
         {"read 3 -> SUCCESS '1'", "read 2 -> SUCCESS '2'", "read 1 -> SUCCESS '3'"}},
        {"then nothing", {{"#312"}}, false, 0, {"read 3 -> SUCCESS '12'", "read 1 -> TMO ''"}},
        {"a read that fails", {{"#312", false}, {"", false, true}, {"3"}}, false, 0, {"read 3 -> TMO '12'"}},
        {"a sign in the second piece",
         Paused("#41-23", {3}),
         false,
         0,
         {"read 4 -> SUCCESS '1'", "read 3 -> SUCCESS '-23'"}},
    };
    // Trace of "in three pieces": the reply is cut at 5 and 9 into "#9000", "0010" and "00"; after
    // '#' and '9' the read of 9 gets "000", the read of the 6 still missing gets "0010", and the
    // read of 2 gets "00".
    for (const Case &c : cases) {
        waveform::EnterBinaryMode(handle);
        fake.ClearLog();
        fake.Answer("q\n", c.reply);
        SendCommand(handle, "q");
        unsigned char cmBuf[64];
        waveform::Header h = waveform::ReadBlockHeader(handle, cmBuf, true);
        // "a read that fails": once the read of 3 ends in TMO no further read is made, although a
        // piece holding the last digit is still queued. "a sign in the second piece" shows that
        // every piece is checked for digits.
        EXPECT_EQ(h.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(h.length, c.length) << c.name;
        }
        Lines t = Traffic();
        EXPECT_EQ(Lines(t.begin() + 4, t.end()), c.digitReads) << c.name;
        waveform::RestoreTextMode(handle);
        ClearBuf(handle);
    }
}

// With end false each read stops on its count, so the header takes exactly 1 + 1 + 9 bytes; the
// final "clear" comes from ClearBuf after text mode is restored.
TEST_F(BlockHeaderTest, ReadsOneTwoAndTheDigits) {
    fake.ClearLog();
    waveform::Header h = Read("#9000000010", true, false);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.length, 10);
    EXPECT_EQ(Traffic(),
              (Lines{"attr TERMCHAR_EN 0", "attr SUPPRESS_END_EN 0", "read 1 -> MAX_CNT '#'", "read 1 -> MAX_CNT '9'",
                     "read 9 -> MAX_CNT '000000010'", "attr TERMCHAR_EN 1", "attr SUPPRESS_END_EN 1", "clear"}));
}

// The timeout is set to 80000 first to show that RestoreDefault puts back 10000 rather than the
// value found; it is set after the two text-mode attributes are restored.
TEST_F(BlockHeaderTest, ScopeRestoresTextModeAndTheTimeout) {
    varnelo::platform::visa::SetAttribute(static_cast<ViSession>(handle), VI_ATTR_TMO_VALUE, 80000);
    fake.ClearLog();
    {
        waveform::BinaryModeScope scope(handle, waveform::BinaryModeScope::Timeout::RestoreDefault);
        EXPECT_EQ(fake.Attribute(static_cast<ViSession>(handle), VI_ATTR_TERMCHAR_EN), 0u);
    }
    EXPECT_EQ(Traffic(), (Lines{"attr TERMCHAR_EN 0", "attr SUPPRESS_END_EN 0", "attr TERMCHAR_EN 1",
                                "attr SUPPRESS_END_EN 1", "attr TMO_VALUE 10000"}));
}
