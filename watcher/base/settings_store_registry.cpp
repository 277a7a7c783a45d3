/*
 * Implements CSettingsKey on Win32 registry handles, each owned by a CUniqueRegKey that closes it.
 * Names and strings cross the API as UTF-16 through Widen and Narrow, while callers see UTF-8.
 * QueryValue reads variable-sized values whole for the string and binary reads. Fixed-size numbers
 * are queried directly. The store opens every key below HKEY_CURRENT_USER with read and write
 * access.
 */
#include "settings_store_registry.h"

#include <cstring>

#include "text.h"
#include "utf.h"

namespace tw {

namespace {

// Reads a value whole, whatever its size.
bool QueryValue(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& data) {
  // Size starts at 0, so the caller must pass an empty vector; the first call then only asks for
  // the size.
  DWORD size = 0;
  // The value can grow between the size query and the read, which shows up as ERROR_MORE_DATA; the
  // loop retries a few times before giving up.
  for (int attempt = 0; attempt < 4; ++attempt) {
    LONG rc =
        RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
    // Success with an empty buffer only reports a size, unless the value itself is empty. For a
    // 10-byte value, the first pass sets size to 10, and the second pass reads it and returns.
    if (rc == ERROR_SUCCESS && (!data.empty() || size == 0)) {
      data.resize(size);
      return true;
    }
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return false;
    // The buffer is never left empty, so the next call passes a real pointer.
    data.resize(size ? size : 1);
  }
  return false;
}

std::wstring WideFromValue(const std::vector<BYTE>& data) {
  // A trailing odd byte is dropped.
  std::wstring w(data.size() / sizeof(wchar_t), L'\0');
  if (!w.empty()) std::memcpy(&w[0], data.data(), w.size() * sizeof(wchar_t));
  std::size_t nul = w.find(L'\0');
  // The string ends at the first NUL, whether that is the terminator or an embedded one; a value
  // stored without a terminator is still read whole.
  if (nul != std::wstring::npos) w.resize(nul);
  return w;
}

}  // namespace

std::unique_ptr<CSettingsKey> CRegistrySettingsKey::Open(HKEY parent, const std::string& path, bool create,
                                                         long* error, CDataProtector& protector) {
  CUniqueRegKey key;
  std::wstring wpath = Widen(path);
  LONG rc;
  if (create) {
    // RegCreateKeyExW also opens an existing key and creates any missing intermediate keys, as in
    // "Child\\Grandchild".
    rc = RegCreateKeyExW(parent, wpath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                         nullptr, key.Put(), nullptr);
  } else {
    rc = RegOpenKeyExW(parent, wpath.c_str(), 0, KEY_READ | KEY_WRITE, key.Put());
  }
  if (rc != ERROR_SUCCESS) {
    // The raw registry code is passed on, for example ERROR_FILE_NOT_FOUND for a missing key
    // opened without create.
    if (error) *error = rc;
    return nullptr;
  }
  return std::make_unique<CRegistrySettingsKey>(std::move(key), protector);
}

std::unique_ptr<CSettingsKey> CRegistrySettingsKey::OpenKey(const std::string& path, bool create,
                                                            long* error) {
  return Open(m_key.Get(), path, create, error, Protector());
}

bool CRegistrySettingsKey::ReadString(const std::string& name, std::string& value, std::size_t byteLimit) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (byteLimit == 0 || !QueryValue(m_key.Get(), Widen(name), type, data)) return false;
  // REG_EXPAND_SZ is returned as stored, without expanding variables.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  value = CutBytes(Narrow(WideFromValue(data)), byteLimit - 1);
  return true;
}

