/* A tiny VISA library for the loader's tests: every operation succeeds, and the resource manager
 * it opens is 77. Built once whole and once without viRead. */
#include "platform/visa_types.h"

#ifdef _WIN32
/* On Windows the functions are exported by dllexport so a loader can find them by name. Elsewhere,
   default visibility keeps them exported even when a build hides symbols. */
#define STUB_EXPORT __declspec(dllexport)
#else
#define STUB_EXPORT __attribute__((visibility("default")))
#endif

/* The fixed manager value 77 lets a loader test see that the call reached this library. */
STUB_EXPORT ViStatus VARNELO_VISA_CALL viOpenDefaultRM(ViSession *rm) {
    *rm = 77;
    return VI_SUCCESS;
}
STUB_EXPORT ViStatus VARNELO_VISA_CALL viOpen(ViSession rm, const char *name, ViAccessMode mode, ViUInt32 timeout,
                                              ViSession *vi) {
    (void)rm, (void)name, (void)mode, (void)timeout;
    *vi = 5;
    return VI_SUCCESS;
}
/* viClose fails only for object 0, so closing 77 or 5 succeeds. */
STUB_EXPORT ViStatus VARNELO_VISA_CALL viClose(ViObject obj) { return obj ? VI_SUCCESS : VI_ERROR_INV_OBJECT; }
STUB_EXPORT ViStatus VARNELO_VISA_CALL viSetAttribute(ViObject obj, ViAttr attr, ViAttrState value) {
    (void)obj, (void)attr, (void)value;
    return VI_SUCCESS;
}
STUB_EXPORT ViStatus VARNELO_VISA_CALL viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    (void)vi, (void)mask, (void)size;
    return VI_SUCCESS;
}
STUB_EXPORT ViStatus VARNELO_VISA_CALL viClear(ViSession vi) {
    (void)vi;
    return VI_SUCCESS;
}
STUB_EXPORT ViStatus VARNELO_VISA_CALL viWrite(ViSession vi, const unsigned char *buf, ViUInt32 count, ViUInt32 *ret) {
    (void)vi, (void)buf;
    *ret = count;
    return VI_SUCCESS;
}
#ifndef STUB_OMIT_READ
/* viRead delivers nothing and times out. With STUB_OMIT_READ defined, the symbol is absent
   altogether. */
STUB_EXPORT ViStatus VARNELO_VISA_CALL viRead(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *ret) {
    (void)vi, (void)buf, (void)count;
    *ret = 0;
    return VI_ERROR_TMO;
}
#endif
