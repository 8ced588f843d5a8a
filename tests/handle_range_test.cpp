// The handle check of the transport and the block transfers with every refused handle: 0, and
// where unsigned long is wider than a VISA session, values that do not fit one. Such a value would
// otherwise be cut on its way to VISA and reach session 0, or another open session.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/blocks.hpp"
#include "support/files.hpp"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;
namespace fs = std::filesystem;

namespace {

using HandleRange = SessionTest;

}  // namespace

// Every call in the table is run with every refused handle. Each must return -1, set the closed
// message and log no traffic. count and length start at 77 and the file must not exist afterwards,
// so a refused call writes no out-parameter and creates no file.
TEST_F(HandleRange, TransportAndTransfersRefuseBeforeAnyVisaCall) {
    const fs::path file = TestFolder() / "w.bin";
    const std::string name = file.string();
    DataHead head{};
    char text[1024];
    unsigned char bytes[16];
    unsigned short words[8];
    unsigned long count = 77;
    int length = 77;
    const struct {
        const char *name;
        // One std::function type lets lambdas that capture different local buffers by reference
        // sit in one table.
        std::function<int(unsigned long)> call;
    } calls[] = {
        {"ClearBuf", [](unsigned long h) { return ClearBuf(h); }},
        {"SendCommand", [](unsigned long h) { return SendCommand(h, ":RUN"); }},
        {"ReadBuf", [&](unsigned long h) { return ReadBuf(h, text, &count); }},
        {"IDN", [&](unsigned long h) { return IDN(h, text); }},
        {"GetWaveFormData", [&](unsigned long h) { return GetWaveFormData(h, 1, bytes, &length); }},
        {"SaveScreenWaveformByte",
         [&](unsigned long h) { return SaveScreenWaveformByte(h, 1, reinterpret_cast<char *>(bytes), &length); }},
        {"SaveScreenWaveformWord", [&](unsigned long h) { return SaveScreenWaveformWord(h, 1, words, &length); }},
        {"GetWaveformImage", [&](unsigned long h) { return GetWaveformImage(h, name.c_str()); }},
        {"GetWaveformDataToFile",
         [&](unsigned long h) { return GetWaveformDataToFile(h, name.c_str(), 1, "m", &head); }},
        {"GetScreenWaveformDataToFile",
         [&](unsigned long h) { return GetScreenWaveformDataToFile(h, name.c_str(), 1, "m", &head); }},
    };
    // The queries get replies, so a call that did reach the fake would find an answer. The empty
    // traffic log is then what shows that the refusal came before any VISA call.
    fake.Answer("*IDN?\n", "id\n");
    fake.Answer(":WAVeform:DATA? C1\n", Block("ab"));
    for (unsigned long refused : RefusedHandles(handle)) {
        for (const auto &c : calls) {
            // The message and the log are reset for each call, so each expectation concerns that
            // call alone.
            ResetMessage();
            fake.ClearLog();
            EXPECT_EQ(c.call(refused), -1) << c.name << " " << refused;
            EXPECT_EQ(Message(), kClosedMessage) << c.name;
            EXPECT_EQ(Traffic(), Lines{}) << c.name;
        }
    }
    // Still 77 after every call and handle: no refused call wrote through count or length.
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(length, 77);
    EXPECT_FALSE(fs::exists(file));
}

// Close takes the handle by pointer. A refused value must come back unchanged in copy, with -1 and
// the closed message, while the fixture's real session stays open and can still be closed with 0.
TEST_F(HandleRange, CloseOfARefusedHandleLeavesTheSessionOpen) {
    for (unsigned long refused : RefusedHandles(handle)) {
        unsigned long copy = refused;
        ResetMessage();
        EXPECT_EQ(Close(&copy), -1) << refused;
        EXPECT_EQ(copy, refused);
        EXPECT_EQ(Message(), kClosedMessage);
    }
    EXPECT_TRUE(fake.events.empty());
    // The fake keys its sessions by ViSession, so the fixture's handle is cast before the lookup.
    EXPECT_TRUE(fake.SessionOpen(static_cast<ViSession>(handle)));
    EXPECT_EQ(Close(&handle), 0);
}