bool CRegistrySettingsKey::WriteString(const std::string& name, const std::string& text) {
  std::wstring w = Widen(text);
  return RegSetValueExW(m_key.Get(), Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                        static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool CRegistrySettingsKey::ReadNumber(const std::string& name, std::uint32_t& value) {
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  // The buffer holds exactly four bytes, so a larger value fails with ERROR_MORE_DATA and the call
  // returns false.
  if (RegQueryValueExW(m_key.Get(), Widen(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                       &size) != ERROR_SUCCESS)
    return false;
  // A shorter value, such as a 2-byte binary, is also refused, so the caller's default stays.
  if (size != sizeof data || (type != REG_DWORD && type != REG_BINARY)) return false;
  value = data;
  return true;
}

bool CRegistrySettingsKey::WriteNumber(const std::string& name, std::uint32_t value) {
  DWORD data = value;
  return RegSetValueExW(m_key.Get(), Widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                        sizeof data) == ERROR_SUCCESS;
}

bool CRegistrySettingsKey::ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!QueryValue(m_key.Get(), Widen(name), type, data) || type != REG_BINARY) return false;
  value.assign(data.begin(), data.end());
  return true;
}

bool CRegistrySettingsKey::WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) {
  return RegSetValueExW(m_key.Get(), Widen(name).c_str(), 0, REG_BINARY, value.data(),
                        static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

bool CRegistrySettingsKey::ReadAnsiString(const std::string& name, std::string& bytes,
                                          std::size_t byteLimit) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (byteLimit == 0 || !QueryValue(m_key.Get(), Widen(name), type, data)) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The registry keeps strings in UTF-16; older versions wrote them through the ANSI code
  // page, so going back through it restores their bytes.
  std::wstring w = WideFromValue(data);
  std::string out;
  if (!w.empty()) {
    // The first call only sizes the output; passing the explicit length keeps the terminator out
    // of the count.
    int n =
        WideCharToMultiByte(CP_ACP, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
  }
  // The cut is a plain byte resize, which can split a multibyte character of the code page.
  if (out.size() > byteLimit - 1) out.resize(byteLimit - 1);
  bytes = out;
  return true;
}

std::string CRegistrySettingsKey::AnsiToText(const std::string& bytes) {
  if (bytes.empty()) return std::string();
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // An empty input or a failed conversion gives an empty string.
  if (n <= 0) return std::string();
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &w[0], n);
  return Narrow(w);
}

SettingsValueType CRegistrySettingsKey::ValueType(const std::string& name) {
  DWORD type = 0;
  if (RegQueryValueExW(m_key.Get(), Widen(name).c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
    return SettingsValueType::None;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return SettingsValueType::String;
    case REG_DWORD: return SettingsValueType::Number;
    case REG_BINARY: return SettingsValueType::Binary;
    // Missing values give None, and other registry types give Other; ReadPassword refuses both.
    default: return SettingsValueType::Other;
  }
}

bool CRegistrySettingsKey::DeleteValue(const std::string& name) {
  return RegDeleteValueW(m_key.Get(), Widen(name).c_str()) == ERROR_SUCCESS;
}

std::vector<std::string> CRegistrySettingsKey::SubKeyNames() {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    // 256 wide characters cover the registry's 255-character limit on key names; len comes back
    // without the terminator.
    wchar_t buf[256];
    DWORD len = 256;
    LONG rc = RegEnumKeyExW(m_key.Get(), i, buf, &len, nullptr, nullptr, nullptr, nullptr);
    // The loop ends at ERROR_NO_MORE_ITEMS, but also at any other error, which leaves the list
    // shorter.
    if (rc != ERROR_SUCCESS) break;
    names.push_back(Narrow(std::wstring(buf, len)));
  }
  return names;
}

bool CRegistrySettingsKey::DeleteSubKey(const std::string& name) {
  // RegDeleteTreeW removes the named subkey together with everything below it.
  return RegDeleteTreeW(m_key.Get(), Widen(name).c_str()) == ERROR_SUCCESS;
}

std::unique_ptr<CSettingsKey> CRegistrySettingsStore::OpenKey(const std::string& path, bool create,
                                                              long* error) {
  return CRegistrySettingsKey::Open(HKEY_CURRENT_USER, path, create, error, m_protector);
}

bool CRegistrySettingsStore::DeleteKey(const std::string& path) {
  return RegDeleteTreeW(HKEY_CURRENT_USER, Widen(path).c_str()) == ERROR_SUCCESS;
}

}  // namespace tw
