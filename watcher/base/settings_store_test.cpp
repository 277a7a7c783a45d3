/*
 * Tests of the in-memory settings store and the password scrambler. Failed reads leave the
 * caller's variable unchanged, and value and key names ignore case. Font records round-trip
 * through the store. Passwords are written sealed as binary, while older scrambled string values
 * are still read and are sealed when saved again.
 */
#include "settings_store.h"

#include <gtest/gtest.h>

#include "password_scrambler.h"
#include "settings_store_memory.h"

namespace tw {

TEST(SettingsStore, ReadsChangeTheVariableOnlyOnSuccess) {
  CMemorySettingsStore store;
  auto key = store.OpenMemoryKey("A\\B", true);
  std::uint32_t n = 7;
  // A missing value fails, and n keeps its 7.
  EXPECT_FALSE(key->ReadNumber("Missing", n));
  EXPECT_EQ(n, 7u);
  key->WriteRaw("Short", SettingsValueType::Binary, {1, 2});
  // Two binary bytes are too few for a 32-bit number, so the read fails and n is untouched.
  EXPECT_FALSE(key->ReadNumber("Short", n));
  EXPECT_EQ(n, 7u);
  key->WriteString("Text", "hello");
  EXPECT_FALSE(key->ReadNumber("Text", n));
  std::string s = "default";
  EXPECT_FALSE(key->ReadString("Missing", s, 10));
  EXPECT_EQ(s, "default");
  EXPECT_TRUE(key->ReadString("TEXT", s, 4));  // names ignore case; 3 bytes and a terminator
  EXPECT_EQ(s, "hel");
  // OpenKey finds the key OpenMemoryKey made, comparing the path without regard to case; with
  // create false, an absent key gives null.
  EXPECT_TRUE(store.OpenKey("a\\b", false) != nullptr);
  EXPECT_TRUE(store.OpenKey("A\\C", false) == nullptr);
}

TEST(SettingsStore, FontRecord) {
  CMemorySettingsStore store;
  auto key = store.OpenKey("Font", true);
  CFontRecord f;
  f.height = -13;
  f.weight = 700;
  f.italic = 1;
  f.underline = 0;
  f.pitchAndFamily = 34;
  f.face = "Segoe UI";
  ASSERT_TRUE(WriteFont(*key, f));
  CFontRecord r;
  ReadFont(*key, r);
  EXPECT_EQ(r.height, -13);
  EXPECT_EQ(r.weight, 700);
  EXPECT_EQ(r.italic, 1);
  EXPECT_EQ(r.underline, 0);
  EXPECT_EQ(r.pitchAndFamily, 34);
  EXPECT_EQ(r.face, "Segoe UI");

  // The 40-character face reads back cut to 30 characters.
  key->WriteString("Face", std::string(40, 'F'));
  key->DeleteValue("Weight");
  ReadFont(*key, r);
  EXPECT_EQ(r.face, std::string(30, 'F'));
  // r still held weight 700 from the first read, so ReadFont sets a missing field to 0 rather than
  // keeping the old value.
  EXPECT_EQ(r.weight, 0);
}

TEST(PasswordScrambler, InverseLengthAndNoZeroForEveryByte) {
  // Byte 0 is the terminator and is skipped; each of the other 255 bytes must scramble to a
  // non-zero byte, which would otherwise cut the C string, and must come back unchanged.
  for (int b = 1; b < 256; ++b) {
    char s[2] = {static_cast<char>(b), 0};
    ScramblePassword(s);
    EXPECT_NE(s[0], 0) << b;
    UnscramblePassword(s);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), b);
  }
  // The quote and the backslash check that characters needing escapes round-trip too.
  const std::string pw = "s3cret pass\"word\\";
  std::string scrambled = ScramblePassword(pw);
  EXPECT_EQ(scrambled.size(), pw.size());
  EXPECT_NE(scrambled, pw);
  EXPECT_EQ(UnscramblePassword(scrambled), pw);
}

TEST(Passwords, StoredSealedNeverInClear) {
  CMemorySettingsStore store;
  auto key = store.OpenKey("Acct", true);
  ASSERT_TRUE(key->WritePassword("Password", "hunter2"));
  EXPECT_EQ(key->ValueType("Password"), SettingsValueType::Binary);
  std::vector<std::uint8_t> raw;
  ASSERT_TRUE(key->ReadBinary("Password", raw));
  // The stored bytes must not contain the clear text anywhere.
  EXPECT_EQ(std::string(raw.begin(), raw.end()).find("hunter2"), std::string::npos);
  std::string pw;
  ASSERT_TRUE(key->ReadPassword("Password", pw));
  EXPECT_EQ(pw, "hunter2");
}

TEST(Passwords, OlderScrambledValueIsRead) {
  CMemorySettingsStore store;
  auto key = store.OpenMemoryKey("Acct", true);
  std::string stored = ScramblePassword(std::string("old\xE9pw"));  // e-acute in the ANSI code page
  key->WriteRaw("Password", SettingsValueType::String,
                std::vector<std::uint8_t>(stored.begin(), stored.end()));
  std::string pw;
  ASSERT_TRUE(key->ReadPassword("Password", pw));
  // The old value's ANSI byte 0xE9 comes back as its two-byte UTF-8 form.
  EXPECT_EQ(pw, "old\xC3\xA9pw");
  // Saved again, it takes the sealed form.
  ASSERT_TRUE(key->WritePassword("Password", pw));
  EXPECT_EQ(key->ValueType("Password"), SettingsValueType::Binary);
}

TEST(Passwords, FailuresKeepTheCallersValueAndWriteNothing) {
  CMemorySettingsStore store;
  auto key = store.OpenMemoryKey("Acct", true);
  std::string pw = "keep";
  EXPECT_FALSE(key->ReadPassword("Password", pw));
  // Binary bytes that the protector did not seal make the read fail.
  key->WriteRaw("Password", SettingsValueType::Binary, {1, 2, 3});  // not sealed by us
  EXPECT_FALSE(key->ReadPassword("Password", pw));
  EXPECT_EQ(pw, "keep");
  key->DeleteValue("Password");
  // failNext makes the protector's next seal fail, so the write must fail and store no value at
  // all.
  store.protector.failNext = true;
  EXPECT_FALSE(key->WritePassword("Password", "secret"));
  EXPECT_EQ(key->ValueType("Password"), SettingsValueType::None);
}

// The store hands back the whole value; the record's field keeps what its capacity allows.
TEST(Passwords, ReadWhole) {
  CMemorySettingsStore store;
  auto key = store.OpenMemoryKey("Acct", true);
  const std::string longer(300, 'p');
  // A 300-character password is returned whole, in both the sealed form and the scrambled form.
  ASSERT_TRUE(key->WritePassword("Password", longer));
  std::string pw;
  ASSERT_TRUE(key->ReadPassword("Password", pw));
  EXPECT_EQ(pw, longer);
  const std::string scrambled = ScramblePassword(std::string(300, 'q'));
  key->WriteRaw("Password", SettingsValueType::String,
                std::vector<std::uint8_t>(scrambled.begin(), scrambled.end()));
  ASSERT_TRUE(key->ReadPassword("Password", pw));
  EXPECT_EQ(pw, std::string(300, 'q'));
}

}  // namespace tw
