/*
 * Tests CGlobalSettings against an in-memory settings store: the defaults and root key of a first
 * start, a save-then-load round trip, the layout gate on the movie player values, hand-set and
 * malformed values, separate instance trees under one root, and a store whose opens fail. Each
 * test builds its own CMemorySettingsStore, so no value carries from one test to the next. A test
 * that plants raw values opens the key with create set to true and writes them before calling
 * Load.
 */
#include "global_settings.h"

#include <gtest/gtest.h>

#include "settings_store_memory.h"

namespace tw {

namespace {
// The root of the unnamed instance; another instance's tree sits beneath it as a subkey, as the
// "\\Work" test shows.
const std::string kRoot = "Software\\Copperbeck\\Tidewatch 2.0";
}

TEST(GlobalSettings, FirstStartGivesDefaultsAndCreatesTheRoot) {
  CMemorySettingsStore store;
  CGlobalSettings s;
  // On an empty store Load finds no Schema value, so schema keeps kSchemaWhenAbsent (202), and the
  // root key exists afterwards.
  s.Load(store, kRoot);
  EXPECT_NE(store.OpenKey(kRoot, false), nullptr);
  EXPECT_EQ(s.schema, 202u);
  EXPECT_EQ(s.lastPropPage, 0u);
  EXPECT_EQ(s.showEachError, 0u);
  EXPECT_EQ(s.logOnlyErrors, 0u);
  EXPECT_EQ(s.showCloseButtons, 1u);
  EXPECT_EQ(s.showDeleteButtons, 1u);
  EXPECT_EQ(s.useTidereel, 1u);
  EXPECT_EQ(s.moviePlayer.size, 0u);
  EXPECT_EQ(s.moviePlayer.blankScreen, 0u);
  EXPECT_EQ(s.moviePlayer.onTop, 0u);
  EXPECT_EQ(s.moviePlayer.action, 1u);
  EXPECT_DOUBLE_EQ(s.moviePlayer.speed, 1.0);
  EXPECT_EQ(s.socketTimeout, 120u);
  EXPECT_EQ(s.useTideread, 1u);
  EXPECT_EQ(s.lockMailboxSetup, 0u);
  EXPECT_EQ(s.disableExitAndSuspend, 0u);
  EXPECT_EQ(s.errorLogOverflow, 20000u);

  // Save writes kSchemaWritten (250), not the 202 the record holds, and stores the speed of 1.0 as
  // the two-decimal text "1.00".
  ASSERT_TRUE(s.Save(store, kRoot));
  auto key = store.OpenKey(kRoot, false);
  std::uint32_t schema = 0;
  ASSERT_TRUE(key->ReadNumber("Schema", schema));
  EXPECT_EQ(schema, 250u);
  std::string speed;
  ASSERT_TRUE(key->ReadString("VivevaduvaSpeed", speed, 256));
  EXPECT_EQ(speed, "1.00");
  // Values set by hand are never written.
  EXPECT_EQ(key->ValueType("LockMailboxSetup"), SettingsValueType::None);
  EXPECT_EQ(key->ValueType("DisableExitAndSuspend"), SettingsValueType::None);
  EXPECT_EQ(key->ValueType("ErrorLogOverflow"), SettingsValueType::None);
}

TEST(GlobalSettings, SaveAndLoadRoundTrip) {
  CMemorySettingsStore store;
  CGlobalSettings s;
  s.lastPropPage = 3;
  s.showEachError = 1;
  s.logOnlyErrors = 2;
  s.showCloseButtons = 0;
  s.showDeleteButtons = 0;
  s.useTidereel = 0;
  // In order: size, blankScreen, onTop, action, speed. Size 5 and action 2 are the top of their
  // ranges, and 2.5 has to survive the trip through text.
  s.moviePlayer = {5, 1, 1, 2, 2.5};
  // Zero must come back as zero, not be replaced by the default of 120.
  s.socketTimeout = 0;
  s.useTideread = 0;
  ASSERT_TRUE(s.Save(store, kRoot));
  CGlobalSettings r;
  r.Load(store, kRoot);
  // The loaded layout is the one Save wrote, not the record's starting 202.
  EXPECT_EQ(r.schema, 250u);
  EXPECT_EQ(r.lastPropPage, 3u);
  EXPECT_EQ(r.showEachError, 1u);
  EXPECT_EQ(r.logOnlyErrors, 2u);
  EXPECT_EQ(r.showCloseButtons, 0u);
  EXPECT_EQ(r.showDeleteButtons, 0u);
  EXPECT_EQ(r.useTidereel, 0u);
  EXPECT_EQ(r.moviePlayer.size, 5u);
  EXPECT_EQ(r.moviePlayer.blankScreen, 1u);
  EXPECT_EQ(r.moviePlayer.onTop, 1u);
  EXPECT_EQ(r.moviePlayer.action, 2u);
  EXPECT_DOUBLE_EQ(r.moviePlayer.speed, 2.5);
  EXPECT_EQ(r.socketTimeout, 0u);
  EXPECT_EQ(r.useTideread, 0u);
}

TEST(GlobalSettings, OldLayoutSkipsMoviePlayerValues) {
  CMemorySettingsStore store;
  auto key = store.OpenKey(kRoot, true);
  // One below kSchemaWithMoviePlayer (170), so the movie player values are present in storage but
  // belong to a newer layout.
  key->WriteNumber("Schema", 169);
  key->WriteNumber("UseTidereel", 1);
  key->WriteNumber("VivevaduvaSize", 4);
  key->WriteString("VivevaduvaSpeed", "3.00");
  CGlobalSettings s;
  s.Load(store, kRoot);
  EXPECT_EQ(s.schema, 169u);
  // The stored 1 loads as 0: under layout 169 this value is turned off rather than read.
  EXPECT_EQ(s.useTidereel, 0u);
  EXPECT_EQ(s.moviePlayer.size, 0u);
  EXPECT_DOUBLE_EQ(s.moviePlayer.speed, 1.0);

  // The same stored values, now under layout 170, are read into a fresh record.
  key->WriteNumber("Schema", 170);
  CGlobalSettings t;
  t.Load(store, kRoot);
  EXPECT_EQ(t.useTidereel, 1u);
  EXPECT_EQ(t.moviePlayer.size, 4u);
  EXPECT_DOUBLE_EQ(t.moviePlayer.speed, 3.0);
}

TEST(GlobalSettings, HandSetValuesAndOddData) {
  CMemorySettingsStore store;
  auto key = store.OpenKey(kRoot, true);
  key->WriteNumber("Schema", 250);
  // A stored zero limit is not taken; the default of 20000 stays, as the check below shows.
  key->WriteNumber("ErrorLogOverflow", 0);
  key->WriteNumber("LockMailboxSetup", 1);
  key->WriteNumber("DisableExitAndSuspend", 1);
  key->WriteString("VivevaduvaSpeed", "fast");
  // A wrong-type value leaves the default in place, unlike the unreadable speed, which replaces
  // it.
  key->WriteString("SocketTimeout", "60");  // wrong type: the default stays
  CGlobalSettings s;
  s.Load(store, kRoot);
  EXPECT_EQ(s.errorLogOverflow, 20000u);
  EXPECT_EQ(s.lockMailboxSetup, 1u);
  EXPECT_EQ(s.disableExitAndSuspend, 1u);
  // Text that does not parse as a number gives a speed of 0.0, not the default of 1.0.
  EXPECT_DOUBLE_EQ(s.moviePlayer.speed, 0.0);
  EXPECT_EQ(s.socketTimeout, 120u);

  key->WriteNumber("ErrorLogOverflow", 0xFFFFFFFFu);  // negative as a signed count
  CGlobalSettings t;
  t.Load(store, kRoot);
  // 0xFFFFFFFF is rejected like zero, so only a positive signed count replaces the default.
  EXPECT_EQ(t.errorLogOverflow, 20000u);
  key->WriteNumber("ErrorLogOverflow", 500);
  // Reloads into t, which still holds 20000 from the load above; the new value of 500 is taken.
  t.Load(store, kRoot);
  EXPECT_EQ(t.errorLogOverflow, 500u);
}

TEST(GlobalSettings, InstancesKeepSeparateTrees) {
  CMemorySettingsStore store;
  CGlobalSettings work;
  work.logOnlyErrors = 2;
  // Saving under the Work subkey leaves the root itself without values, so the unnamed instance
  // still loads defaults and layout 202.
  ASSERT_TRUE(work.Save(store, kRoot + "\\Work"));
  CGlobalSettings unnamed;
  unnamed.Load(store, kRoot);
  EXPECT_EQ(unnamed.logOnlyErrors, 0u);
  EXPECT_EQ(unnamed.schema, 202u);
  EXPECT_EQ(ReadSchema(store, kRoot + "\\Work"), 250u);
}

TEST(GlobalSettings, UnopenableRootKeepsDefaults) {
  CMemorySettingsStore store;
  // Makes every OpenKey call fail, so Load reads nothing and Save has no key to write to.
  store.failOpens = true;
  CGlobalSettings s;
  s.logOnlyErrors = 1;
  s.Load(store, kRoot);
  // A value set before Load survives, because Load does not reset the record to defaults when the
  // root cannot be opened.
  EXPECT_EQ(s.logOnlyErrors, 1u);
  EXPECT_FALSE(s.Save(store, kRoot));
  // An unreadable root reports kSchemaWhenAbsent, the same as a root with no Schema value.
  EXPECT_EQ(ReadSchema(store, kRoot), 202u);
}

}  // namespace tw
