// Whether two names lead to one file: the same path, another name for it, or a link to it.
#pragma once

#include <cstdio>

namespace varnelo::platform {

// True when `path` names the file that `open` reads or writes, compared by the file system's
// identity of the file (device and inode; on Windows the volume serial and the file index), not
// by name. False when `path` names no existing file or its identity cannot be read.
bool IsSameFile(std::FILE *open, const char *path);

}  // namespace varnelo::platform
