// Plain questions about files, answered the same way on every platform.
#pragma once

#include <string>

namespace tw {

// Whether the file (a UTF-8 path) can be opened for reading.
bool FileIsReadable(const std::string& path);

}  // namespace tw
