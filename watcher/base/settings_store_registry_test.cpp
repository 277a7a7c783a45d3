// The settings store against the real registry of the Wine prefix.
#include "settings_store_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data_protector_dpapi.h"
#include "global_settings.h"
#include "password_scrambler.h"
#include "utf.h"

namespace tw {

namespace {

// The test root is deleted before and after each test, so every test starts from no key at all.
const std::string kTestRoot = "Software\\Copperbeck\\Tidewatch 2.0 Tests";

class RegistryStore : public ::testing::Test {
 protected:
  void SetUp() override { store.DeleteKey(kTestRoot); }
  void TearDown() override { store.DeleteKey(kTestRoot); }
  // The protector is declared before store, so it is constructed first and store keeps a reference
  // to a live object.
  CDpapiDataProtector protector;
  CRegistrySettingsStore store{protector};
};

std::string AnsiBytesOf(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  // With a length of -1 the count includes the terminator, which resize then removes.
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

}  // namespace

TEST_F(RegistryStore, ValuesKeysAndDefaults) {
  long error = 0;
  EXPECT_EQ(store.OpenKey(kTestRoot + "\\A", false, &error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  auto key = store.OpenKey(kTestRoot + "\\A", true);
  ASSERT_NE(key, nullptr);

  std::uint32_t n = 7;
  // A failed read leaves the default 7 untouched.
  EXPECT_FALSE(key->ReadNumber("Count", n));
  EXPECT_EQ(n, 7u);
  ASSERT_TRUE(key->WriteNumber("Count", 0xFFFFFFFEu));
  // Lookup ignores case, so "count" finds "Count".
  EXPECT_TRUE(key->ReadNumber("count", n));
  EXPECT_EQ(n, 0xFFFFFFFEu);
  std::int32_t i = 0;
  EXPECT_TRUE(key->ReadInt("Count", i));
  EXPECT_EQ(i, -2);

  const std::string text = "Caf\xC3\xA9 \xE2\x82\xAC mail";
  ASSERT_TRUE(key->WriteString("Name", text));
  EXPECT_EQ(key->ValueType("Name"), SettingsValueType::String);
  std::string s;
  EXPECT_TRUE(key->ReadString("Name", s, 256));
  EXPECT_EQ(s, text);
  EXPECT_TRUE(key->ReadString("Name", s, 5));
  // A limit of 5 leaves room for 4 bytes, and CutBytes backs off to a character boundary.
  EXPECT_EQ(s, "Caf");                       // four bytes would split the e-acute
  EXPECT_FALSE(key->ReadNumber("Name", n));  // a string is no number
  EXPECT_EQ(n, 0xFFFFFFFEu);

  // Stored by a foreign writer in the wrong size: the default stays.
  auto* reg = static_cast<CRegistrySettingsKey*>(key.get());
  BYTE two[2] = {1, 2};
  // The value is written directly with only two bytes, which is not a number ReadNumber accepts.
  RegSetValueExW(reg->Handle(), L"Odd", 0, REG_BINARY, two, 2);
  EXPECT_FALSE(key->ReadNumber("Odd", n));

  // Intermediate keys are created as needed; SubKeyNames then lists only the direct children Child
  // and Other.
  ASSERT_NE(key->OpenKey("Child\\Grandchild", true), nullptr);
  ASSERT_NE(key->OpenKey("Other", true), nullptr);
  auto names = key->SubKeyNames();
  EXPECT_EQ(names.size(), 2u);
  // Deleting Child takes Grandchild with it.
  EXPECT_TRUE(key->DeleteSubKey("Child"));
  EXPECT_EQ(key->OpenKey("Child", false), nullptr);
  EXPECT_EQ(key->SubKeyNames(), std::vector<std::string>{"Other"});
}

TEST_F(RegistryStore, FontRecordCutsLongFaceNames) {
  auto key = store.OpenKey(kTestRoot + "\\EnvelopeFont", true);
  ASSERT_NE(key, nullptr);
  CFontRecord f;
  f.height = -11;
  f.weight = 400;
  f.italic = 1;
  f.pitchAndFamily = 0x22;
  f.face = "Tahoma";
  ASSERT_TRUE(WriteFont(*key, f));
  CFontRecord r;
  ReadFont(*key, r);
  EXPECT_EQ(r.height, -11);
  EXPECT_EQ(r.weight, 400);
  EXPECT_EQ(r.italic, 1);
  EXPECT_EQ(r.pitchAndFamily, 0x22);
  EXPECT_EQ(r.face, "Tahoma");
  // 45 characters are written directly, and ReadFont cuts them to kFaceCapacity - 1 = 30.
  key->WriteString("Face", std::string(45, 'x'));
  ReadFont(*key, r);
  EXPECT_EQ(r.face, std::string(30, 'x'));
}

TEST_F(RegistryStore, PasswordsAreSealedWithDpapi) {
  auto key = store.OpenKey(kTestRoot, true);
  ASSERT_NE(key, nullptr);
  const std::string pw = "pa ss\"w\\rd \xC3\xA9";
  ASSERT_TRUE(key->WritePassword("Password", pw));
  EXPECT_EQ(key->ValueType("Password"), SettingsValueType::Binary);
  std::vector<std::uint8_t> raw;
  ASSERT_TRUE(key->ReadBinary("Password", raw));
  std::string rawText(raw.begin(), raw.end());
  // The sealed blob must contain the password text neither as UTF-8 nor as UTF-16.
  EXPECT_EQ(rawText.find("pa ss"), std::string::npos);
  std::wstring wide = Widen(pw);
  EXPECT_EQ(std::search(raw.begin(), raw.end(), reinterpret_cast<const std::uint8_t*>(wide.data()),
                        reinterpret_cast<const std::uint8_t*>(wide.data() + wide.size())),
            raw.end());
  std::string back;
  ASSERT_TRUE(key->ReadPassword("Password", back));
  EXPECT_EQ(back, pw);
  // A sealed value that is damaged is refused, not read as garbage.
  raw.resize(raw.size() / 2);
  ASSERT_TRUE(key->WriteBinary("Password", raw));
  std::string kept = "kept";
  EXPECT_FALSE(key->ReadPassword("Password", kept));
  EXPECT_EQ(kept, "kept");
}

TEST_F(RegistryStore, OlderScrambledPasswordIsReadAndResealed) {
  auto key = store.OpenKey(kTestRoot, true);
  ASSERT_NE(key, nullptr);
  const std::wstring original = L"old pw \x00E9";
  std::string bytes = AnsiBytesOf(original);
  ScramblePassword(bytes.data());
  auto* reg = static_cast<CRegistrySettingsKey*>(key.get());
  // Writing through the A function has the registry convert the bytes from the ANSI code page.
  // ReadAnsiString converts back to recover the scrambled bytes.
  ASSERT_EQ(RegSetValueExA(reg->Handle(), "Password", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.c_str()),
                           static_cast<DWORD>(bytes.size() + 1)),
            ERROR_SUCCESS);
  std::string pw;
  ASSERT_TRUE(key->ReadPassword("Password", pw));
  EXPECT_EQ(pw, Narrow(original));
  // Rewriting the value stores it in the sealed binary form, and it still reads back the same.
  ASSERT_TRUE(key->WritePassword("Password", pw));
  EXPECT_EQ(key->ValueType("Password"), SettingsValueType::Binary);
  std::string again;
  ASSERT_TRUE(key->ReadPassword("Password", again));
  EXPECT_EQ(again, pw);
}

TEST_F(RegistryStore, GlobalSettingsFirstStartAndSave) {
  CGlobalSettings s;
  s.Load(store, kTestRoot);
  // A first Load creates the root key even though nothing was stored.
  EXPECT_NE(store.OpenKey(kTestRoot, false), nullptr);
  EXPECT_EQ(s.schema, 202u);
  EXPECT_EQ(s.socketTimeout, 120u);
  s.moviePlayer.speed = 1.5;
  ASSERT_TRUE(s.Save(store, kTestRoot));
  auto key = store.OpenKey(kTestRoot, false);
  ASSERT_NE(key, nullptr);
  std::uint32_t schema = 0;
  EXPECT_TRUE(key->ReadNumber("Schema", schema));
  // Save writes its own schema number over the one a first start reports.
  EXPECT_EQ(schema, 250u);
  std::string speed;
  EXPECT_TRUE(key->ReadString("VivevaduvaSpeed", speed, 256));
  EXPECT_EQ(speed, "1.50");
  auto* reg = static_cast<CRegistrySettingsKey*>(key.get());
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(reg->Handle(), L"VivevaduvaSpeed", nullptr, &type, nullptr, nullptr),
            ERROR_SUCCESS);
  // The speed is stored as a REG_SZ string with two decimals, not as a number.
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

}  // namespace tw
