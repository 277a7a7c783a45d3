/*
 * Tests the commit in two ways. CRecordingSteps logs each step's name, so the order in which
 * EndPropertiesSheet runs the steps can be compared with a list, and a declined sheet can be shown
 * to run none. CProgramSteps runs the real portable steps over in-memory lists and a memory
 * settings store, and everything is then read back from that store. In that second test the tray
 * and envelope steps do nothing.
 */
#include "properties_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "activity_log.h"
#include "desktop.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "settings_store_memory.h"

namespace tw {

namespace {

class CRecordingSteps : public CPropertiesCommitSteps {
 public:
  // Names in call order; the onCommit actions push their own names into the same vector.
  std::vector<std::string> taken;
  void TakeNotificationsAndSchedule(CPropertiesWorkingCopy&) override { taken.push_back("notifications"); }
  void StopAccounts() override { taken.push_back("stop"); }
  void RemoveIcons() override { taken.push_back("remove icons"); }
  void TakeAccountsAndIcons(CPropertiesWorkingCopy&) override { taken.push_back("accounts"); }
  void SaveAccounts() override { taken.push_back("save accounts"); }
  void SaveIcons() override { taken.push_back("save icons"); }
  void StartAccounts() override { taken.push_back("start"); }
  void UpdateIcons() override { taken.push_back("update icons"); }
  void AlignEnvelopeWindow() override { taken.push_back("envelope"); }
  void SaveGlobalSettings() override { taken.push_back("save settings"); }
  void SaveSchedule() override { taken.push_back("save schedule"); }
};

// The tray and the envelope window are not the portable steps' concern.
class CProgramSteps : public CProgramCommitSteps {
 public:
  using CProgramCommitSteps::CProgramCommitSteps;
  void RemoveIcons() override {}
  void UpdateIcons() override {}
  void AlignEnvelopeWindow() override {}
};

}  // namespace

TEST(PropertiesSheet, OkTakesThePagesActionsAndEveryStepInOrderAndCancelNone) {
  // "General again" comes first because setting an action again under the same key keeps the place
  // of the first Set; after the page actions come the commit steps in order.
  const std::vector<std::string> all = {
      "General again", "Other", "notifications", "stop",     "remove icons",  "accounts",     "save accounts",
      "save icons",    "start", "update icons",  "envelope", "save settings", "save schedule"};
  // Each pass starts from a fresh copy and recorder, so the declined pass must leave taken empty.
  for (bool accepted : {true, false}) {
    CPropertiesWorkingCopy copy;
    CRecordingSteps steps;
    // A page accepted twice (a refused OK between) leaves only its last action.
    copy.onCommit.Set("General", [&steps] { steps.taken.push_back("General"); });
    copy.onCommit.Set("Other", [&steps] { steps.taken.push_back("Other"); });
    copy.onCommit.Set("General", [&steps] { steps.taken.push_back("General again"); });
    EndPropertiesSheet(accepted, copy, steps);
    EXPECT_EQ(steps.taken, accepted ? all : std::vector<std::string>{}) << accepted;
  }
}

TEST(PropertiesSheet, TheProgramTakesTheCopyStartsItsAccountsAndSavesIt) {
  CMemorySettingsStore store;
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  CAccountList accounts;
  accounts.context = &context;
  CIconList icons;
  CNotificationList notifications;
  CSchedule schedule;
  // The program starts with one active account and one icon, and the copy is made from these
  // lists.
  auto old = std::make_unique<CPop3Account>();
  old->id = "old";
  old->name = "Old";
  accounts.Append(std::move(old));
  accounts.ActivateAll();
  icons.Append(std::make_unique<CMailIcon>());

  CPropertiesWorkingCopy copy;
  copy.MakeFrom(accounts, icons, notifications, schedule);
  // The copy drops the old account and gains a new one; edited keeps its address so the test can
  // check that the very object moves over and not a clone.
  copy.accounts.RemoveAt(0);
  auto added = std::make_unique<CPop3Account>();
  added->id = "new";
  added->name = "New";
  added->mailSystemType = kMailSystemPop3;
  CMailAccount* edited = added.get();
  copy.accounts.Append(std::move(added));
  copy.icons.At(0)->name = "Edited";
  copy.notifications.stayConnected.MediaFile = 1;
  copy.schedule.Clear();
  copy.schedule.Add(CScheduleEntry{});
  // This change is made on the live settings, not the copy, so it can only reach the store through
  // SaveGlobalSettings.
  settings.logOnlyErrors = 2;

  CProgramSteps steps({accounts, icons, notifications, schedule, settings, store, "Root"});
  EndPropertiesSheet(true, copy, steps);

  // After the commit the program holds only the new object, bound to the program's context and
  // active, and the copy's list is empty.
  ASSERT_EQ(accounts.Count(), 1u);
  EXPECT_EQ(accounts.At(0), edited);
  EXPECT_EQ(accounts.At(0)->Context(), &context);
  EXPECT_TRUE(accounts.At(0)->IsActive());
  EXPECT_EQ(copy.accounts.Count(), 0u);
  EXPECT_EQ(icons.At(0)->name, "Edited");
  EXPECT_EQ(notifications.stayConnected.MediaFile, 1);
  EXPECT_EQ(schedule.Count(), 1u);

  // Loading back from paths under "Root" shows that each Save wrote beneath the key path built
  // from root.
  CAccountList savedAccounts;
  savedAccounts.Load(store, "Root\\Accounts", kSchemaWritten, &log);
  ASSERT_EQ(savedAccounts.Count(), 1u);
  EXPECT_EQ(savedAccounts.At(0)->id, "new");
  CIconList savedIcons;
  savedIcons.Load(
      store, "Root\\Icons", kSchemaWritten, savedAccounts, [] {}, &log);
  ASSERT_EQ(savedIcons.Count(), 1u);
  EXPECT_EQ(savedIcons.At(0)->name, "Edited");
  CGlobalSettings savedSettings;
  savedSettings.Load(store, "Root");
  EXPECT_EQ(savedSettings.logOnlyErrors, 2u);
  CNotificationList savedNotifications;
  savedNotifications.Load(store, "Root", savedAccounts, &log);
  EXPECT_EQ(savedNotifications.stayConnected.MediaFile, 1);
  // For the schedule, the test checks only that its key was created.
  EXPECT_TRUE(store.OpenKey("Root\\Schedule", false) != nullptr);
}

}  // namespace tw
