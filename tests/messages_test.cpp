/*
 * Checks that the library's messages are the GBK bytes of their texts. Each expected text is
 * written here in UTF-8 and converted at run time by the platform's converter. It is then compared
 * with Message() after a closed handle, a refused Open, a resource manager failure and an
 * instrument failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/machine_skip.hpp"
#include "support/session_fixture.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

using namespace varnelo::testing;

namespace {

#if defined(_WIN32)
// The system's own converter (code page 936 is GBK), as a check that is independent of the bytes
// in the source.
std::string ToGbk(const std::string &utf8) {
    // Two passes each way: the first call sizes the result and the second fills it. Invalid UTF-8,
    // or a character with no GBK form (lossy set), gives an empty string, which the test takes as
    // no converter.
    const int length = static_cast<int>(utf8.size());
    int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wide <= 0) return {};
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, text.data(), wide);
    BOOL lossy = FALSE;
    int bytes = WideCharToMultiByte(936, 0, text.data(), wide, nullptr, 0, nullptr, &lossy);
    if (bytes <= 0 || lossy) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(936, 0, text.data(), wide, out.data(), bytes, nullptr, nullptr);
    return out;
}
#else
// The C library's own converter, as a check that is independent of the bytes in the source.
std::string ToGbk(const std::string &utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = utf8;
    // GBK takes at most two bytes per character and UTF-8 at least one, so twice the input plus
    // slack is room enough.
    std::string out(in.size() * 2 + 4, '\0');
    char *ip = in.data();
    char *op = out.data();
    std::size_t il = in.size();
    std::size_t ol = out.size();
    std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return {};
    // ol is the room left unused, so the converted length is the buffer size minus it.
    out.resize(out.size() - ol);
    return out;
}
#endif

}  // namespace

TEST(Messages, AreTheGbkBytesOfTheTexts) {
    FakeVisa fake;
    ResetMessage();
    ClearBuf(0);
    std::string expected = ToGbk("已经关闭或初始化失败!");
    if (expected.empty()) VARNELO_SKIP_OR_FAIL_IN_CI("no GBK converter");
    EXPECT_EQ(Message(), expected);

    // Any nonzero handle counts as open, so this Open is refused with no VISA call.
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
}
