// The eight VISA operations, under their standard names and with C linkage; nothing else leaves
// the library (see exports.map; on Windows a module-definition file made from it).
#include <type_traits>

#include "platform/visa_types.h"
#include "resource_name.hpp"
#include "session_table.hpp"

#ifdef _WIN32
#define VISA_SIM_EXPORT extern "C"  // exported by the module-definition file
#else
#define VISA_SIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr ViStatus kErrorUserBuf = static_cast<ViStatus>(0xBFFF0071u);

// A read or a write on session vi; the count done goes to retCount when it is given.
template <typename Buffer, typename Operation>
ViStatus Transfer(ViSession vi, Buffer *buf, ViUInt32 count, ViUInt32 *retCount, Operation operation) {
    ViUInt32 done = 0;
    const auto s = visa_sim::FindInstrument(vi);
    ViStatus status = VI_ERROR_INV_OBJECT;
    if (s && buf == nullptr && count > 0) {
        status = kErrorUserBuf;
    } else if (s) {
        status = ((*s).*operation)(buf, count, done);
    }
    if (retCount != nullptr) {
        *retCount = done;
    }
    return status;
}

}  // namespace

VISA_SIM_EXPORT ViStatus VARNELO_VISA_CALL viOpenDefaultRM(ViSession *rm) {
    if (rm == nullptr) {
        return kErrorUserBuf;
    }
    return visa_sim::AddResourceManager(*rm);
}

VISA_SIM_EXPORT ViStatus VARNELO_VISA_CALL viOpen(ViSession rm, const char *name, ViAccessMode /*mode*/,
                                                  ViUInt32 /*timeout*/, ViSession *vi) {
    if (!visa_sim::IsResourceManager(rm)) {
        return VI_ERROR_INV_OBJECT;
    }
    if (vi == nullptr) {
        return kErrorUserBuf;
    }
    if (name == nullptr) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    const visa_sim::ParsedName parsed = visa_sim::ParseResourceName(name);
    if (parsed.kind == visa_sim::NameKind::Malformed) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    if (parsed.kind != visa_sim::NameKind::Socket) {
        return VI_ERROR_RSRC_NFOUND;
    }
    visa_sim::net::ConnectError error = visa_sim::net::ConnectError::None;
    const auto socket = visa_sim::net::ConnectTcp(parsed.socket.host, parsed.socket.port, kConnectTimeoutMs, error);
    if (socket == visa_sim::net::kInvalid) {
        return VI_ERROR_RSRC_NFOUND;
    }
    auto session = std::make_shared<visa_sim::InstrumentSession>(socket);
    return visa_sim::AddInstrument(rm, std::move(session), *vi);
}

VISA_SIM_EXPORT ViStatus VARNELO_VISA_CALL viClose(ViObject obj) { return visa_sim::CloseSession(obj); }

VISA_SIM_EXPORT ViStatus VARNELO_VISA_CALL viSetAttribute(ViObject obj, ViAttr attr, ViAttrState value) {
    if (const auto s = visa_sim::FindInstrument(obj)) {
        return s->SetAttribute(attr, value);
    }
    return visa_sim::IsResourceManager(obj) ? VI_ERROR_NSUP_ATTR : VI_ERROR_INV_OBJECT;
}

VISA_SIM_EXPORT ViStatus VARNELO_VISA_CALL viSetBuf(ViSession vi, ViUInt16 /*mask*/, ViUInt32 /*size*/) {
    // The formatted-I/O buffers are not used by plain reads and writes; nothing to size.
    return visa_sim::FindInstrument(vi) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

VISA_SIM_EXPORT ViStatus VARNELO_VISA_CALL viClear(ViSession vi) {
    const auto s = visa_sim::FindInstrument(vi);
    return s ? s->Clear() : VI_ERROR_INV_OBJECT;
}

VISA_SIM_EXPORT ViStatus VARNELO_VISA_CALL viWrite(ViSession vi, const unsigned char *buf, ViUInt32 count,
                                                   ViUInt32 *retCount) {
    return Transfer(vi, buf, count, retCount, &visa_sim::InstrumentSession::Write);
}

VISA_SIM_EXPORT ViStatus VARNELO_VISA_CALL viRead(ViSession vi, unsigned char *buf, ViUInt32 count,
                                                  ViUInt32 *retCount) {
    return Transfer(vi, buf, count, retCount, &visa_sim::InstrumentSession::Read);
}

// The definitions must keep the signatures the library calls them through.
static_assert(std::is_same_v<decltype(&viOpenDefaultRM), ViOpenDefaultRMFn>);
static_assert(std::is_same_v<decltype(&viOpen), ViOpenFn>);
static_assert(std::is_same_v<decltype(&viClose), ViCloseFn>);
static_assert(std::is_same_v<decltype(&viSetAttribute), ViSetAttributeFn>);
static_assert(std::is_same_v<decltype(&viSetBuf), ViSetBufFn>);
static_assert(std::is_same_v<decltype(&viClear), ViClearFn>);
static_assert(std::is_same_v<decltype(&viWrite), ViWriteFn>);
static_assert(std::is_same_v<decltype(&viRead), ViReadFn>);
