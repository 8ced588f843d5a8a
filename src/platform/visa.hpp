// The eight VISA operations as the rest of the library calls them. Each call goes to the table that
// is in force: the one a test put in place, or the VISA library loaded at the first call (and tried
// again at every call until it loads).
#pragma once

#include <string>
#include <vector>

#include "platform/visa_types.h"

namespace varnelo::platform::visa {

struct Ops {
    ViOpenDefaultRMFn openDefaultRM;
    ViOpenFn open;
    ViCloseFn close;
    ViSetAttributeFn setAttribute;
    ViSetBufFn setBuf;
    ViClearFn clear;
    ViWriteFn write;
    ViReadFn read;
};

ViStatus OpenDefaultRM(ViSession *rm);
ViStatus Open(ViSession rm, const char *name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi);
ViStatus Close(ViObject obj);
ViStatus SetAttribute(ViObject obj, ViAttr attr, ViAttrState value);
ViStatus SetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size);
ViStatus Clear(ViSession vi);
ViStatus Write(ViSession vi, const unsigned char *buf, ViUInt32 count, ViUInt32 *retCount);
ViStatus Read(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *retCount);

// Test seams, not exported from the shared library.
// Puts `ops` in place of the loaded library; nullptr goes back to loading.
void UseOps(const Ops *ops);
// Points the loader at other library names (tried in order); an empty list restores the
// platform's own names. Forgets a library that was loaded, without unloading it.
void SetLibraryNames(std::vector<std::string> names);

}  // namespace varnelo::platform::visa
