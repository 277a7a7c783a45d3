/*
 * Gives the settings store typed values on top of its raw reads and writes. A password is read
 * back either from an encrypted binary value or from a scrambled ANSI string, but it is written
 * only in encrypted form. A font is kept as separate values within one key.
 */
#include "settings_store.h"

#include "data_protector.h"
#include "password_scrambler.h"
#include "text.h"

namespace tw {

bool CSettingsKey::ReadInt(const std::string& name, std::int32_t& value) {
  std::uint32_t raw = 0;
  if (!ReadNumber(name, raw)) return false;
  // Reinterprets the stored bits, so 0xFFFFFFFF reads back as -1.
  value = static_cast<std::int32_t>(raw);
  return true;
}

bool CSettingsKey::ReadPassword(const std::string& name, std::string& password, std::size_t capacity) {
  // The capacity includes a terminator, so a password keeps at most capacity - 1 bytes, and a
  // capacity of zero is refused.
  if (capacity == 0) return false;
  switch (ValueType(name)) {
    case SettingsValueType::Binary: {
      std::vector<std::uint8_t> sealed;
      std::string plain;
      if (!ReadBinary(name, sealed) || !m_protector.Unprotect(sealed, plain)) return false;
      password = CutBytes(plain, capacity - 1);
      return true;
    }
    case SettingsValueType::String: {
      std::string bytes;
      if (!ReadAnsiString(name, bytes, capacity)) return false;
      // The scrambled bytes are undone in place before the ANSI text is converted.
      UnscramblePassword(bytes.data());
      password = CutBytes(AnsiToText(bytes), capacity - 1);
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
  // The reset lets any value missing from the key keep the default of CFontRecord.
  font = CFontRecord();
  key.ReadInt("Height", font.height);
  key.ReadInt("Weight", font.weight);
  std::uint32_t n = 0;
  if (key.ReadNumber("Italic", n)) font.italic = static_cast<std::uint8_t>(n);
  n = 0;
  if (key.ReadNumber("Underline", n)) font.underline = static_cast<std::uint8_t>(n);
  n = 0;
  if (key.ReadNumber("PitchAndFamily", n)) font.pitchAndFamily = static_cast<std::uint8_t>(n);
  key.ReadString("Face", font.face, CFontRecord::kFaceCapacity);
}

bool WriteFont(CSettingsKey& key, const CFontRecord& font) {
  bool ok = key.WriteInt("Height", font.height);
  // Each write comes before && ok, so every field is still written after an earlier one fails.
  ok = key.WriteInt("Weight", font.weight) && ok;
  ok = key.WriteNumber("Italic", font.italic) && ok;
  ok = key.WriteNumber("Underline", font.underline) && ok;
  ok = key.WriteNumber("PitchAndFamily", font.pitchAndFamily) && ok;
  // Shortened to leave room for the terminator within the face capacity.
  ok = key.WriteString("Face", CutBytes(font.face, CFontRecord::kFaceCapacity - 1)) && ok;
  return ok;
}

}  // namespace tw
