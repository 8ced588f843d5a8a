#include "platform/library_loader.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#else
#include <dlfcn.h>
#endif

namespace varnelo::platform {

#ifdef _WIN32

void *LoadLibraryByName(const char *name) {
    // A bare name comes from the system directory only: a DLL of that name planted in the current
    // directory or beside the application must never be run. A path (the tests' libraries) is
    // loaded as given.
    wchar_t path[2 * MAX_PATH];
    std::size_t used = 0;
    if (std::strpbrk(name, "\\/:") == nullptr) {
        UINT n = GetSystemDirectoryW(path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return nullptr;
        used = n;
        path[used++] = L'\\';
    }
    for (const char *p = name; *p; ++p) {
        if (used + 1 >= sizeof path / sizeof path[0]) return nullptr;
        path[used++] = static_cast<wchar_t>(static_cast<unsigned char>(*p));
    }
    path[used] = L'\0';
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return reinterpret_cast<void *>(module);
}

void *FindSymbol(void *library, const char *symbol) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

void UnloadLibrary(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }

#else

void *LoadLibraryByName(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void *FindSymbol(void *library, const char *symbol) { return dlsym(library, symbol); }

void UnloadLibrary(void *library) { dlclose(library); }

#endif

}  // namespace varnelo::platform
