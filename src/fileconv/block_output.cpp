#include "fileconv/block_output.hpp"

#include <cstring>

namespace varnelo::fileconv {

void BlockOutput::Put(const char *bytes, std::size_t n) {
    while (n > 0) {
        if (pos_ >= kBlock) Flush();
        const std::size_t m = n < kBlock - pos_ ? n : kBlock - pos_;
        std::memcpy(buf_.data() + pos_, bytes, m);
        pos_ += m;
        bytes += m;
        n -= m;
    }
}

void BlockOutput::Flush() {
    // After a failed write the file is lost anyway; later writes would only fail again.
    if (pos_ > 0 && ok_ && std::fwrite(buf_.data(), 1, pos_, fp_) != pos_) ok_ = false;
    pos_ = 0;
}

bool BlockOutput::Close() {
    Flush();
    if (std::fflush(fp_) != 0) ok_ = false;
    if (std::fclose(fp_) != 0) ok_ = false;
    fp_ = nullptr;
    return ok_;
}

}  // namespace varnelo::fileconv
