// Arbitrary instrument bytes through the six block transfers. The first input byte picks the
// transfer; in the rest a 0xFF byte becomes a stall (a read that times out) and a 0xFE byte a
// pause (a read that ends early with END, as on a quiet network line), so partial, interrupted
// and piecewise blocks are reached too. Checks: no crash, no write past the block the header
// announced, text mode back on every exit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Varnelo.h"
#include "common/number_text.hpp"
#include "fuzz_files.hpp"
#include "support/fake_visa.hpp"

using namespace varnelo::testing;

namespace {

constexpr long kMaxBlock = 1 << 20;

// The count that the header in `bytes` announces, as the transfers read it; -1 when none.
long Announced(const std::string &bytes) {
    if (bytes.size() < 2 || bytes[0] != '#') return -1;
    char c = bytes[1];
    std::size_t digits = c >= '1' && c <= '9' ? static_cast<std::size_t>(c - '0') : c == 'A' ? 10 : c == 'B' ? 11 : 0;
    if (digits == 0 || bytes.size() < 2 + digits) return -1;
    for (std::size_t i = 2; i < 2 + digits; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return -1;
    }
    return static_cast<long>(std::min<long long>(varnelo::common::ParseLong(bytes.data() + 2, digits), kMaxBlock + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    FakeVisa fake;
    unsigned long handle = 0;
    if (Open("FUZZ", &handle) != 0) std::abort();
    std::vector<Piece> reply;
    std::string stream;
    std::string piece;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF) {
            reply.push_back({piece, false, false});
            reply.push_back({"", false, true});
            piece.clear();
        } else if (data[i] == 0xFE) {
            reply.push_back({piece, true, false});
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
            stream += static_cast<char>(data[i]);
        }
    }
    reply.push_back({piece, true, false});
    long announced = Announced(stream);
    DataHead head{};
    std::strcpy(head.AcqType, (data[0] & 0x10) ? "Peak" : "Norm");
    const char *ext[] = {"bin", "wfm", "csv", "txt"};
    const std::string file = varnelo::fuzz::ScratchFile(std::string("out.") + ext[(data[0] >> 5) & 3]);
    int which = data[0] % 6;
    const char *queries[] = {":WAVeform:DATA? C1\n", ":WAVeform:TRACe? C1\n", ":WAVeform:TRACe? C1\n",
                             ":WAVeform:DATA? C1\n", ":WAVeform:TRACe? C1\n", ":WAVeform:IMAGe? bmp\n"};
    fake.Answer(queries[which], reply);
    fake.Answer(":acq:mdep?\n", "1000\n");
    int length = 0;
    if (which < 3 && announced <= kMaxBlock) {
        // Exactly the room the header announces: any write beyond it is an overrun.
        const auto room = static_cast<std::size_t>(announced > 0 ? announced : 0);
        std::vector<unsigned char> buf(room);
        unsigned char *p = buf.empty() ? nullptr : buf.data();
        if (which == 0) GetWaveFormData(handle, 1, p, &length);
        if (which == 1) SaveScreenWaveformByte(handle, 1, reinterpret_cast<char *>(p), &length);
        if (which == 2) {
            std::vector<unsigned short> words((room + 1) / 2);
            SaveScreenWaveformWord(handle, 1, words.empty() ? nullptr : words.data(), &length);
        }
    } else if (which == 3) {
        GetWaveformDataToFile(handle, file.c_str(), 1, "FUZZ", &head);
    } else if (which == 4) {
        GetScreenWaveformDataToFile(handle, file.c_str(), 1, "FUZZ", &head);
    } else if (which == 5) {
        GetWaveformImage(handle, varnelo::fuzz::ScratchFile("img.bmp").c_str());
    }
    ViSession vi = static_cast<ViSession>(handle);
    if (fake.Attribute(vi, VI_ATTR_TERMCHAR_EN) != 1 || fake.Attribute(vi, VI_ATTR_SUPPRESS_END_EN) != 1) std::abort();
    if (fake.Attribute(vi, VI_ATTR_TMO_VALUE) != 10000) std::abort();
    Close(&handle);
    return 0;
}
