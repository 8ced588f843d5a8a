/* A VISA library that answers every operation with success and marks the process when it is
 * loaded. The host check puts it beside its program as visa32.dll: were the VISA library looked
 * up anywhere but the system directory, Open would find this one and succeed. */
#include <windows.h>

#include "platform/visa_types.h"

#define FAKE_EXPORT __declspec(dllexport) ViStatus VARNELO_VISA_CALL

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"VARNELO_FAKE_VISA_LOADED", L"1");
    return TRUE;
}

FAKE_EXPORT viOpenDefaultRM(ViSession *rm) {
    *rm = 1;
    return VI_SUCCESS;
}

FAKE_EXPORT viOpen(ViSession rm, const char *name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi) {
    (void)rm;
    (void)name;
    (void)mode;
    (void)timeout;
    *vi = 2;
    return VI_SUCCESS;
}

FAKE_EXPORT viClose(ViObject obj) {
    (void)obj;
    return VI_SUCCESS;
}

FAKE_EXPORT viSetAttribute(ViObject obj, ViAttr attr, ViAttrState value) {
    (void)obj;
    (void)attr;
    (void)value;
    return VI_SUCCESS;
}

FAKE_EXPORT viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    (void)vi;
    (void)mask;
    (void)size;
    return VI_SUCCESS;
}

FAKE_EXPORT viClear(ViSession vi) {
    (void)vi;
    return VI_SUCCESS;
}

FAKE_EXPORT viWrite(ViSession vi, const unsigned char *buf, ViUInt32 count, ViUInt32 *retCount) {
    (void)vi;
    (void)buf;
    *retCount = count;
    return VI_SUCCESS;
}

FAKE_EXPORT viRead(ViSession vi, unsigned char *buf, ViUInt32 count, ViUInt32 *retCount) {
    (void)vi;
    if (count > 0) {
        buf[0] = '\n';
        *retCount = 1;
    } else {
        *retCount = 0;
    }
    return VI_SUCCESS_TERM_CHAR;
}
