#include "file_access.h"

#include <cstdio>

#ifdef _WIN32
#include "utf.h"
#endif

namespace tw {

bool FileIsReadable(const std::string& path) {
  if (path.empty()) return false;
#ifdef _WIN32
  std::FILE* file = _wfopen(Widen(path).c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace tw
