#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/blocks.hpp"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;

namespace {

class MemoryTransferTest : public SessionTest {
protected:
    // After any transfer the session answers a text query in text mode.
    void ExpectTextMode() {
        fake.Answer("*IDN?\n", "id\n");
        char idn[8] = {};
        EXPECT_EQ(IDN(handle, idn), VI_SUCCESS_TERM_CHAR);
        EXPECT_STREQ(idn, "id");
    }
    const std::string query = ":WAVeform:DATA? C1\n";
};

}  // namespace

TEST_F(MemoryTransferTest, ByteTransferTraffic) {
    std::string data = Pattern(10);
    fake.Answer(query, Block(data, 9));
    std::vector<unsigned char> buf(16, 0xEE);
    int length = -5;
    EXPECT_EQ(GetWaveFormData(handle, 1, buf.data(), &length), VI_SUCCESS);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 10), data);
    EXPECT_EQ(buf[10], 0xEE);
    EXPECT_EQ(Traffic(), (Lines{"clear", "write :WAVeform:FORMat BYTE\\n", "attr TERMCHAR_EN 0",
                                "attr SUPPRESS_END_EN 0", "clear", "clear", "write :WAVeform:DATA? C1\\n",
                                "read 1 -> MAX_CNT '#'", "read 1 -> MAX_CNT '9'", "read 9 -> MAX_CNT '000000010'",
                                "read 10 -> MAX_CNT '" + Escape(data) + "'", "read 1 -> SUCCESS '\\n'",
                                "attr TERMCHAR_EN 1", "attr SUPPRESS_END_EN 1"}));
}

TEST_F(MemoryTransferTest, ScreenBytesUseTheTraceQuery) {
    fake.Answer(":WAVeform:TRACe? C3\n", Block("ab"));
    char buf[2];
    int length = 0;
    EXPECT_EQ(SaveScreenWaveformByte(handle, 3, buf, &length), VI_SUCCESS);
    EXPECT_EQ(std::string(buf, 2), "ab");
}

TEST_F(MemoryTransferTest, ByteTransferOutcomes) {
    struct Case {
        const char *name;
        std::vector<Piece> reply;
        int result;
        int length;  // -5: not written
        std::string data;
    } cases[] = {
        {"zero count", {{"#10\n"}}, VI_SUCCESS, 0, ""},
        {"negative count", {{"#2-5\n"}}, -1, -5, ""},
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
        std::memset(buf, 0, sizeof buf);
        int length = -5;
        EXPECT_EQ(GetWaveFormData(handle, 1, buf, &length), c.result) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), c.data.size()), c.data) << c.name;
        ExpectTextMode();
    }
}

TEST_F(MemoryTransferTest, NullBufferIsNeverWritten) {
    fake.Answer(query, Block("abc"));
    EXPECT_EQ(GetWaveFormData(handle, 1, nullptr, nullptr), -1);
    fake.Answer(query, Block(""));
    EXPECT_EQ(GetWaveFormData(handle, 1, nullptr, nullptr), VI_SUCCESS);
    ExpectTextMode();
}

TEST_F(MemoryTransferTest, WordTransfer) {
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

TEST_F(MemoryTransferTest, WordTransferWithAnOddCountTakesTheTerminator) {
    fake.Answer(":WAVeform:TRACe? C1\n", Block("abc"));
    unsigned short words[3] = {};
    int length = 0;
    EXPECT_EQ(SaveScreenWaveformWord(handle, 1, words, &length), -1);
    EXPECT_EQ(words[1], 'c' + 2560);
    EXPECT_EQ(length, 4);
    ExpectTextMode();
}

TEST_F(MemoryTransferTest, WordTransferShortReadsGoOn) {
    // One 2-byte read gets a single byte before a stall: that word's high byte is 0 and every later
    // read starts one byte on, so the terminator read finds the last data byte.
    fake.Answer(":WAVeform:TRACe? C1\n", std::vector<Piece>{{"#16a", false}, {"", false, true}, {"bcdef\n"}});
    unsigned short words[4] = {};
    int length = 0;
    EXPECT_EQ(SaveScreenWaveformWord(handle, 1, words, &length), -1);
    EXPECT_EQ(words[0], 'a');
    EXPECT_EQ(words[1], 'b' + 256 * 'c');
    EXPECT_EQ(words[2], 'd' + 256 * 'e');
    EXPECT_EQ(length, 5);
}

TEST_F(MemoryTransferTest, WordTransferNegativeCountSetsZeroLength) {
    fake.Answer(":WAVeform:TRACe? C1\n", "#2-4\n");
    unsigned short words[1] = {7};
    int length = 99;
    EXPECT_EQ(SaveScreenWaveformWord(handle, 1, words, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(words[0], 7);
}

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
