/*
 * Opens files by UTF-8 path, through _wfopen with widened names on Windows and fopen elsewhere; an
 * empty path yields null without trying.
 */
#include "file_access.h"

#ifdef _WIN32
#include "utf.h"
#endif

namespace tw {

CFilePtr OpenFile(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
#ifdef _WIN32
  return CFilePtr(_wfopen(Widen(path).c_str(), Widen(mode).c_str()));
#else
  return CFilePtr(std::fopen(path.c_str(), mode));
#endif
}

bool FileIsReadable(const std::string& path) {
  return OpenFile(path, "rb") != nullptr;
}

}  // namespace tw
