// The stand-in VISA library, loaded by its full path, and the few steps the tests repeat on it.
#pragma once

#include <string>
#include <vector>

#include "platform/visa_types.h"

struct VisaLibrary {
    ViOpenDefaultRMFn openDefaultRM = nullptr;
    ViOpenFn open = nullptr;
    ViCloseFn close = nullptr;
    ViSetAttributeFn setAttribute = nullptr;
    ViSetBufFn setBuf = nullptr;
    ViClearFn clear = nullptr;
    ViWriteFn write = nullptr;
    ViReadFn read = nullptr;
    bool loaded = false;
};

const VisaLibrary &Visa();  // loaded once per process

// A resource manager and one instrument session on it, closed at the end.
class Session {
public:
    explicit Session(const std::string &resource);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    ViStatus OpenStatus() const { return openStatus_; }
    ViSession Rm() const { return rm_; }
    ViSession Vi() const { return vi_; }

    void TextMode();    // termination character on, END suppressed (as the library uses it)
    void BinaryMode();  // both off
    void Timeout(ViUInt32 ms);

    ViStatus Send(const std::string &line);  // the line and a line feed
    struct Read {
        ViStatus status;
        std::string bytes;
    };
    Read ReadUpTo(ViUInt32 count);
    // Device clear, the command, one 1024-byte read in text mode; the reply without its line feed,
    // or "<status>" text when the read did not end on the line feed.
    std::string Query(const std::string &command);
    double Number(const std::string &command);

    struct Block {
        bool ok = false;
        std::vector<unsigned char> data;
    };
    // The command's definite-length block, read in binary mode; ok when the header is well formed,
    // the data are complete and the line feed follows.
    Block QueryBlock(const std::string &command);

private:
    ViSession rm_ = 0;
    ViSession vi_ = 0;
    ViStatus openStatus_ = VI_ERROR_SYSTEM_ERROR;
};
