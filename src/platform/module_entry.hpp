// The attach and detach entry points. On Windows DllMain is the module's notification; elsewhere a
// constructor and a destructor call it, so tests can drive every reason on any platform.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define VARNELO_ENTRY_CALL __stdcall
#else
#define VARNELO_ENTRY_CALL
#endif

struct HINSTANCE__;

extern "C" int VARNELO_ENTRY_CALL DllMain(struct HINSTANCE__ *hinstDLL, unsigned long fdwReason, void *lpvReserved);
extern "C" int VARNELO_ENTRY_CALL DllEntryPoint(struct HINSTANCE__ *hinstDLL, unsigned long fdwReason,
                                                void *lpvReserved);
