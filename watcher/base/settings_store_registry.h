// The settings store on the Win32 registry below HKEY_CURRENT_USER.
#pragma once

#include <windows.h>

#include "settings_store.h"
#include "win_handles.h"

namespace tw {

// A registry key that owns one open handle; its subkeys are opened through the static Open with
// this handle as parent.
class CRegistrySettingsKey : public CSettingsKey {
 public:
  // The key takes over the handle, which is closed when the key is destroyed.
  CRegistrySettingsKey(CUniqueRegKey key, CDataProtector& protector)
      : CSettingsKey(protector), m_key(std::move(key)) {}

  // Opens or creates a key below parent with read and write access.
  static std::unique_ptr<CSettingsKey> Open(HKEY parent, const std::string& path, bool create, long* error,
                                            CDataProtector& protector);

  std::unique_ptr<CSettingsKey> OpenKey(const std::string& path, bool create, long* error = nullptr) override;
  bool ReadString(const std::string& name, std::string& value, std::size_t byteLimit) override;
  bool WriteString(const std::string& name, const std::string& text) override;
  bool ReadNumber(const std::string& name, std::uint32_t& value) override;
  bool WriteNumber(const std::string& name, std::uint32_t value) override;
  bool ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) override;
  bool WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) override;
  bool ReadAnsiString(const std::string& name, std::string& bytes, std::size_t byteLimit) override;
  std::string AnsiToText(const std::string& bytes) override;
  SettingsValueType ValueType(const std::string& name) override;
  bool DeleteValue(const std::string& name) override;
  std::vector<std::string> SubKeyNames() override;
  bool DeleteSubKey(const std::string& name) override;

  // This returns the raw handle for direct registry calls, such as tests writing values in odd
  // forms. It stays owned by the key and is valid only while the key lives.
  HKEY Handle() const { return m_key.Get(); }

 private:
  CUniqueRegKey m_key;
};

// Opens keys below HKEY_CURRENT_USER. Each key holds a reference to the same protector, which must
// outlive the store and every key it opened.
class CRegistrySettingsStore : public CSettingsStore {
 public:
  explicit CRegistrySettingsStore(CDataProtector& protector) : m_protector(protector) {}
  std::unique_ptr<CSettingsKey> OpenKey(const std::string& path, bool create, long* error = nullptr) override;
  bool DeleteKey(const std::string& path) override;

 private:
  // This is only a reference, so the protector's owner controls its lifetime.
  CDataProtector& m_protector;
};

}  // namespace tw
