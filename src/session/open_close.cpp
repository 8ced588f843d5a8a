// Open and Close: the one instrument session that the library serves at a time.
#include "Varnelo.h"
#include "platform/visa.hpp"
#include "session/session.hpp"

namespace {

using namespace varnelo;

// One VISA attribute and the value that Open gives it on each new instrument session.
struct Setting {
    ViAttr attribute;
    ViAttrState value;
};

// Text mode (the read ends at the line feed, END does not end it, every write sends END) and the
// timeout of every operation.
constexpr Setting kSessionSettings[] = {
    {VI_ATTR_TERMCHAR_EN, 1},
    {VI_ATTR_TERMCHAR, 0x0A},
    {VI_ATTR_SEND_END_EN, 1},
    {VI_ATTR_SUPPRESS_END_EN, 1},
    {VI_ATTR_TMO_VALUE, session::kDefaultTimeoutMs},
};

// Size in bytes of both the read buffer and the write buffer that Open sets on each session.
constexpr ViUInt32 kFormattedIoBuffer = 1024;

}  // namespace

// A nonzero handle counts as already open, so the caller must Close it (which zeroes it) before
// opening again. Failures return the negative VISA status, except -1 for a null or nonzero handle.
extern "C" int Open(const char *resourceName, unsigned long *instrumentHandle) {
    if (instrumentHandle == nullptr) return -1;
    if (*instrumentHandle != 0) {
        session::SetMessage(session::Message::AlreadyOpen);
        return -1;
    }
    ViStatus status = platform::visa::OpenDefaultRM(&session::rmSession);
    if (status < VI_SUCCESS) {
        session::SetMessage(session::Message::NoResourceManager);
        return status;
    }
    const char *name = resourceName != nullptr ? resourceName : "";
    ViSession instrSession = 0;
    status = platform::visa::Open(session::rmSession, name, VI_NULL, 0, &instrSession);
    if (status < VI_SUCCESS) {
        session::SetMessage(session::Message::NoInstrument, name);
        // Closes the resource manager opened just above, so a failed Open leaves no VISA session
        // open.
        platform::visa::Close(session::rmSession);
        return status;
    }
    *instrumentHandle = instrSession;
    // These results go unchecked; Open returns the instrument open's status even if a setting
    // fails.
    for (const Setting &s : kSessionSettings) platform::visa::SetAttribute(instrSession, s.attribute, s.value);
    platform::visa::SetBuf(instrSession, VI_READ_BUF, kFormattedIoBuffer);
    platform::visa::SetBuf(instrSession, VI_WRITE_BUF, kFormattedIoBuffer);
    return status;
}

extern "C" int Close(unsigned long *instrumentHandle) {
    if (instrumentHandle == nullptr) {
        session::SetMessage(session::Message::ClosedOrFailed);
        return -1;
    }
    if (session::Refused(*instrumentHandle)) return -1;
    platform::visa::Close(session::Vi(*instrumentHandle));
    // rmSession is never reset, so this closes the resource manager of the last Open.
    if (session::rmSession != 0) platform::visa::Close(session::rmSession);
    *instrumentHandle = 0;
    return 0;
}
