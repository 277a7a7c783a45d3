// Plain questions about files, answered the same way on every platform.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace tw {

struct CFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFilePtr = std::unique_ptr<std::FILE, CFileCloser>;

// Opens the file (a UTF-8 path) with a C mode ("rb", "wb"). On Windows it is opened by its wide
// name: the narrow functions read a path in the ANSI code page, where a user's accented folder
// name may not even exist. Null on failure.
CFilePtr OpenFile(const std::string& path, const char* mode);

// Whether the file (a UTF-8 path) can be opened for reading.
bool FileIsReadable(const std::string& path);

}  // namespace tw
