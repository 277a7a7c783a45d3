// The settings store: keys and typed values below the current user's root. The Win32
// registry is the real store; an in-memory tree serves the native build and tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tw {

class CDataProtector;

enum class SettingsValueType { None, String, Number, Binary, Other };

// One open key; closing happens when the object is destroyed.
class CSettingsKey {
 public:
  explicit CSettingsKey(CDataProtector& protector) : m_protector(protector) {}
  virtual ~CSettingsKey() = default;
  CSettingsKey(const CSettingsKey&) = delete;
  CSettingsKey& operator=(const CSettingsKey&) = delete;

  // Opens, or with create makes, a key below this one; nullptr on failure with the
  // system's error code in *error when given.
  virtual std::unique_ptr<CSettingsKey> OpenKey(const std::string& path, bool create,
                                                long* error = nullptr) = 0;

  // Every read changes the caller's variable only on success, so a missing value keeps
  // the caller's default. A string longer than byteLimit - 1 bytes is cut.
  virtual bool ReadString(const std::string& name, std::string& value, std::size_t byteLimit) = 0;
  virtual bool WriteString(const std::string& name, const std::string& text) = 0;
  // Succeeds only for a 4-byte value.
  virtual bool ReadNumber(const std::string& name, std::uint32_t& value) = 0;
  virtual bool WriteNumber(const std::string& name, std::uint32_t value) = 0;
  virtual bool ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) = 0;
  virtual bool WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) = 0;
  // A string value as the bytes of the system's ANSI code page, for values that older
  // versions stored byte by byte; AnsiToText turns such bytes into UTF-8.
  virtual bool ReadAnsiString(const std::string& name, std::string& bytes, std::size_t byteLimit) = 0;
  virtual std::string AnsiToText(const std::string& bytes) = 0;

  virtual SettingsValueType ValueType(const std::string& name) = 0;
  virtual bool DeleteValue(const std::string& name) = 0;
  virtual std::vector<std::string> SubKeyNames() = 0;
  // Deletes a subkey with everything below it.
  virtual bool DeleteSubKey(const std::string& name) = 0;

  // Signed numbers are stored in the same 32 bits.
  bool ReadInt(const std::string& name, std::int32_t& value);
  bool WriteInt(const std::string& name, std::int32_t value) {
    return WriteNumber(name, static_cast<std::uint32_t>(value));
  }

  // Passwords: written encrypted for the current user as a binary value; an older value
  // in the scrambled string form is still read. Read whole: the record's field keeps what
  // its capacity allows.
  bool ReadPassword(const std::string& name, std::string& password);
  bool WritePassword(const std::string& name, const std::string& password);

 protected:
  CDataProtector& Protector() { return m_protector; }

 private:
  CDataProtector& m_protector;
};

class CSettingsStore {
 public:
  virtual ~CSettingsStore() = default;
  // A key at a path below the current user's root (HKEY_CURRENT_USER on Windows).
  virtual std::unique_ptr<CSettingsKey> OpenKey(const std::string& path, bool create,
                                                long* error = nullptr) = 0;
  virtual bool DeleteKey(const std::string& path) = 0;
};

// A flag kept as a number: any value but 0 sets it; a missing value keeps it.
void ReadFlag(CSettingsKey& key, const std::string& name, bool& flag);

// A stored count bounded by the subkeys that exist (prefix followed by an index): a damaged
// count of two thousand million must not keep the program busy, and no index beyond the
// last stored one can hold anything.
std::int32_t BoundedSubkeyCount(CSettingsKey& key, std::int32_t declared, const std::string& prefix);

// The font record: the fields of a Windows LOGFONT that settings keep.
struct CFontRecord {
  std::int32_t height = 0;
  std::int32_t weight = 0;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t pitchAndFamily = 0;
  std::string face;  // at most 30 UTF-16 units, as a text field's capacity counts
  static constexpr std::size_t kFaceCapacity = 31;
};

// Fills the record from the key; fields whose values are missing are zero.
void ReadFont(CSettingsKey& key, CFontRecord& font);
bool WriteFont(CSettingsKey& key, const CFontRecord& font);

}  // namespace tw
