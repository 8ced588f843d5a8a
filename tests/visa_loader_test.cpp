/*
 * Tests how the VISA loader picks a library from the names given to SetLibraryNames: a missing
 * library gives VI_ERROR_LIBRARY_NFOUND, one lacking an operation gives VI_ERROR_SYSTEM_ERROR, an
 * incomplete one is passed over for a later complete one, and a failed load is tried again at the
 * next call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "Varnelo.h"
#include "platform/visa.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
namespace visa = varnelo::platform::visa;

namespace {

// Each test points the loader at libraries of its own and puts the platform's names back after.
class LoaderTest : public ::testing::Test {
protected:
    void TearDown() override { visa::SetLibraryNames({}); }
};

}  // namespace

TEST_F(LoaderTest, AMissingLibraryGivesLibraryNotFoundOnEveryCall) {
    // Both a full path and a bare name are absent, so no name in the list loads.
    visa::SetLibraryNames({"/nonexistent/varnelo-no-such-visa.so", "varnelo-no-such-visa.so"});
    ViSession rm = 0;
    // Repeated calls show the failure is reported the same way each time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(visa::OpenDefaultRM(&rm), VI_ERROR_LIBRARY_NFOUND);
        EXPECT_EQ(visa::Clear(5), VI_ERROR_LIBRARY_NFOUND);
    }
    unsigned long handle = 0;
    // Open goes through the same loader and leaves the handle at 0.
    EXPECT_EQ(Open("TCPIP::x::1::SOCKET", &handle), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(Open("TCPIP::x::1::SOCKET", &handle), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(handle, 0u);
}

TEST_F(LoaderTest, ALibraryWithoutAnOperationGivesSystemError) {
    visa::SetLibraryNames({VARNELO_STUB_NO_READ});
    ViSession rm = 0;
    EXPECT_EQ(visa::OpenDefaultRM(&rm), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(visa::Close(1), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(rm, 0u);
}

TEST_F(LoaderTest, ACompleteLibraryIsUsed) {
    // The incomplete stub is listed first; the loader moves on to the complete one.
    visa::SetLibraryNames({VARNELO_STUB_NO_READ, VARNELO_STUB_COMPLETE});
    ViSession rm = 0;
    EXPECT_EQ(visa::OpenDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(rm, 77u);
    unsigned char buf[4];
    // got starts at 9, so the check shows Read sets it to 0 on the timeout.
    ViUInt32 got = 9;
    EXPECT_EQ(visa::Read(5, buf, 4, &got), VI_ERROR_TMO);
    EXPECT_EQ(got, 0u);
}

TEST_F(LoaderTest, TheLoadIsTriedAgainAtTheNextCall) {
    fs::path lib = varnelo::testing::TestFolder() / fs::path(VARNELO_STUB_COMPLETE).filename();
    visa::SetLibraryNames({lib.string()});
    ViSession rm = 0;
    EXPECT_EQ(visa::OpenDefaultRM(&rm), VI_ERROR_LIBRARY_NFOUND);
    // The library only appears after the first failed call, so the second call succeeding shows
    // the failure was not remembered.
    fs::copy_file(VARNELO_STUB_COMPLETE, lib);
    EXPECT_EQ(visa::OpenDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(rm, 77u);
}
