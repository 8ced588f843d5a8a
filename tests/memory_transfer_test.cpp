/*
 * Tests transfers into caller memory. GetWaveFormData and SaveScreenWaveformByte fill bytes, and
 * SaveScreenWaveformWord fills 16-bit words. Each test scripts the fake's reply to the query and
 * checks the result code, the reported length, what was stored and often the traffic.
 * ExpectTextMode then checks that the transfer left the session answering a text query. Refusal
 * tests check that a malformed count or a zero handle leaves the outputs as they were.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/blocks.hpp"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;

namespace {

// Adds a text-mode check and the channel 1 data query to the session fixture.
class MemoryTransferTest : public SessionTest {
protected:
    // After any transfer the session answers a text query in text mode.
    void ExpectTextMode() {
        fake.Answer("*IDN?\n", "id\n");
        char idn[8] = {};
        // VI_SUCCESS_TERM_CHAR shows that the read ended on the line feed, so termination is
        // enabled again. "id" comes back without its line feed.
        EXPECT_EQ(IDN(handle, idn), VI_SUCCESS_TERM_CHAR);
        EXPECT_STREQ(idn, "id");
    }
    // The byte query for channel 1 that most tests here answer.
    const std::string query = ":WAVeform:DATA? C1\n";
};

}  // namespace

// Block(data, 9) writes the count with nine digits: '#', '9', "000000010", then 10 data bytes and
// a line feed read on its own. length goes from -5 to 10, and buf[10] keeps 0xEE, so nothing past
// the count is stored. The BYTE format is sent before the attributes change.
TEST_F(MemoryTransferTest, ByteTransferTraffic) {
    std::string data = Pattern(10);
    fake.Answer(query, Block(data, 9));
    std::vector<unsigned char> buf(16, 0xEE);
    int length = -5;
    EXPECT_EQ(GetWaveFormData(handle, 1, buf.data(), &length), VI_SUCCESS);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 10), data);
    EXPECT_EQ(buf[10], 0xEE);
    EXPECT_EQ(Traffic(),
              (Lines{"clear", "write :WAVeform:FORMat BYTE\\n", "attr TERMCHAR_EN 0", "attr SUPPRESS_END_EN 0", "clear",
                     "clear", "write :WAVeform:DATA? C1\\n", "read 1 -> MAX_CNT '#'", "read 1 -> MAX_CNT '9'",
                     "read 9 -> MAX_CNT '000000010'", "read 10 -> MAX_CNT '" + Escape(data) + "'",
                     "read 1 -> SUCCESS '\\n'", "attr TERMCHAR_EN 1", "attr SUPPRESS_END_EN 1"}));
}

TEST_F(MemoryTransferTest, ScreenBytesUseTheTraceQuery) {
    // Screen transfers use the TRACe query with the channel number, here C3.
    fake.Answer(":WAVeform:TRACe? C3\n", Block("ab"));
    char buf[2];
    int length = 0;
    EXPECT_EQ(SaveScreenWaveformByte(handle, 3, buf, &length), VI_SUCCESS);
    EXPECT_EQ(std::string(buf, 2), "ab");
}

// length -5 means the length was not written, and data is compared only over its own size. A
// refused count leaves length at -5. A stall or an over-long count writes what came, e.g. "abc\n",
// with the line feed taken as data. "no terminator" stores all 5 bytes and reports length 5, yet
// returns -1 because X follows the data. A line feed without END gives VI_SUCCESS_MAX_CNT.
TEST_F(MemoryTransferTest, ByteTransferOutcomes) {
    struct Case {
        const char *name;
        std::vector<Piece> reply;
        int result;
        int length;  // -5: not written
        std::string data;
    } cases[] = {
        {"zero count", {{"#10\n"}}, VI_SUCCESS, 0, ""},
        {"signed count is malformed", {{"#2-5\n"}}, -1, -5, ""},
        {"letters for digits", {{"#3abc\n"}}, -1, -5, ""},
        {"pauses in the data", Paused("#15abcde\n", {4, 6, 8}), VI_SUCCESS, 5, "abcde"},
        {"header announces more than comes", {{"#9000000010abc\n"}}, -1, -5, "abc\n"},
        {"stall in the middle", {{"#15abc", false}, {"", false, true}}, -1, -5, "abc"},
        {"keeps coming after a timeout", {{"#15abc", false}, {"", false, true}, {"de\n"}}, VI_SUCCESS, 5, "abcde"},
        {"no terminator", {{"#15abcdeX"}}, -1, 5, "abcde"},
        {"nothing after the data", {{"#15abcde", false}}, -1, 5, "abcde"},
        {"terminator without END", {{"#15abcde\n", false}}, VI_SUCCESS_MAX_CNT, 5, "abcde"},
        {"malformed header", {{"junk\n"}}, -1, -5, ""},
    };
    for (const Case &c : cases) {
        fake.Answer(query, c.reply);
        unsigned char buf[16];
        // Zeroed for each case, so bytes from an earlier case cannot pass for this one's data.
        std::memset(buf, 0, sizeof buf);
        int length = -5;
        EXPECT_EQ(GetWaveFormData(handle, 1, buf, &length), c.result) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), c.data.size()), c.data) << c.name;
        ExpectTextMode();
    }
}

TEST_F(MemoryTransferTest, NullBufferIsNeverWritten) {
    // A non-empty block with a null buffer gives -1, while an empty block has nothing to store and
    // succeeds.
    fake.Answer(query, Block("abc"));
    EXPECT_EQ(GetWaveFormData(handle, 1, nullptr, nullptr), -1);
    fake.Answer(query, Block(""));
    EXPECT_EQ(GetWaveFormData(handle, 1, nullptr, nullptr), VI_SUCCESS);
    ExpectTextMode();
}

TEST_F(MemoryTransferTest, WordTransfer) {
    // Bytes pair up low byte first: 01 02 gives 0x0201 and FF 00 gives 0x00FF. Four bytes fill two
    // words, so words[2] stays 9, and the reported length counts bytes, 4.
    fake.Answer(":WAVeform:TRACe? C2\n", Block(std::string("\x01\x02\xFF\x00", 4)));
    unsigned short words[4] = {9, 9, 9, 9};
    int length = 0;
    EXPECT_EQ(SaveScreenWaveformWord(handle, 2, words, &length), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(words[0], 0x0201);
    EXPECT_EQ(words[1], 0x00FF);
    EXPECT_EQ(words[2], 9);
    EXPECT_EQ(Traffic()[1], "write :WAVeform:FORMat WORD\\n");
}

// The data reads of a word transfer, with the words stored and the length reported. A word whose
// bytes come in two reads is put together; a read that delivers nothing ends the transfer with -1
// and no terminator read; an odd count ends with a word of one byte.
TEST_F(MemoryTransferTest, WordTransferOutcomes) {
    // Fills every word slot, so slots the transfer never reached can be seen.
    constexpr unsigned short kUntouched = 0x5A5A;
    struct Case {
        const char *name;
        std::vector<Piece> reply;
        int result;
        int length;
        std::vector<unsigned short> words;
        // The data and terminator reads, after the ten setup and header lines.
        Lines reads;  // after the header
    } cases[] = {
        {"split word",
         Paused("#14abcd\n", {4}),
         0,
         4,
         {'a' + 256 * 'b', 'c' + 256 * 'd', kUntouched},
         {"read 2 -> SUCCESS 'a'", "read 1 -> MAX_CNT 'b'", "read 2 -> MAX_CNT 'cd'", "read 1 -> SUCCESS '\\n'"}},
        {"keeps coming after a timeout",
         {{"#14a", false}, {"", false, true}, {"bcd\n"}},
         0,
         4,
         {'a' + 256 * 'b', 'c' + 256 * 'd', kUntouched},
         {"read 2 -> TMO 'a'", "read 1 -> MAX_CNT 'b'", "read 2 -> MAX_CNT 'cd'", "read 1 -> SUCCESS '\\n'"}},
        {"odd count",
         {{"#13abc\n"}},
         0,
         3,
         {'a' + 256 * 'b', 'c', kUntouched},
         {"read 2 -> MAX_CNT 'ab'", "read 1 -> MAX_CNT 'c'", "read 1 -> SUCCESS '\\n'"}},
        {"stops sending",
         {{"#210ab", false}},
         -1,
         2,
         {'a' + 256 * 'b', kUntouched, kUntouched},
         {"read 2 -> MAX_CNT 'ab'", "read 2 -> TMO ''"}},
        {"stops inside a word",
         {{"#14abc"}},
         -1,
         3,
         {'a' + 256 * 'b', 'c', kUntouched},
         {"read 2 -> MAX_CNT 'ab'", "read 2 -> SUCCESS 'c'", "read 1 -> TMO ''"}},
        {"nothing reported as success",
         {{"#14ab", false}, {"", false, true, VI_SUCCESS}},
         -1,
         2,
         {'a' + 256 * 'b', kUntouched, kUntouched},
         {"read 2 -> MAX_CNT 'ab'", "read 2 -> SUCCESS ''"}},
        {"no terminator",
         {{"#12abX"}},
         -1,
         2,
         {'a' + 256 * 'b', kUntouched, kUntouched},
         {"read 2 -> MAX_CNT 'ab'", "read 1 -> SUCCESS 'X'"}},
        {"zero count", {{"#10\n"}}, 0, 0, {kUntouched, kUntouched, kUntouched}, {"read 1 -> SUCCESS '\\n'"}},
    };
    for (const Case &c : cases) {
        fake.Answer(":WAVeform:TRACe? C1\n", c.reply);
        fake.ClearLog();
        // nowMs is the fake's clock, which moves when a read times out. A 10000 ms limit allows
        // one timeout per case.
        const std::uint64_t before = fake.nowMs;
        std::vector<unsigned short> words(3, kUntouched);
        int length = -5;
        EXPECT_EQ(SaveScreenWaveformWord(handle, 1, words.data(), &length), c.result) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(words, c.words) << c.name;
        Lines t = Traffic();
        ASSERT_GE(t.size(), 12u) << c.name;
        // Skips the ten setup and header lines and the two attribute lines that restore text mode.
        EXPECT_EQ(Lines(t.begin() + 10, t.end() - 2), c.reads) << c.name;
        EXPECT_LE(fake.nowMs - before, 10000u) << c.name << ": at most one timeout";
        ExpectTextMode();
    }
}

TEST_F(MemoryTransferTest, WordTransferRefusesASignedCount) {
    // "#2-4" is refused before any data is read, so length stays 99 and the word stays 7.
    fake.Answer(":WAVeform:TRACe? C1\n", "#2-4\n");
    unsigned short words[1] = {7};
    int length = 99;
    EXPECT_EQ(SaveScreenWaveformWord(handle, 1, words, &length), -1);
    EXPECT_EQ(length, 99);
    EXPECT_EQ(words[0], 7);
}

// A header that announces more than the instrument sends costs one timeout in every transfer
// into memory, not one per missing byte or word.
TEST_F(MemoryTransferTest, ALyingHeaderCostsOneTimeout) {
    // The header announces 100000 bytes but only ten and a line feed come. The buffers are sized
    // for the announced count, and the fake clock must move exactly 10000 ms, one timeout.
    for (const char *line : {":WAVeform:DATA? C1\n", ":WAVeform:TRACe? C1\n"}) {
        fake.Answer(line, "#9000100000abcdefghij\n");
        std::vector<unsigned char> bytes(100000);
        std::vector<unsigned short> words(50000);
        int length = -5;
        std::uint64_t before = fake.nowMs;
        // The byte query goes to GetWaveFormData, the TRACe query to SaveScreenWaveformWord.
        const int result = std::string(line).find("DATA") != std::string::npos
                               ? GetWaveFormData(handle, 1, bytes.data(), &length)
                               : SaveScreenWaveformWord(handle, 1, words.data(), &length);
        EXPECT_EQ(result, -1) << line;
        EXPECT_EQ(fake.nowMs - before, 10000u) << line;
        ExpectTextMode();
    }
}

// With no fixture session, handle 0 must be refused by all three transfers without a VISA event.
// length stays 77.
TEST(MemoryTransferRefusal, ZeroHandleSendsNothing) {
    FakeVisa fake;
    unsigned char buf[4] = {1, 2, 3, 4};
    unsigned short words[2] = {5, 6};
    int length = 77;
    ResetMessage();
    EXPECT_EQ(GetWaveFormData(0, 1, buf, &length), -1);
    EXPECT_EQ(SaveScreenWaveformByte(0, 1, reinterpret_cast<char *>(buf), &length), -1);
    EXPECT_EQ(SaveScreenWaveformWord(0, 1, words, &length), -1);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(Message(), kClosedMessage);
    EXPECT_TRUE(fake.events.empty());
}
