// A fake instrument with an open session: the starting point of most instrument tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Varnelo.h"
#include "session/session.hpp"
#include "support/fake_visa.hpp"

namespace varnelo::testing {

using Lines = std::vector<std::string>;

// The message of the handle check, as GBK bytes.
inline const std::string kClosedMessage =
    "\xD2\xD1\xBE\xAD\xB9\xD8\xB1\xD5\xBB\xF2\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC!";

inline std::string Message() { return session::strErrMsg; }
inline void ResetMessage() { std::memset(session::strErrMsg, 0, sizeof session::strErrMsg); }

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMessage();
        ASSERT_EQ(Open("TCPIP::fake::5025::SOCKET", &handle), VI_SUCCESS);
        fake.ClearLog();
    }
    void TearDown() override { ResetMessage(); }

    Lines Traffic() const { return fake.Traffic(); }

    FakeVisa fake;
    unsigned long handle = 0;
};

}  // namespace varnelo::testing
