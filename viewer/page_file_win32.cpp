#include "page_file_win32.h"

#include <vector>

#include "private_file_win32.h"

namespace tw::viewer {

std::wstring PageFilePath() {
  std::vector<wchar_t> folder(MAX_PATH + 1);
  DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length >= folder.size()) {
    folder.resize(length + 1);
    length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  }
  if (length == 0 || length >= folder.size()) return L"Tidewatch_tmp0.htm";
  const std::wstring shortPath = std::wstring(folder.data(), length) + L"Tidewatch_tmp0.htm";
  // GetLongPathName needs the whole path to exist; the page file may not yet, so its folder is
  // made long and the name added back.
  const std::wstring folderPath(folder.data(), length);
  const DWORD needed = GetLongPathNameW(folderPath.c_str(), nullptr, 0);
  if (needed == 0) return shortPath;
  std::vector<wchar_t> longFolder(needed + 1);
  const DWORD written =
      GetLongPathNameW(folderPath.c_str(), longFolder.data(), static_cast<DWORD>(longFolder.size()));
  if (written == 0 || written >= longFolder.size()) return shortPath;
  std::wstring path(longFolder.data(), written);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + L"Tidewatch_tmp0.htm";
}

bool WritePageFile(const std::wstring& path, const std::string& page) {
  return WritePrivateFile(path, page);
}

}  // namespace tw::viewer
