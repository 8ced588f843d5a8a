/*
 * Drives the module entry points and the run-time's message box through a recording set of hooks
 * installed with runtime::SetHooks, so each test sees which of start, stop and message box the
 * code reached. The fixture empties the record and restores a succeeding start before each test,
 * and removes the hooks afterwards so later tests get the real run-time. The last test has no
 * fixture and calls the real Start and Stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/module_entry.hpp"
#include "platform/runtime.hpp"

namespace runtime = varnelo::platform::runtime;

namespace {

// Shared by the three hooks; entries are "start", "stop" or "title|message", in call order.
std::vector<std::string> g_calls;
// What the start hook returns; a case sets it false to make starting fail.
bool g_startResult = true;

bool RecordStart(void *) {
    g_calls.push_back("start");
    return g_startResult;
}
void RecordStop() { g_calls.push_back("stop"); }
void RecordBox(const char *title, const char *message) { g_calls.push_back(std::string(title) + "|" + message); }

const runtime::Hooks kRecording = {RecordStart, RecordStop, RecordBox};

class AttachTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_startResult = true;
        runtime::SetHooks(&kRecording);
    }
    void TearDown() override { runtime::SetHooks(nullptr); }
};

}  // namespace

// Both entry points must agree on every case: reason 1 calls start and returns its result, 0 calls
// stop, and 2 and 3 call nothing and return 1 even when start would fail.
TEST_F(AttachTest, ReasonsOfTheNotification) {
    struct Case {
        unsigned long reason;
        bool startWorks;
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {1, true, 1, {"start"}},   // process attach
        {1, false, 0, {"start"}},  // the run-time cannot start: the attach fails
        {0, true, 1, {"stop"}},    // process detach
        {2, true, 1, {}},          // thread attach
        {3, true, 1, {}},          // thread detach
        {3, false, 1, {}},
    };
    for (const Case &c : cases) {
        g_calls.clear();
        g_startResult = c.startWorks;
        EXPECT_EQ(DllMain(nullptr, c.reason, nullptr), c.result) << c.reason;
        EXPECT_EQ(g_calls, c.calls) << c.reason;
        // Emptied between the two entry points so each comparison sees only one call's record.
        g_calls.clear();
        EXPECT_EQ(DllEntryPoint(nullptr, c.reason, nullptr), c.result) << "entry point, " << c.reason;
        EXPECT_EQ(g_calls, c.calls) << c.reason;
    }
}

TEST_F(AttachTest, MessageBoxGoesThroughTheSeam) {
    runtime::ShowMessageBox("t", "m");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"t|m"}));
}

TEST(Runtime, TheRealStartSucceedsAndKeepsDoubleArithmetic) {
    EXPECT_TRUE(runtime::Start(nullptr));
    // volatile keeps the sum from being folded at compile time. 1e-16 is under half the double
    // epsilon (about 2.2e-16), so the sum rounds back to 1.0 only when arithmetic is done in
    // double precision.
    volatile double a = 1.0;
    volatile double b = 1e-16;
    EXPECT_EQ(a + b, 1.0) << "sums round to double precision";
    runtime::Stop();
}
