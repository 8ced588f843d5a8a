#include "platform/library_loader.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#include <string>
#else
#include <dlfcn.h>
#endif

namespace varnelo::platform {

#ifdef _WIN32

void *LoadLibraryByName(const char *name) {
    // A bare name comes from the system directory only: a DLL of that name planted in the current
    // directory or beside the application must never be run. A path (the tests' libraries) is
    // loaded as given.
    std::wstring path;
    if (std::strpbrk(name, "\\/:") == nullptr) {
        wchar_t dir[MAX_PATH];
        UINT n = GetSystemDirectoryW(dir, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return nullptr;
        path.assign(dir, n);
        path += L'\\';
    }
    for (const char *p = name; *p; ++p) path += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
