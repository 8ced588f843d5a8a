#include "platform/file_identity.hpp"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace varnelo::platform {

#ifdef _WIN32

namespace {

bool IdentityOf(HANDLE h, BY_HANDLE_FILE_INFORMATION &info) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0;
}

}  // namespace

bool IsSameFile(std::FILE *open, const char *path) {
    if (open == nullptr || path == nullptr) return false;
    BY_HANDLE_FILE_INFORMATION a{};
    if (!IdentityOf(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open))), a)) return false;
    // No access asked: only the file's identity is read, so even a file locked by another
    // program can be recognised. Folders need the backup-semantics flag to be opened at all.
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION b{};
    const bool known = IdentityOf(h, b);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

#else

bool IsSameFile(std::FILE *open, const char *path) {
    if (open == nullptr || path == nullptr) return false;
    struct stat a {};
    struct stat b {};
    if (fstat(fileno(open), &a) != 0 || stat(path, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

#endif

}  // namespace varnelo::platform
