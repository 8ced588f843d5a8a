#include "platform/visa.hpp"

#include <utility>

#include "platform/library_loader.hpp"

namespace varnelo::platform::visa {

namespace {

// Where the VISA library is looked for; nothing is allocated unless a test names others.
constexpr const char *kDefaultNames[] = {
#if defined(_WIN32)
    "visa32.dll",
    "visa64.dll",
#elif defined(__APPLE__)
    "/Library/Frameworks/VISA.framework/VISA",
#else
    "libvisa.so",
    "libvisa.so.0",
#endif
};

struct LoaderState {
    const Ops *testOps = nullptr;
    bool loaded = false;
    Ops loadedOps{};
    std::vector<std::string> testNames;  // empty: the platform's own names
};

LoaderState &State() {
    static LoaderState state;
    return state;
}

template <typename Fn>
bool Bind(void *library, const char *symbol, Fn &slot) {
    slot = reinterpret_cast<Fn>(platform::FindSymbol(library, symbol));
    return slot != nullptr;
}

// A name of either list as the loader takes it.
const char *NameOf(const char *name) { return name; }
const char *NameOf(const std::string &name) { return name.c_str(); }

// Fills `ops` from the first library that loads and has every operation, or tells which status
// the host should see.
template <typename Names>
ViStatus TryLoad(const Names &names, Ops &ops) {
    ViStatus result = VI_ERROR_LIBRARY_NFOUND;
    for (const auto &name : names) {
        void *library = platform::LoadLibraryByName(NameOf(name));
        if (library == nullptr) continue;
        Ops found{};
        bool complete = Bind(library, "viOpenDefaultRM", found.openDefaultRM) && Bind(library, "viOpen", found.open) &&
                        Bind(library, "viClose", found.close) && Bind(library, "viSetAttribute", found.setAttribute) &&
                        Bind(library, "viSetBuf", found.setBuf) && Bind(library, "viClear", found.clear) &&
                        Bind(library, "viWrite", found.write) && Bind(library, "viRead", found.read);
        if (complete) {
            ops = found;  // kept loaded for the life of the process: its functions stay in use
            return VI_SUCCESS;
        }
        // Never used, so it is safe to let it go again.
        platform::UnloadLibrary(library);
        result = VI_ERROR_SYSTEM_ERROR;
    }
    return result;
}

// The table in force, or nullptr with the status that every operation then returns.
const Ops *Resolve(ViStatus &failure) {
    LoaderState &s = State();
    if (s.testOps != nullptr) return s.testOps;
    if (!s.loaded) {
        failure = s.testNames.empty() ? TryLoad(kDefaultNames, s.loadedOps) : TryLoad(s.testNames, s.loadedOps);
        if (failure != VI_SUCCESS) return nullptr;
        s.loaded = true;
    }
    return &s.loadedOps;
}

template <typename Member, typename... Args>
ViStatus Call(Member member, Args... args) {
    ViStatus failure = VI_SUCCESS;
    const Ops *ops = Resolve(failure);
    if (ops == nullptr) return failure;
    return (ops->*member)(args...);
}

}  // namespace

ViStatus OpenDefaultRM(ViSession *rm) { return Call(&Ops::openDefaultRM, rm); }
ViStatus Open(ViSession rm, const char *name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi) {
    return Call(&Ops::open, rm, name, mode, timeout, vi);
}
ViStatus Close(ViObject obj) { return Call(&Ops::close, obj); }
ViStatus SetAttribute(ViObject obj, ViAttr attr, ViAttrState value) {
    return Call(&Ops::setAttribute, obj, attr, value);
}
ViStatus SetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) { return Call(&Ops::setBuf, vi, mask, size); }
ViStatus Clear(ViSession vi) { return Call(&Ops::clear, vi); }
ViStatus Write(ViSession vi, const unsigned char *buf, ViUInt32 count, ViUInt32 *retCount) {
    return Call(&Ops::write, vi, buf, count, retCount);
}
ViStatus Read(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *retCount) {
    return Call(&Ops::read, vi, buf, count, retCount);
}

void UseOps(const Ops *ops) { State().testOps = ops; }

void SetLibraryNames(std::vector<std::string> names) {
    LoaderState &s = State();
    s.testNames = std::move(names);
    s.loaded = false;
}

}  // namespace varnelo::platform::visa
