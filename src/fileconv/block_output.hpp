// Output gathered in a fixed buffer and written to a stream in large blocks, remembering whether
// every write succeeded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

namespace varnelo::fileconv {

class BlockOutput {
   public:
    static constexpr std::size_t kBlock = 16 * 1024;
    // Room behind a block for one more row, so a row is never split by the fullness check.
    static constexpr std::size_t kSlack = 128;

    explicit BlockOutput(std::FILE *fp) : fp_(fp) {}
    BlockOutput(const BlockOutput &) = delete;
    BlockOutput &operator=(const BlockOutput &) = delete;

    // Room to format at most kSlack bytes in place; Commit() the bytes used.
    char *Reserve() {
        if (pos_ >= kBlock) Flush();
        return buf_.data() + pos_;
    }
    void Commit(char *end) { pos_ = static_cast<std::size_t>(end - buf_.data()); }

    void Put(const char *bytes, std::size_t n);
    void Flush();
    // Flushes and closes the stream; false when any write or the close failed.
    bool Close();
    bool ok() const { return ok_; }

   private:
    std::FILE *fp_;
    bool ok_ = true;
    std::size_t pos_ = 0;
    std::array<char, kBlock + kSlack> buf_;
};

}  // namespace varnelo::fileconv
