#include "platform/runtime.hpp"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace varnelo::platform::runtime {

namespace {

const Hooks *g_hooks = nullptr;

// Every volt and time value is computed in double precision; an x87 unit left in extended
// precision would round differently, so set its precision control to 53 bits.
void UseDoublePrecision() {
#if (defined(__i386__) || defined(_M_IX86)) && !defined(__SSE2_MATH__) && defined(__GNUC__)
    unsigned short cw = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    cw = static_cast<unsigned short>((cw & ~0x0300u) | 0x0200u);
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
#endif
}

bool RealStart(void *) {
    UseDoublePrecision();
    return true;
}

void RealStop() {}

#ifdef _WIN32
// The box's texts are short and fixed: converted into buffers of the call, nothing allocated.
constexpr int kWideRoom = 256;

void Wide(const char *utf8, wchar_t (&out)[kWideRoom]) {
    if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out, kWideRoom) == 0) out[0] = L'\0';
}

void RealMessageBox(const char *title, const char *message) {
    wchar_t wideTitle[kWideRoom];
    wchar_t wideMessage[kWideRoom];
    Wide(title, wideTitle);
    Wide(message, wideMessage);
    MessageBoxW(nullptr, wideMessage, wideTitle, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}
#else
void RealMessageBox(const char *title, const char *message) {
    // No window system to rely on: the box becomes one line on standard error.
    std::fprintf(stderr, "%s: %s\n", title, message);
    std::fflush(stderr);
}
#endif

}  // namespace

bool Start(void *module) { return g_hooks ? g_hooks->start(module) : RealStart(module); }

void Stop() { g_hooks ? g_hooks->stop() : RealStop(); }

void ShowMessageBox(const char *title, const char *message) {
    g_hooks ? g_hooks->messageBox(title, message) : RealMessageBox(title, message);
}

void SetHooks(const Hooks *hooks) { g_hooks = hooks; }

int OnModuleNotification(void *module, unsigned long reason) {
    if (reason == 1) {
        if (!Start(module)) return 0;
    } else if (reason == 0) {
        Stop();
    }
    return 1;
}

}  // namespace varnelo::platform::runtime
