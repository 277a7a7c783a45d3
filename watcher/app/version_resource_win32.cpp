#include "version_resource_win32.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "about_text.h"
#include "utf.h"

namespace tw {

namespace {

std::wstring OwnModulePath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) return std::wstring(path.data(), n);
    path.resize(path.size() * 2);
  }
}

CVersionString Failure(DWORD code) {
  CVersionString result;
  result.error = code;
  return result;
}

}  // namespace

CVersionString ReadOwnVersionString(const std::string& name) {
  std::wstring file = OwnModulePath();
  if (file.empty()) return Failure(GetLastError());
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return Failure(GetLastError());
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return Failure(GetLastError());

  std::wstring query = L"\\StringFileInfo\\040904E4\\" + Widen(name);
  void* value = nullptr;
  UINT chars = 0;
  // A missing value does not always set an error code, so a stale one must not show through.
  SetLastError(NO_ERROR);
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &chars) || value == nullptr) {
    DWORD code = GetLastError();
    return Failure(code != NO_ERROR ? code : ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  // The length counts the terminator, and the resource script may add one of its own.
  std::wstring text(static_cast<const wchar_t*>(value), chars);
  text.resize(std::wcslen(text.c_str()));
  CVersionString result;
  result.found = true;
  result.text = Narrow(text);
  return result;
}

std::string OwnVersionStringOrError(const std::string& name) {
  CVersionString value = ReadOwnVersionString(name);
  return value.found ? value.text : VersionLookupError(value.error);
}

std::string ProductVersion() {
  return OwnVersionStringOrError("ProductVersion");
}

}  // namespace tw
