/*
 * Tests Open and Close against the fake VISA. It covers the settings Open applies and their order,
 * and the status it passes back. It covers its refusals of a set handle or a null address before
 * any VISA call, and the GBK messages left in Message() on each failure. It also covers how Close
 * ends a session together with the resource manager held in rmSession.
 */
#include "session/session.hpp"

#include <gtest/gtest.h>

#include <string>

#include "Varnelo.h"
#include "support/session_fixture.hpp"

using namespace varnelo::testing;
using varnelo::session::rmSession;

namespace {

// The bytes Message() holds after an Open refused for a set handle: 17 of them.
const std::string kAlreadyOpen = "\xD2\xD1\xBE\xAD\xB4\xF2\xBF\xAA\xD2\xC7\xC6\xF7\xD7\xCA\xD4\xB4!";
// Eight bytes, "VISA", ten bytes and "!": 23 in all.
const std::string kNoManager =
    "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA"
    "VISA"
    "\xD7\xCA\xD4\xB4\xB9\xDC\xC0\xED\xC6\xF7!";
// There is no "!" here: in the message the resource name follows, then "!".
const std::string kNoInstrument = "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xD2\xC7\xC6\xF7\xD7\xCA\xD4\xB4";

// The FakeVisa member installs the fake ops before each test and removes them after it; SetUp
// empties the message.
class OpenTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMessage(); }
    FakeVisa fake;
};

}  // namespace

// Line feed is the termination character, END is sent with writes but suppressed on reads, the
// timeout is 10 s, and both buffers get 1024 bytes. In the fake's open event, count holds the open
// timeout and value the access mode.
TEST_F(OpenTest, AppliesTheSessionSettingsInOrder) {
    unsigned long handle = 0;
    EXPECT_EQ(Open("TCPIP::fake::5025::SOCKET", &handle), VI_SUCCESS);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(fake.Traffic(), (Lines{"openrm", "open TCPIP::fake::5025::SOCKET", "attr TERMCHAR_EN 1",
                                     "attr TERMCHAR 10", "attr SEND_END_EN 1", "attr SUPPRESS_END_EN 1",
                                     "attr TMO_VALUE 10000", "setbuf 1 1024", "setbuf 2 1024"}));
    EXPECT_EQ(fake.events[1].count, 0u) << "open timeout";
    EXPECT_EQ(fake.events[1].value, 0u) << "access mode";
    EXPECT_EQ(Message(), "");
}

// A positive status still counts as success, and refused attribute and buffer settings do not fail
// Open.
TEST_F(OpenTest, PassesAPositiveCompletionCodeAndIgnoresRefusedSettings) {
    fake.openStatus = 0x3FFF007D;  // a warning-level success
    fake.StatusAlways(Op::SetAttribute, VI_ERROR_NSUP_ATTR);
    fake.StatusAlways(Op::SetBuf, VI_ERROR_NSUP_ATTR);
    unsigned long handle = 0;
    EXPECT_EQ(Open("X", &handle), 0x3FFF007D);
    EXPECT_NE(handle, 0u);
}

TEST_F(OpenTest, RefusesAHandleThatIsAlreadySet) {
    // Any nonzero value counts as an open session, and the handle is left as it was.
    for (unsigned long value : {1ul, 0xFFFFFFFFul, 42ul}) {
        unsigned long handle = value;
        EXPECT_EQ(Open("X", &handle), -1);
        EXPECT_EQ(handle, value);
        EXPECT_EQ(Message(), kAlreadyOpen);
        EXPECT_EQ(kAlreadyOpen.size(), 17u);
    }
    EXPECT_TRUE(fake.events.empty());
}

TEST_F(OpenTest, RefusesANullHandleAddressBeforeAnyVisaCall) {
    EXPECT_EQ(Open("X", nullptr), -1);
    EXPECT_TRUE(fake.events.empty());
}

