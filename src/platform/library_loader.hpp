// Loading a shared library and looking up a symbol, the one platform difference the VISA layer has.
#pragma once

namespace varnelo::platform {

// Opens a library by name: on Windows from the system directory only, elsewhere through the
// dynamic loader's normal search. nullptr when it cannot be loaded.
void *LoadLibraryByName(const char *name);
void *FindSymbol(void *library, const char *symbol);
void UnloadLibrary(void *library);

}  // namespace varnelo::platform
