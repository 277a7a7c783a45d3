// Settings left by an older version, read, renumbered and written back by the real program.
#include <gtest/gtest.h>

#include "data_protector_dpapi.h"
#include "settings_store_registry.h"
#include "utf.h"
#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

namespace {

const std::wstring kRoot = InstanceRoot(L"E2eOlder");

// What a start of this version must leave behind, whichever start it is.
void ExpectCurrentLayout() {
  const std::wstring accounts = kRoot + L"\\Accounts";
  // The current layout number replaces the older one once the start has written back.
  EXPECT_EQ(ReadNumber(kRoot, L"Schema"), 250);
  EXPECT_EQ(ReadNumber(accounts, L"Count"), 2);
  // The account without an ID took the old NextID, 7, and NextID moved on to 8.
  EXPECT_EQ(ReadNumber(accounts, L"NextID"), 8);
  EXPECT_EQ(ReadText(accounts + L"\\Account0", L"ID"), L"3");
  // The test expects DialOption 4 to become 1 here, and 3 to become 2 for the second account.
  EXPECT_EQ(ReadNumber(accounts + L"\\Account0", L"DialOption"), 1);
  EXPECT_EQ(ReadText(accounts + L"\\Account1", L"ID"), L"7");
  EXPECT_EQ(ReadText(accounts + L"\\Account1", L"Name"), L"Büro");
  EXPECT_EQ(ReadNumber(accounts + L"\\Account1", L"DialOption"), 2);
  const std::wstring icon = kRoot + L"\\Icons\\0";
  EXPECT_EQ(ReadNumber(icon, L"Accounts"), 2);
  EXPECT_EQ(ReadText(icon + L"\\Account0", L"ID"), L"3");
  EXPECT_EQ(ReadText(icon + L"\\Account1", L"ID"), L"7");
  // The default account, once named by its name Büro, is now named by the ID it got, 7.
  EXPECT_EQ(ReadText(icon, L"DefaultAccountID"), L"7");
  EXPECT_EQ(ReadNumber(icon, L"OverrideColor"), 1);
  // The older AllMailSystems value must not remain as a typed value; the icon instead lists both
  // accounts.
  EXPECT_EQ(ReadValueType(icon, L"AllMailSystems"), DWORD{REG_NONE});
}

}  // namespace

TEST(SettingsMigration, OlderLayoutLoadsRenumbersAndSaves) {
  // Starting from no tree keeps leftovers of a failed earlier run from standing in for migrated
  // values.
  DeleteTree(kRoot);
  // An older layout number makes Load renumber and resave the accounts right after reading them.
  ASSERT_TRUE(SetNumber(kRoot, L"Schema", 180));
  const std::wstring accounts = kRoot + L"\\Accounts";
  ASSERT_TRUE(SetNumber(accounts, L"Count", 2));
  ASSERT_TRUE(SetNumber(accounts, L"NextID", 7));
  ASSERT_TRUE(SetNumber(accounts + L"\\Account0", L"MailSystemType", 2));
  ASSERT_TRUE(SetText(accounts + L"\\Account0", L"ID", L"3"));
  ASSERT_TRUE(SetText(accounts + L"\\Account0", L"Name", L"Home"));
  ASSERT_TRUE(SetNumber(accounts + L"\\Account0", L"DialOption", 4));
  // Stored as plain text, as an older version left it.
  ASSERT_TRUE(SetText(accounts + L"\\Account0", L"MailPassword", StoredPassword("letmein")));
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
  // This is checked again after the end, when the program writes its settings back, so that save
  // must not undo the migration.
  ExpectCurrentLayout();
  // The password survived and is now sealed.
  EXPECT_EQ(ReadValueType(accounts + L"\\Account0", L"MailPassword"), DWORD{REG_BINARY});
  {
    CDpapiDataProtector protector;
    CRegistrySettingsStore store(protector);
    // Reads the key through the registry store with the DPAPI protector, so the sealed value
    // decrypts to the plain password.
    auto key = store.OpenKey("Software\\Copperbeck\\Tidewatch 2.0\\E2eOlder\\Accounts\\Account0", false);
    ASSERT_NE(key, nullptr);
    std::string password;
    EXPECT_TRUE(key->ReadPassword("MailPassword", password));
    EXPECT_EQ(password, "letmein");
  }

  // A second start reads the current layout without renumbering it again.
  {
    // The layout number is now current, so Load skips the immediate resave; NextID still at 8
    // afterwards shows nothing was renumbered.
    CRunningWatcher again(L"mailbox=E2eOlder", L"Tidewatch - E2eOlder", false);
    ASSERT_NE(again.Window(), nullptr);
    EXPECT_EQ(again.Close(), 0u);
  }
  ExpectCurrentLayout();
  // The next run deletes any tree that a failed assertion leaves behind.
  DeleteTree(kRoot);
}

}  // namespace tw
