// Where the platform tells the library that it is attached to or detached from a process.
#include "platform/module_entry.hpp"

#include "platform/runtime.hpp"

extern "C" int VARNELO_ENTRY_CALL DllMain(struct HINSTANCE__ *hinstDLL, unsigned long fdwReason, void *lpvReserved) {
    (void)lpvReserved;
    return varnelo::platform::runtime::OnModuleNotification(hinstDLL, fdwReason);
}

extern "C" int VARNELO_ENTRY_CALL DllEntryPoint(struct HINSTANCE__ *hinstDLL, unsigned long fdwReason,
                                                void *lpvReserved) {
    return DllMain(hinstDLL, fdwReason, lpvReserved);
}

#ifndef _WIN32
// Without DllMain notifications, a load-time constructor and an unload-time destructor stand in for
// attach and detach.
namespace {
__attribute__((constructor)) void VarneloAttach() { DllMain(nullptr, 1, nullptr); }
__attribute__((destructor)) void VarneloDetach() { DllMain(nullptr, 0, nullptr); }
}  // namespace
#endif
