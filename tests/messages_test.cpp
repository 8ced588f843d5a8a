#include <gtest/gtest.h>

#include <string>

#include "support/session_fixture.hpp"

#if !defined(_WIN32)
#include <iconv.h>
#endif

using namespace varnelo::testing;

namespace {

#if !defined(_WIN32)
// The C library's own converter, as a check that is independent of the bytes in the source.
std::string ToGbk(const std::string &utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = utf8;
    std::string out(in.size() * 2 + 4, '\0');
    char *ip = in.data();
    char *op = out.data();
    std::size_t il = in.size();
    std::size_t ol = out.size();
    std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return {};
    out.resize(out.size() - ol);
    return out;
}
#endif

}  // namespace

TEST(Messages, AreTheGbkBytesOfTheTexts) {
#if defined(_WIN32)
    GTEST_SKIP() << "the check converts with iconv, which this platform lacks";
#else
    FakeVisa fake;
    ResetMessage();
    ClearBuf(0);
    std::string expected = ToGbk("已经关闭或初始化失败!");
    if (expected.empty()) GTEST_SKIP() << "no GBK converter installed";
    EXPECT_EQ(Message(), expected);

    unsigned long handle = 1;
    Open("X", &handle);
    EXPECT_EQ(Message(), ToGbk("已经打开仪器资源!"));
    handle = 0;
    fake.rmStatus = VI_ERROR_SYSTEM_ERROR;
    Open("X", &handle);
    EXPECT_EQ(Message(), ToGbk("无法打开VISA资源管理器!"));
    fake.rmStatus = VI_SUCCESS;
    fake.openStatus = VI_ERROR_RSRC_NFOUND;
    Open("TCPIP::h::1::SOCKET", &handle);
    EXPECT_EQ(Message(), ToGbk("无法打开仪器资源TCPIP::h::1::SOCKET!"));
    ResetMessage();
#endif
}
