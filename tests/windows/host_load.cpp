// Loads Varnelo.dll the way a host program does and checks what a host relies on: the attach
// succeeds, every export is found under its exact undecorated name and nothing else is exported,
// Your_Functions_Here answers, and without a VISA library in the system directory Open fails with
// VI_ERROR_LIBRARY_NFOUND on every try, even with a visa32.dll in the program's own folder.
#include <windows.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/visa_types.h"

namespace {

const char *const exportedNames[] = {
#include "varnelo_exports.inc"
};

// Internal names that must not leave the DLL.
const char *const hiddenNames[] = {"DllMain", "DllEntryPoint", "varnelo_module_anchor", "rmSession", "strErrMsg"};

int checks = 0;
int failures = 0;

void check(bool ok, const std::string &what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
    ++checks;
    if (!ok) ++failures;
}

std::string hex(long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

template <typename Fn>
Fn symbol(HMODULE module, const char *name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

bool fakeVisaLoaded() {
    wchar_t value[8];
    return GetEnvironmentVariableW(L"VARNELO_FAKE_VISA_LOADED", value, 8) != 0 ||
           GetModuleHandleW(L"visa32.dll") != nullptr;
}

// The folder may lie deeper than MAX_PATH characters: a name cut to the room fills it whole, and
// the room grows until the name fits.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace

int main() {
    using OpenFn = int (*)(const char *, unsigned long *);
    using SampleFn = int (*)(int);

    const std::wstring folder = programFolder();
    check(GetFileAttributesW((folder + L"visa32.dll").c_str()) != INVALID_FILE_ATTRIBUTES,
          "a visa32.dll lies in the program's folder");

    HMODULE varnelo = LoadLibraryW(L"Varnelo.dll");
    check(varnelo != nullptr,
          "LoadLibrary(Varnelo.dll): attach succeeds (error " + std::to_string(varnelo ? 0 : GetLastError()) + ")");
    if (varnelo == nullptr) return 1;

    for (const char *name : exportedNames)
        check(GetProcAddress(varnelo, name) != nullptr, std::string("export ") + name);
    for (const char *name : hiddenNames)
        check(GetProcAddress(varnelo, name) == nullptr, std::string("not exported: ") + name);

    if (auto sample = symbol<SampleFn>(varnelo, "Your_Functions_Here")) {
        for (int x : {0, 1, -1, 42, INT_MIN, INT_MAX})
            check(sample(x) == x, "Your_Functions_Here(" + std::to_string(x) + ") returns it");
    }

    if (auto open = symbol<OpenFn>(varnelo, "Open")) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            unsigned long handle = 0;
            const int status = open("TCPIP0::127.0.0.1::inst0::INSTR", &handle);
            check(status == VI_ERROR_LIBRARY_NFOUND && handle == 0,
                  "Open try " + std::to_string(attempt) + " returns " + hex(status) +
                      " (VI_ERROR_LIBRARY_NFOUND expected), handle " + std::to_string(handle));
        }
    }
    check(!fakeVisaLoaded(), "the visa32.dll in the program's folder was not loaded");

    check(FreeLibrary(varnelo) != 0, "FreeLibrary: detach");

    // The check above means something only if that visa32.dll works: loaded by its path, it
    // marks the process and would have let Open succeed.
    HMODULE fake = LoadLibraryW((folder + L"visa32.dll").c_str());
    auto openRM = fake ? symbol<ViOpenDefaultRMFn>(fake, "viOpenDefaultRM") : nullptr;
    ViSession rm = 0;
    check(openRM != nullptr && openRM(&rm) == VI_SUCCESS && fakeVisaLoaded(),
          "the visa32.dll beside the program loads by its path and opens a resource manager");

    std::printf("%d of %d host checks failed\n", failures, checks);
    return failures == 0 ? 0 : 1;
}
