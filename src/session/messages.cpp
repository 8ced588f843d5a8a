#include <cstring>

#include "session/session.hpp"

namespace varnelo::session {

ViUInt32 rmSession = 0;
char strErrMsg[kMessageSize] = {};

namespace {

// The texts as GBK bytes, the encoding that hosts of this library read them in.
struct Text {
    const char *head;  // before the inserted name
    const char *tail;  // after it
};

constexpr Text kTexts[] = {
    // 已经打开仪器资源!
    {"\xD2\xD1\xBE\xAD\xB4\xF2\xBF\xAA\xD2\xC7\xC6\xF7\xD7\xCA\xD4\xB4!", ""},
    // 无法打开VISA资源管理器!
    {"\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA"
     "VISA"
     "\xD7\xCA\xD4\xB4\xB9\xDC\xC0\xED\xC6\xF7!",
     ""},
    // 无法打开仪器资源%s!
    {"\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xD2\xC7\xC6\xF7\xD7\xCA\xD4\xB4", "!"},
    // 已经关闭或初始化失败!
    {"\xD2\xD1\xBE\xAD\xB9\xD8\xB1\xD5\xBB\xF2\xB3\xF5\xCA\xBC\xBB\xAF\xCA\xA7\xB0\xDC!", ""},
};

}  // namespace

void SetMessage(Message message, const char *insert) {
    const Text &text = kTexts[static_cast<int>(message)];
    std::size_t used = 0;
    auto append = [&](const char *part) {
        std::size_t n = std::strlen(part);
        std::size_t room = kMessageSize - 1 - used;
        if (n > room) n = room;
        std::memcpy(strErrMsg + used, part, n);
        used += n;
    };
    append(text.head);
    if (insert != nullptr) append(insert);
    append(text.tail);
    strErrMsg[used] = '\0';
}

bool Refused(unsigned long instrumentHandle) {
    // A VISA session is 32 bits wide. Where unsigned long is wider, a value beyond them would be
    // cut on the way to VISA and could name another session, or none: it is no handle of ours.
    if (instrumentHandle != 0 && Vi(instrumentHandle) == instrumentHandle) return false;
    SetMessage(Message::ClosedOrFailed);
    return true;
}

}  // namespace varnelo::session
