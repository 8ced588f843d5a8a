// A file that one export opens, reads or writes, and closes before it returns. It closes itself on
// every path; output is gathered in fixed storage that the writer owns and is written in whole
// blocks, and Finish() tells whether every read, write and the close succeeded. The file itself
// allocates nothing, and a file opened for reading carries no output storage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

namespace varnelo::common {

class File {
public:
    enum class Stream {
        Binary,  // bytes as they are
        Text,    // line ends as the platform's text streams translate them (CR LF on Windows)
    };

    // Output goes to the file in blocks of this size. Behind the block lies room for one more
    // row or record, so a caller formatting in place is never cut short by the fullness check.
    // Too large for the stack of a host's thread: owners allocate the storage, once per call.
    static constexpr std::size_t kBlock = 16 * 1024;
    static constexpr std::size_t kSlack = 128;
    using Storage = std::array<char, kBlock + kSlack>;

    File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    ~File();  // closes an open file; a failure then goes unreported, so writers call Finish()

    // Opens `path` (nullptr opens nothing); false when it cannot be opened. An open file is
    // finished first. A file opened to write is created, or emptied when it exists, and gathers
    // its output in `storage` until it is finished.
    bool OpenToRead(const char *path, Stream stream);
    bool OpenToWrite(const char *path, Stream stream, Storage &storage);
    bool IsOpen() const { return fp_ != nullptr; }

    // Reads up to n bytes, fewer only at the end of the file or on a read error.
    std::size_t Read(void *buf, std::size_t n);
    // One text line of at most size - 1 bytes, its line feed included when it fits, then a zero;
    // false when nothing could be read (the end of the file, or an error).
    bool ReadLine(char *buf, int size);

    // Output of a file opened to write. Reserve() gives room for at least kSlack bytes at the end
    // of the pending output; Commit() the end of what was written there. A caller that writes
    // more than kSlack bytes there writes no more than BlockRoom() + kSlack.
    char *Reserve() {
        if (pos_ >= kBlock) Flush();
        return out_->data() + pos_;
    }
    std::size_t BlockRoom() const { return pos_ < kBlock ? kBlock - pos_ : 0; }
    void Commit(char *end) { pos_ = static_cast<std::size_t>(end - out_->data()); }
    // Copies bytes of any count into the output.
    void Put(const void *bytes, std::size_t n);

    // A read or a write has failed since the file was opened.
    bool Failed() const;

    // Writes what is pending and closes the file. False when a read or a write failed, when the
    // close failed, or when no file was open.
    bool Finish();

    // Whether `path` names this open file, under any name or through a link.
    bool IsSameFileAs(const char *path) const;

private:
    bool Open(const char *path, Stream stream, Storage *storage);
    // Writes the whole block and keeps what lies behind it in the slack for the next one, so the
    // file is written in whole blocks, at offsets the page cache takes without partial pages.
    void Flush();
    void WriteOut(std::size_t n);

    std::FILE *fp_ = nullptr;
    bool writeFailed_ = false;
    Storage *out_ = nullptr;
    std::size_t pos_ = 0;
};

}  // namespace varnelo::common
