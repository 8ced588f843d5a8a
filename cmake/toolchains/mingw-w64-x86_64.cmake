# Cross build for 64-bit Windows with the mingw-w64 GCC (Debian: g++-mingw-w64-x86-64-posix).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# Test programs run under wine when it is installed (see wine-run.sh beside this file).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_varnelo_triple x86_64-w64-mingw32)
# The posix thread model: GoogleTest (and any std::thread or std::mutex) needs it; Debian's
# default alternative is the win32 model, which has neither in GCC 12.
find_program(CMAKE_C_COMPILER NAMES ${_varnelo_triple}-gcc-posix ${_varnelo_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_varnelo_triple}-g++-posix ${_varnelo_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_varnelo_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_varnelo_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and DLL carries its own copy of the GCC run-time and winpthread, so a host needs
# nothing but Varnelo.dll (it imports system DLLs only) and the tests need no DLL search path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Run test programs under wine, headless, in a prefix of the build's own.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VARNELO_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  find_program(VARNELO_BASH NAMES bash NO_CMAKE_FIND_ROOT_PATH)
  if(VARNELO_WINE AND VARNELO_BASH)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${VARNELO_BASH} ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
  endif()
endif()
