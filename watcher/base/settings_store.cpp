/*
 * Backend-independent helpers built only on CSettingsKey's virtual read and write calls, so the
 * registry and in-memory keys share them. Signed numbers, flags and font fields all travel as
 * 32-bit unsigned values. Passwords are written sealed by the key's data protector and read back
 * from that binary form or from an older scrambled string.
 */
#include "settings_store.h"

#include <algorithm>
#include <limits>

#include "data_protector.h"
#include "password_scrambler.h"
#include "text.h"
#include "utf.h"

namespace tw {

bool CSettingsKey::ReadInt(const std::string& name, std::int32_t& value) {
  std::uint32_t raw = 0;
  if (!ReadNumber(name, raw)) return false;
  // The cast keeps the bit pattern, so a stored 0xFFFFFFFE reads as -2.
  value = static_cast<std::int32_t>(raw);
  return true;
}

void ReadFlag(CSettingsKey& key, const std::string& name, bool& flag) {
  std::uint32_t value = flag ? 1 : 0;
  if (key.ReadNumber(name, value)) flag = value != 0;
}

std::int32_t BoundedSubkeyCount(CSettingsKey& key, std::int32_t declared, const std::string& prefix) {
  if (declared <= 0) return 0;
  std::int64_t highest = -1;
  for (const std::string& name : key.SubKeyNames()) {
    // Only the prefix (in any ASCII case) followed by one to nine characters qualifies, so a
    // parsed index stays below a thousand million.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 ||
        !EqualsNoCase(name.substr(0, prefix.size()), prefix))
      continue;
    std::int64_t index = 0;
    bool digits = true;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') digits = false;
      index = index * 10 + (name[i] - '0');
    }
    // With prefix "Item" and subkeys Item0, Item2 and ItemX, highest is 2 because ItemX has a
    // non-digit. A declared 2000000000 then returns 3, and a declared 1 returns 1. With no
    // matching subkey, highest stays -1 and the result is 0.
    if (digits && index > highest) highest = index;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(declared, highest + 1));
}

bool CSettingsKey::ReadPassword(const std::string& name, std::string& password) {
  switch (ValueType(name)) {
    case SettingsValueType::Binary: {
      std::vector<std::uint8_t> sealed;
      std::string plain;
      // A blob that fails Unprotect makes the read fail, and the caller's password stays as it
      // was.
      if (!ReadBinary(name, sealed) || !m_protector.Unprotect(sealed, plain)) return false;
      password = std::move(plain);
      return true;
    }
    case SettingsValueType::String: {
      std::string bytes;
      // The older form is scrambled ANSI code page bytes; they are unscrambled in place and then
      // turned into UTF-8.
      if (!ReadAnsiString(name, bytes, std::numeric_limits<std::size_t>::max())) return false;
      UnscramblePassword(bytes.data());
      password = AnsiToText(bytes);
      return true;
    }
    default: return false;
  }
}

bool CSettingsKey::WritePassword(const std::string& name, const std::string& password) {
  std::vector<std::uint8_t> sealed;
  // Without encryption nothing is written: a password never goes to the store in clear.
  if (!m_protector.Protect(password, sealed)) return false;
  return WriteBinary(name, sealed);
}

void ReadFont(CSettingsKey& key, CFontRecord& font) {
  // The record is reset first so that fields with missing values end up zero instead of keeping
  // earlier contents.
  font = CFontRecord();
  key.ReadInt("Height", font.height);
  key.ReadInt("Weight", font.weight);
  std::uint32_t n = 0;
  // Only the low byte is kept, so a stored 0x122 gives 0x22.
  if (key.ReadNumber("Italic", n)) font.italic = static_cast<std::uint8_t>(n);
  n = 0;
  if (key.ReadNumber("Underline", n)) font.underline = static_cast<std::uint8_t>(n);
  n = 0;
  if (key.ReadNumber("PitchAndFamily", n)) font.pitchAndFamily = static_cast<std::uint8_t>(n);
  if (key.ReadString("Face", font.face, std::numeric_limits<std::size_t>::max()))
    font.face = CutUtf16Units(font.face, CFontRecord::kFaceCapacity - 1);
}

bool WriteFont(CSettingsKey& key, const CFontRecord& font) {
  bool ok = key.WriteInt("Height", font.height);
  // The write comes before "&& ok" so every field is still attempted after an earlier failure; the
  // result is false if any one failed.
  ok = key.WriteInt("Weight", font.weight) && ok;
  ok = key.WriteNumber("Italic", font.italic) && ok;
  ok = key.WriteNumber("Underline", font.underline) && ok;
  ok = key.WriteNumber("PitchAndFamily", font.pitchAndFamily) && ok;
  ok = key.WriteString("Face", CutUtf16Units(font.face, CFontRecord::kFaceCapacity - 1)) && ok;
  return ok;
}

}  // namespace tw
