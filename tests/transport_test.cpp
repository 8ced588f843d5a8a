/*
 * Tests the four transport exports (ClearBuf, SendCommand, ReadBuf, IDN) against FakeVisa,
 * checking each return code, the traffic shown by Traffic() and the shared error message. Most
 * tests use SessionTest, which opens a session and then clears the log, so each expected traffic
 * list starts with the export under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Varnelo.h"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;

namespace {

using TransportTest = SessionTest;

// n bytes of 0x55: command and reply text of a given length.
std::string FillerText(std::size_t n) { return std::string(n, '\x55'); }

}  // namespace

// A plain test with its own FakeVisa and no session: handle 0 is refused before any VISA call, so
// the count stays 77, no event is logged and the message is the 21-byte closed text.
TEST(HandleCheck, EveryTransportExportRefusesZero) {
    FakeVisa fake;
    char buf[1024] = {};
    unsigned long count = 77;
    // The initializer makes all four calls in order; the loop only checks their results
    // afterwards.
    const struct {
        const char *name;
        int result;
    } calls[] = {
        {"ClearBuf", ClearBuf(0)},
        {"SendCommand", SendCommand(0, ":RUN")},
        {"ReadBuf", ReadBuf(0, buf, &count)},
        {"IDN", IDN(0, buf)},
    };
    for (const auto &c : calls) EXPECT_EQ(c.result, -1) << c.name;
    EXPECT_EQ(Message(), kClosedMessage);
    EXPECT_EQ(kClosedMessage.size(), 21u);
    EXPECT_EQ(count, 77u);
    EXPECT_TRUE(fake.events.empty());
}

// Only VI_SUCCESS gives 1. Both a timeout and a positive, non-zero status give 0, and each call
// still logs its clear.
TEST_F(TransportTest, ClearBufReportsOnlyPlainSuccess) {
    EXPECT_EQ(ClearBuf(handle), 1);
    fake.FailNext(Op::Clear, VI_ERROR_TMO);
    EXPECT_EQ(ClearBuf(handle), 0);
    fake.FailNext(Op::Clear, 0x3FFF007D);
    EXPECT_EQ(ClearBuf(handle), 0);
    EXPECT_EQ(Traffic(), (Lines{"clear", "clear", "clear"}));
}

struct SendCase {
    std::string text;
    std::string wire;  // empty: nothing written
    int result;
};

// Every call clears first, even a refused one. A line feed is added unless the text already ends
// in one, and a trailing CR gets one after it. The limit is 1022 bytes before that line feed: 1022
// + "\n" passes, while 1023 bytes are refused with or without a line feed.
TEST_F(TransportTest, SendCommandLines) {
    const SendCase cases[] = {
        {":RUN", ":RUN\n", VI_SUCCESS},
        {":RUN\n", ":RUN\n", VI_SUCCESS},
        {":RUN\r", ":RUN\r\n", VI_SUCCESS},
        {"a\nb", "a\nb\n", VI_SUCCESS},
        {"100%s %d", "100%s %d\n", VI_SUCCESS},
        {"", "", -1},
        {FillerText(1022), FillerText(1022) + "\n", VI_SUCCESS},
        {FillerText(1022) + "\n", FillerText(1022) + "\n", VI_SUCCESS},
        {FillerText(1023), "", -1},
        {FillerText(1023) + "\n", "", -1},
        {FillerText(5000), "", -1},
    };
    for (const auto &c : cases) {
        fake.ClearLog();
        // Only the first 20 bytes are escaped, which keeps the 5000-byte case's failure text
        // short.
        EXPECT_EQ(SendCommand(handle, c.text.c_str()), c.result) << Escape(c.text.substr(0, 20));
        Lines expected{"clear"};
        if (!c.wire.empty()) expected.push_back("write " + Escape(c.wire));
        EXPECT_EQ(Traffic(), expected) << c.text.size();
    }
    EXPECT_EQ(Message(), "") << "no refusal of a command writes the message";
}

// A failed write's status comes back unchanged, and a null command gives -1. Neither case sets the
// message.
TEST_F(TransportTest, SendCommandPassesTheWriteStatus) {
    fake.FailNext(Op::Write, VI_ERROR_TMO);
    EXPECT_EQ(SendCommand(handle, ":STOP"), VI_ERROR_TMO);
    EXPECT_EQ(SendCommand(handle, nullptr), -1);
    EXPECT_EQ(Message(), "");
}

// Each case is a single read of 1024 bytes. Only a read ending on the line feed copies its line,
// without the feed. A full 1024 bytes or a timeout still sets the count but copies nothing.
TEST_F(TransportTest, ReadBufOutcomes) {
    struct Case {
        const char *name;
        std::string sent;
        bool end;
        int result;
        unsigned long count;
        std::string copied;
    } cases[] = {
        {"reply line", "Reply01\n", true, VI_SUCCESS_TERM_CHAR, 7, "Reply01"},
        {"line feed alone", "\n", true, VI_SUCCESS_TERM_CHAR, 0, ""},
        {"two lines give the first", "one\ntwo\n", true, VI_SUCCESS_TERM_CHAR, 3, "one"},
        {"no line feed in 1024", FillerText(2000), true, VI_SUCCESS_MAX_CNT, 1024, ""},
        {"part of a line", "abc", false, VI_ERROR_TMO, 3, ""},
        {"nothing", "", false, VI_ERROR_TMO, 0, ""},
    };
    for (auto &c : cases) {
        fake.ClearLog();
        if (!c.sent.empty()) fake.Queue(c.sent, c.end);
        char buf[1100];
        std::memset(buf, '#', sizeof buf);
        unsigned long count = 99;
        EXPECT_EQ(ReadBuf(handle, buf, &count), c.result) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(std::string(buf, c.copied.size()), c.copied) << c.name;
        // The '#' fill shows that no terminator is written after the copied bytes.
        EXPECT_EQ(buf[c.copied.size()], '#') << c.name << ": nothing after the copied bytes";
        ASSERT_EQ(fake.events.size(), 1u);
        EXPECT_EQ(fake.events[0].count, 1024u);
        // The device clear drops what a case left (for example "two\n" or the rest of the 2000
        // bytes), so the next case starts empty.
        ClearBuf(handle);  // drop what a case left
    }
}

// A read that succeeds without delivering anything sets the count to 0.
TEST_F(TransportTest, ReadBufWithPlainSuccessCopiesEverything) {
    fake.FailNext(Op::Read, VI_SUCCESS);  // a read that delivers nothing and succeeds
    char buf[16] = {};
    unsigned long count = 5;
    EXPECT_EQ(ReadBuf(handle, buf, &count), VI_SUCCESS);
    EXPECT_EQ(count, 0u);
}

TEST_F(TransportTest, ReadBufRefusesATermCharEndWithoutALineFeed) {
    // A VISA library told to end on another termination character.
    varnelo::platform::visa::SetAttribute(static_cast<ViSession>(handle), VI_ATTR_TERMCHAR, ';');
    fake.Queue("abc;");
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    unsigned long count = 0;
    // The reply ends on ';' rather than a line feed, so ReadBuf returns -1, sets the count to 0
    // and leaves the buffer untouched.
    EXPECT_EQ(ReadBuf(handle, buf, &count), -1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buf[0], '#');
}

TEST_F(TransportTest, ReadBufToleratesNullOutputs) {
    fake.Queue("abc\n");
    // With null outputs the read status is still returned.
    EXPECT_EQ(ReadBuf(handle, nullptr, nullptr), VI_SUCCESS_TERM_CHAR);
}

TEST_F(TransportTest, IdnQueryAndCopy) {
    fake.Answer("*IDN?\n", "Maker,Model,SN1,1.0\n");
    char idn[1024];
    std::memset(idn, '#', sizeof idn);
    EXPECT_EQ(IDN(handle, idn), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(std::string(idn, 19), "Maker,Model,SN1,1.0");
    EXPECT_EQ(idn[19], '#');
    // The traffic shows two clears before the query and one 1024-byte read. The copy has no line
    // feed and no terminator, so idn[19] stays '#'.
    EXPECT_EQ(Traffic(),
              (Lines{"clear", "clear", "write *IDN?\\n", "read 1024 -> TERM_CHAR 'Maker,Model,SN1,1.0\\n'"}));
}

TEST_F(TransportTest, IdnWithoutAnswerLeavesTheBufferAlone) {
    fake.FailNext(Op::Write, VI_ERROR_IO);
    char idn[16];
    std::memset(idn, '#', sizeof idn);
    // A failed write still comes back as VI_ERROR_TMO, and the buffer is left alone.
    EXPECT_EQ(IDN(handle, idn), VI_ERROR_TMO);
    EXPECT_EQ(idn[0], '#');
    fake.Queue(FillerText(1500), true);
    EXPECT_EQ(IDN(handle, idn), VI_ERROR_TMO) << "the device clear dropped the queued output";
    fake.Answer("*IDN?\n", FillerText(1500) + "\n");
    // A 1500-byte answer fills the 1024-byte read without a line feed, so IDN returns MAX_CNT and
    // copies nothing.
    EXPECT_EQ(IDN(handle, idn), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(idn[0], '#');
    EXPECT_EQ(IDN(handle, nullptr), VI_SUCCESS_MAX_CNT);
}
