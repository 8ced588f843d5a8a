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

// Handles that every instrument export refuses: 0 and, where unsigned long is wider than a VISA
// session, values beyond 32 bits, among them one whose low 32 bits name the open session.
inline std::vector<unsigned long> RefusedHandles(unsigned long open) {
    std::vector<unsigned long> handles{0};
    if constexpr (sizeof(unsigned long) > sizeof(ViSession)) {
        const auto wide = static_cast<unsigned long>(0x100000000ull);
        handles.push_back(wide);
        handles.push_back(wide | open);
    }
    return handles;
}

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
