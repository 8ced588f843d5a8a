#include "common/file.hpp"

#include <cstring>

#include "platform/file_identity.hpp"

namespace varnelo::common {

File::~File() {
    if (fp_ != nullptr) Finish();
}

bool File::OpenToRead(const char *path, Stream stream) { return Open(path, stream, nullptr); }

bool File::OpenToWrite(const char *path, Stream stream, Storage &storage) { return Open(path, stream, &storage); }

bool File::Open(const char *path, Stream stream, Storage *storage) {
    if (fp_ != nullptr) Finish();
    writeFailed_ = false;
    out_ = storage;
    pos_ = 0;
    if (path == nullptr) return false;
    const bool binary = stream == Stream::Binary;
    fp_ = std::fopen(path, storage != nullptr ? (binary ? "wb" : "w") : (binary ? "rb" : "r"));
    if (fp_ == nullptr) return false;
    // Blocks go to and come from the file whole; a stream buffer would only copy them again. A
    // text line reader keeps it, since it takes a byte at a time.
    const bool lineReader = storage == nullptr && !binary;
    if (!lineReader) std::setvbuf(fp_, nullptr, _IONBF, 0);
    return true;
}

std::size_t File::Read(void *buf, std::size_t n) {
    if (fp_ == nullptr) return 0;
    auto *bytes = static_cast<unsigned char *>(buf);
    std::size_t got = 0;
    while (got < n) {
        const std::size_t m = std::fread(bytes + got, 1, n - got, fp_);
        if (m == 0) break;
        got += m;
    }
    return got;
}

bool File::ReadLine(char *buf, int size) { return fp_ != nullptr && std::fgets(buf, size, fp_) != nullptr; }

void File::Put(const void *bytes, std::size_t n) {
    if (out_ == nullptr) return;  // opened to read
    const auto *from = static_cast<const char *>(bytes);
    while (n > 0) {
        if (pos_ >= kBlock) Flush();
        const std::size_t m = n < kBlock - pos_ ? n : kBlock - pos_;
        std::memcpy(out_->data() + pos_, from, m);
        pos_ += m;
        from += m;
        n -= m;
    }
}

void File::Flush() {
    if (pos_ <= kBlock) {
        WriteOut(pos_);
        pos_ = 0;
        return;
    }
    WriteOut(kBlock);
    std::memmove(out_->data(), out_->data() + kBlock, pos_ - kBlock);
    pos_ -= kBlock;
}

void File::WriteOut(std::size_t n) {
    // After a failed write the file is lost anyway; further writes would only fail again.
    if (n > 0 && fp_ != nullptr && out_ != nullptr && !writeFailed_ && std::fwrite(out_->data(), 1, n, fp_) != n) {
        writeFailed_ = true;
    }
}

bool File::Failed() const { return writeFailed_ || (fp_ != nullptr && std::ferror(fp_) != 0); }

bool File::Finish() {
    if (fp_ == nullptr) return false;
    WriteOut(pos_);
    pos_ = 0;
    bool ok = !Failed();
    if (std::fclose(fp_) != 0) ok = false;
    fp_ = nullptr;
    return ok;
}

bool File::IsSameFileAs(const char *path) const { return platform::IsSameFile(fp_, path); }

}  // namespace varnelo::common
