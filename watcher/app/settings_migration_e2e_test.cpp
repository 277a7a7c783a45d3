// Settings left by an older version, read, renumbered and written back by the real program.
#include <gtest/gtest.h>

#include "data_protector_dpapi.h"
#include "password_scrambler.h"
#include "settings_store_registry.h"
#include "utf.h"
#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

namespace {

const std::wstring kRoot = L"Software\\Copperbeck\\Tidewatch 2.0\\E2eOlder";

long Number(const std::wstring& path, const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  LONG rc = RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  return rc == ERROR_SUCCESS ? static_cast<long>(value) : -1L;
}

std::wstring Text(const std::wstring& path, const wchar_t* name) {
  wchar_t value[256] = {};
  DWORD size = sizeof value;
  LONG rc = RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size);
  return rc == ERROR_SUCCESS ? value : L"<missing>";
}

DWORD ValueType(const std::wstring& path, const wchar_t* name) {
  DWORD type = REG_NONE;
  RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY, &type, nullptr, nullptr);
  return type;
}

// What a start of this version must leave behind, whichever start it is.
void ExpectCurrentLayout() {
  const std::wstring accounts = kRoot + L"\\Accounts";
  EXPECT_EQ(Number(kRoot, L"Schema"), 250);
  EXPECT_EQ(Number(accounts, L"Count"), 2);
  EXPECT_EQ(Number(accounts, L"NextID"), 8);
  EXPECT_EQ(Text(accounts + L"\\Account0", L"ID"), L"3");
  EXPECT_EQ(Number(accounts + L"\\Account0", L"DialOption"), 1);
  EXPECT_EQ(Text(accounts + L"\\Account1", L"ID"), L"7");
  EXPECT_EQ(Text(accounts + L"\\Account1", L"Name"), L"Büro");
  EXPECT_EQ(Number(accounts + L"\\Account1", L"DialOption"), 2);
  const std::wstring icon = kRoot + L"\\Icons\\0";
  EXPECT_EQ(Number(icon, L"Accounts"), 2);
  EXPECT_EQ(Text(icon + L"\\Account0", L"ID"), L"3");
  EXPECT_EQ(Text(icon + L"\\Account1", L"ID"), L"7");
  EXPECT_EQ(Text(icon, L"DefaultAccountID"), L"7");
  EXPECT_EQ(Number(icon, L"OverrideColor"), 1);
  EXPECT_EQ(ValueType(icon, L"AllMailSystems"), DWORD{REG_NONE});
}

}  // namespace

TEST(SettingsMigration, OlderLayoutLoadsRenumbersAndSaves) {
  RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
  ASSERT_TRUE(SetNumber(kRoot, L"Schema", 180));
  const std::wstring accounts = kRoot + L"\\Accounts";
  ASSERT_TRUE(SetNumber(accounts, L"Count", 2));
  ASSERT_TRUE(SetNumber(accounts, L"NextID", 7));
  ASSERT_TRUE(SetNumber(accounts + L"\\Account0", L"MailSystemType", 2));
  ASSERT_TRUE(SetText(accounts + L"\\Account0", L"ID", L"3"));
  ASSERT_TRUE(SetText(accounts + L"\\Account0", L"Name", L"Home"));
  ASSERT_TRUE(SetNumber(accounts + L"\\Account0", L"DialOption", 4));
  ASSERT_TRUE(
      SetText(accounts + L"\\Account0", L"MailPassword", AnsiText(ScramblePassword(std::string("letmein")))));
  ASSERT_TRUE(SetNumber(accounts + L"\\Account1", L"MailSystemType", 2));
  ASSERT_TRUE(SetText(accounts + L"\\Account1", L"ID", L""));
  ASSERT_TRUE(SetText(accounts + L"\\Account1", L"Name", L"Büro"));
  ASSERT_TRUE(SetNumber(accounts + L"\\Account1", L"DialOption", 3));
  const std::wstring icon = kRoot + L"\\Icons\\0";
  ASSERT_TRUE(SetNumber(kRoot + L"\\Icons", L"Count", 1));
  ASSERT_TRUE(SetText(icon, L"Name", L"old"));
  ASSERT_TRUE(SetNumber(icon, L"AllMailSystems", 1));
  ASSERT_TRUE(SetText(icon, L"DefaultAccount", L"Büro"));
  ASSERT_TRUE(SetNumber(icon, L"IconColor", 0x0000FF));

  {
    CRunningWatcher watcher(L"mailbox=E2eOlder", L"Tidewatch - E2eOlder", false);
    ASSERT_NE(watcher.Window(), nullptr);
    // Renumbered records are written at once, before anything else can read them again.
    ExpectCurrentLayout();
    EXPECT_EQ(watcher.Close(), 0u);
  }
  ExpectCurrentLayout();
  // The password survived and is now sealed.
  EXPECT_EQ(ValueType(accounts + L"\\Account0", L"MailPassword"), DWORD{REG_BINARY});
  {
    CDpapiDataProtector protector;
    CRegistrySettingsStore store(protector);
    auto key = store.OpenKey("Software\\Copperbeck\\Tidewatch 2.0\\E2eOlder\\Accounts\\Account0", false);
    ASSERT_NE(key, nullptr);
    std::string password;
    EXPECT_TRUE(key->ReadPassword("MailPassword", password, 30));
    EXPECT_EQ(password, "letmein");
  }

  // A second start reads the current layout without renumbering it again.
  {
    CRunningWatcher again(L"mailbox=E2eOlder", L"Tidewatch - E2eOlder", false);
    ASSERT_NE(again.Window(), nullptr);
    EXPECT_EQ(again.Close(), 0u);
  }
  ExpectCurrentLayout();
  RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
}

}  // namespace tw