TEST_F(OpenTest, ResourceManagerFailure) {
    fake.rmStatus = VI_ERROR_SYSTEM_ERROR;
    unsigned long handle = 0;
    EXPECT_EQ(Open("X", &handle), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(Message(), kNoManager);
    EXPECT_EQ(kNoManager.size(), 23u);
    EXPECT_EQ(fake.Traffic(), (Lines{"openrm"}));
}

TEST_F(OpenTest, InstrumentFailureClosesTheResourceManager) {
    fake.openStatus = VI_ERROR_RSRC_NFOUND;
    unsigned long handle = 0;
    EXPECT_EQ(Open("TCPIP::nowhere::1::SOCKET", &handle), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(handle, 0u);
    // Open closes the resource manager it had just opened; that manager's number stays in
    // rmSession.
    EXPECT_EQ(Message(), kNoInstrument + "TCPIP::nowhere::1::SOCKET!");
    EXPECT_EQ(fake.Traffic(),
              (Lines{"openrm", "open TCPIP::nowhere::1::SOCKET", "close " + std::to_string(rmSession)}));
    EXPECT_NE(rmSession, 0u);
    EXPECT_FALSE(fake.SessionOpen(rmSession));
}

TEST_F(OpenTest, ALongResourceNameIsCutInTheMessage) {
    fake.openStatus = VI_ERROR_INV_RSRC_NAME;
    std::string name(3000, 'r');
    unsigned long handle = 0;
    EXPECT_EQ(Open(name.c_str(), &handle), VI_ERROR_INV_RSRC_NAME);
    std::string message = Message();
    // The message is cut to 1023 bytes, and the last byte of strErrMsg stays zero.
    EXPECT_EQ(message.size(), 1023u);
    EXPECT_EQ(message.substr(0, 16), kNoInstrument);
    EXPECT_EQ(varnelo::session::strErrMsg[1023], '\0');
}

TEST_F(OpenTest, MissingVisaLibraryStatusReachesTheHost) {
    fake.rmStatus = VI_ERROR_LIBRARY_NFOUND;
    unsigned long handle = 0;
    EXPECT_EQ(Open("X", &handle), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(Message(), kNoManager);
}

TEST_F(OpenTest, CloseRefusesZeroAndNull) {
    unsigned long handle = 0;
    EXPECT_EQ(Close(&handle), -1);
    EXPECT_EQ(Message(), kClosedMessage);
    ResetMessage();
    EXPECT_EQ(Close(nullptr), -1);
    EXPECT_EQ(Message(), kClosedMessage);
    EXPECT_TRUE(fake.events.empty());
}

TEST_F(OpenTest, CloseEndsTheSessionEvenWhenVisaComplains) {
    unsigned long handle = 0;
    ASSERT_EQ(Open("X", &handle), VI_SUCCESS);
    ViSession vi = static_cast<ViSession>(handle);
    fake.ClearLog();
    fake.StatusAlways(Op::Close, VI_ERROR_INV_OBJECT);
    // Close returns 0 and zeroes the handle whatever VISA reports, closing the session first and
    // the resource manager after it.
    EXPECT_EQ(Close(&handle), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(fake.Traffic(), (Lines{"close " + std::to_string(vi), "close " + std::to_string(rmSession)}));
    EXPECT_EQ(Close(&handle), -1) << "a second Close";
    EXPECT_EQ(Message(), kClosedMessage);
}

TEST_F(OpenTest, TwoOpensShareTheLastResourceManager) {
    unsigned long first = 0;
    unsigned long second = 0;
    ASSERT_EQ(Open("A", &first), VI_SUCCESS);
    ViSession firstRm = rmSession;
    ASSERT_EQ(Open("B", &second), VI_SUCCESS);
    ViSession secondRm = rmSession;
    EXPECT_NE(firstRm, secondRm);
    EXPECT_EQ(Close(&first), 0);
    // Close ends the session it was given and the resource manager of the last Open.
    EXPECT_FALSE(fake.SessionOpen(secondRm));
    // When the fake closes a resource manager it also closes the sessions opened through it, so
    // the second session ends too.
    EXPECT_FALSE(fake.SessionOpen(static_cast<ViSession>(second)));
    EXPECT_TRUE(fake.SessionOpen(firstRm));
}
