/*
 * Drives CMainWindowCore through a recording host, recording stored settings and notification
 * passes, and a real schedule, then compares the words the host collected with the expected
 * sequence of platform calls. Each test calls the core's handlers directly, in the order the
 * window procedure would deliver their messages. Nested message loops are imitated by callbacks:
 * CRecordingHost::insideCheck runs inside RunCheck and CRecordingNotifications::insidePass inside
 * a notification pass. A test can therefore deliver commands and ticks while a check or pass is
 * under way, and then look at what ran once it unwound. The fixture starts every test with three
 * POP3 accounts and two icons whose ids come from a freshly reset counter.
 */
#include "main_window_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "check_rig.h"
#include "command_ids.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "network.h"
#include "notification_engine.h"
#include "program_settings.h"
#include "schedule.h"

namespace tw {

namespace {

// The values of the Windows mouse messages for left button down, left button up, left double-click
// and right button down, as the tray callback receives them.
constexpr unsigned kLButtonDown = 0x0201, kLButtonUp = 0x0202, kLButtonDblClk = 0x0203, kRButtonDown = 0x0204;

// Records what the switchboard asks of the platform, as short words.
struct CRecordingHost : CMainWindowHost {
  // One short word per host call, in call order; most tests compare the whole vector, so any extra
  // or missing call fails them.
  std::vector<std::string> events;
  // Ids handed to PostCommand, kept apart from events so the gesture tests can see exactly which
  // command a click posts.
  std::vector<unsigned> posted;
  // The account ids of each RunCheck call, one entry per check the core started.
  std::vector<std::vector<std::string>> checks;
  // Whether core.checkRunning was already set when RunCheck was entered, one entry per check; the
  // tests expect it raised before the host runs the check.
  std::vector<bool> checkRunningDuringCheck;
  // Whether the account context marked the check as started by the user, one entry per check; the
  // entry is false whenever context is not set.
  std::vector<bool> userStartedDuringCheck;
  // Read by the recording methods to see the core's flags as they stand during a host call; left
  // null, those records come out false.
  CMainWindowCore* core = nullptr;
  CAccountContext* context = nullptr;
  CIconList* icons = nullptr;
  // The answers this host gives: modifier keys, whether the envelope window is open, the password
  // prompts and the first-account setup.
  bool shift = false, ctrl = false, envelopeOpen = false, passwordOk = true, firstAccountOk = false;
  bool helpOk = false;
  CTrayMenuState shownMenu;
  // The reply EnvelopeRequest returns, so CopyDataFromTheViewer can see the value passed back to
  // the viewer unchanged.
  long envelopeReply = 7;
  // What the window's messages deliver while a check waits on the network.
  std::function<void()> insideCheck;

  void E(const std::string& e) { events.push_back(e); }
  void StartMainTimer() override { E("timer on"); }
  void StopMainTimer() override { E("timer off"); }
  void StartClickHoldTimer() override { E("hold on"); }
  void StopClickHoldTimer() override { E("hold off"); }
  void PostCommand(unsigned id) override { posted.push_back(id); }
  void PostCheckOnStartup() override { E("post 1028"); }
  void DestroyMainWindow() override { E("destroy"); }
  void PostQuit() override { E("quit"); }
  void SetWaitCursor(bool wait) override { E(wait ? "wait" : "arrow"); }
  bool ShiftHeld() override { return shift; }
  bool CtrlHeld() override { return ctrl; }
  void ShowTrayMenu(const CTrayMenuState& m) override {
    shownMenu = m;
    E("menu");
  }
  void ShowMessage(const std::string& text, HostMessageIcon, bool) override { E("message: " + text); }
  std::string ProductVersion() override { return "2.0.0"; }
  void LoadIconImages() override {}
  void UpdateAllIcons() override { E("update all"); }
  void UpdateIcon(std::int32_t id) override { E("update " + std::to_string(id)); }
  void ShowHiddenIcons(std::int32_t id) override { E("show hidden " + std::to_string(id)); }
  void RemoveAllIcons() override { E("remove icons"); }
  // Appends a real icon to the fixture's list, so that on a first start without icons the core
  // finds one after asking for the default.
  void CreateDefaultIcon() override {
    E("default icon");
    if (icons) icons->Append(std::make_unique<CMailIcon>());
  }
  bool AskRunMailPassword(CMailIcon&) override { return passwordOk; }
  bool AskPropertiesPassword(CMailIcon&) override { return passwordOk; }
  void ShowLogWindow() override { E("log window"); }
  // Records whether dialogOpen was raised around the About box, which
  // PropertiesAndAboutHoldTheDialogFlag expects.
  void ShowAbout() override { E(core && core->dialogOpen ? "about (dialog open)" : "about"); }
  bool ShowHelpContents() override { return helpOk; }
  void ShowHelpTopic(unsigned t) override { E("help " + std::to_string(t)); }
  void QuitHelp() override { E("quit help"); }
  void RunPropertiesSheet() override {
    E(core && core->dialogOpen ? "properties (dialog open)" : "properties");
  }
  bool IsEnvelopeWindowOpen() override { return envelopeOpen; }
  void OpenEnvelopeWindow() override { E("open envelope"); }
  void CloseEnvelopeWindow() override { E("close envelope"); }
  long EnvelopeRequest(unsigned c) override {
    E("envelope " + std::to_string(c));
    return envelopeReply;
  }
  void OpenCompose(const std::string& id) override { E("compose " + id); }
  void RunMailProgram(const std::string& id) override { E("run mail " + id); }
  // The check's records and its word are written before insideCheck runs, so the words of nested
  // commands land after the check's own word.
  void RunCheck(const std::vector<std::string>& ids, CheckMode mode, bool) override {
    checks.push_back(ids);
    checkRunningDuringCheck.push_back(core && core->checkRunning);
    userStartedDuringCheck.push_back(context && context->checkStartedByUser);
    E(mode == CheckMode::Normal ? "check" : "local check");
    if (insideCheck) insideCheck();
  }
  bool SetUpFirstAccount() override { return firstAccountOk; }
};

// The stored settings and the notifications, recording into the host's words.
struct CRecordingStoredSettings : CStoredSettings {
  explicit CRecordingStoredSettings(CRecordingHost& h) : host(h) {}
  void Load() override { host.E("load"); }
  void SaveAccounts() override { host.E("save accounts"); }
  void FixDefaultAccounts() override { host.E("fix defaults"); }
  CRecordingHost& host;
};

struct CRecordingNotifications : CNotificationPasses {
  explicit CRecordingNotifications(CRecordingHost& h) : host(h) {}
  // insidePass runs within the pass, where the tests expect core.notifying to be set.
  void NotifyAgain() override {
    host.E("notify again");
    if (insidePass) insidePass();
  }
  void RepeatTick() override {
    host.E("repeat tick");
    if (insidePass) insidePass();
  }
  void StopRepeatTimer() override { host.E("stop repeat"); }
  void MarkNewMessagesNotified() override { host.E("mark notified"); }
  // newCount drives the greying of Notify Again in the tray menu.
  int TotalNewCount() override { return newCount; }
  CRecordingHost& host;
  int newCount = 0;
  // What a nested message loop inside the notification pass delivers (a message box's).
  std::function<void()> insidePass;
};

// A schedule entry checking every minute: account "2", or every account.
void CheckEveryMinute(CSchedule& schedule, bool allAccounts) {
  // An interval of 1 makes the entry due at every whole-minute tick.
  CScheduleEntry every(CScheduleEntry::CheckEvery);
  every.interval = 1;
  every.checkAllMailSystems = allAccounts;
  // Only the single-account form names an account; with checkAllMailSystems the list stays empty.
  if (!allAccounts) every.accounts = {{"2", false}};
  schedule.Add(every);
}

// Only the time of day varies between ticks; the date fields are the same for every call.
std::tm At(int h, int m, int s) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 16;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  return t;
}

}  // namespace

// accounts, icons, log, settings and context come from the CWatcherRig base; the fixture adds the
// recording stored settings, the notifications, a schedule and the core under test.
class MainWindowCore : public ::testing::Test, public testing::CWatcherRig<CRecordingHost> {
 protected:
  void SetUp() override {
    // Reset first so the two icons appended below get ids 1 and 2, the values the tests pass to
    // OnTrayCallback and lastClickedIcon.
    CMailIcon::ResetIdCounter();
    // Lets the host read the core's flags during its calls, and lets CreateDefaultIcon add to the
    // same list the core works on.
    host.core = &core;
    host.icons = &icons;
    for (const char* id : {"1", "2", "3"}) {
      auto a = std::make_unique<CPop3Account>();
      a->id = id;
      a->name = std::string("Account ") + id;
      accounts.Append(std::move(a));
    }
    auto first = std::make_unique<CMailIcon>();  // id 1, one account
    first->accountIds = {"1"};
    first->defaultAccountId = "1";
    icons.Append(std::move(first));
    auto second = std::make_unique<CMailIcon>();  // id 2, three accounts
    second->accountIds = {"1", "2", "3"};
    second->defaultAccountId = "2";
    icons.Append(std::move(second));
  }
  // The expectations in this file read the newest entry first: SuspendToggles lists the un-suspend
  // before the suspend that preceded it.
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> t;
    for (const auto& e : log.Entries()) t.push_back(e.text);
    return t;
  }

  // Declared before core, whose constructor keeps references to them.
  CRecordingStoredSettings stored{host};
  CRecordingNotifications notifications{host};
  CSchedule schedule;
  CMainWindowCore core{host, {accounts, icons, log, settings, stored, schedule, notifications}};
};

TEST_F(MainWindowCore, StartUpWithAccounts) {
  // Only account "2" (index 1) asks for a check on start-up, so the start-up check must name just
  // that account.
  accounts.At(1)->checkOnStart = true;
  core.OnCreate();
  // The wait cursor spans the whole start: settings loaded, defaults fixed, icons drawn, the
  // start-up check posted as message 1028 rather than run inline, and the main timer started last.
  EXPECT_EQ(host.events, (std::vector<std::string>{"wait", "load", "fix defaults", "update all", "post 1028",
                                                   "timer on", "arrow"}));
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Tidewatch 2.0.0 started."}));
  EXPECT_TRUE(accounts.At(0)->IsActive());

  core.OnCheckOnStartup();
  ASSERT_EQ(host.checks.size(), 1u);
  EXPECT_EQ(host.checks[0], (std::vector<std::string>{"2"}));
  // The flag is up while the host runs the check and down again once it returns.
  EXPECT_TRUE(host.checkRunningDuringCheck[0]);
  EXPECT_TRUE(accounts.At(1)->dialIfNeeded);
  EXPECT_FALSE(core.checkRunning);
  EXPECT_FALSE(core.firstCheckPending);
  // front() is the newest entry, written by the start-up check.
  EXPECT_EQ(LogTexts().front(), "Check on startup.");
}

TEST_F(MainWindowCore, FirstStartWithoutAccountsOpensTheProperties) {
  // No accounts and no icons; the counter is reset again so the default icon gets id 1.
  accounts.Clear();
  icons.Clear();
  CMailIcon::ResetIdCounter();
  core.OnCreate();
  std::vector<std::string> expected = {
      "wait",
      "load",
      "default icon",
      "update all",
      "help 262",
      "message: Tidewatch is unable to initialize any accounts. Make sure account settings are correct."};
  // Only the head of the sequence is fixed; after the message the core goes on to the setup and
  // the properties, which are checked loosely below.
  ASSERT_GE(host.events.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(host.events.begin(), host.events.begin() + expected.size()), expected);
  EXPECT_EQ(host.events.back(), "arrow");
  auto has = [&](const char* e) {
    return std::find(host.events.begin(), host.events.end(), e) != host.events.end();
  };
  // The properties sheet runs with dialogOpen raised, and no start-up check is posted because no
  // account exists.
  EXPECT_TRUE(has("properties (dialog open)"));
  EXPECT_FALSE(has("post 1028"));
}

TEST_F(MainWindowCore, CommandGuards) {
  struct Case {
    const char* state;
    unsigned id;
    bool refused;
  } cases[] = {
      {"", ID_CHECK_NOW, false},
      {"suspended", ID_CHECK_NOW, true},
      {"checking", ID_CHECK_NOW, true},
      {"suspended", ID_COMPOSE, true},
      {"suspended+checking", ID_COMPOSE, false},
      {"checking", ID_COMPOSE, false},
      {"suspended", ID_NOTIFY_AGAIN, true},
      {"suspended+checking", ID_NOTIFY_AGAIN, false},
      {"suspended", ID_ENVELOPE, true},
      {"checking", ID_ENVELOPE, true},
      {"envelope", ID_ENVELOPE, true},
      {"", ID_ENVELOPE, false},
      {"dialog", ID_PROPERTIES, true},
      {"dialog", ID_ABOUT, true},
      {"suspended", ID_PROPERTIES, false},
      {"checking", 50001, true},
      {"suspended", 50001, true},
      {"suspended", 50101, true},
      {"checking", 50101, false},
      {"suspended+checking", ID_SUSPEND, false},
      {"dialog", ID_EXIT, false},
  };
  // Each case sets every flag from scratch, so earlier cases leave nothing behind; "dialog" and
  // "envelope" must be the whole string, while the other words may be joined with a plus sign.
  for (const auto& c : cases) {
    std::string s = c.state;
    core.suspended = s.find("suspended") != std::string::npos;
    core.checkRunning = s.find("checking") != std::string::npos;
    core.dialogOpen = s == "dialog";
    host.envelopeOpen = s == "envelope";
    EXPECT_EQ(core.IsRefused(c.id), c.refused) << c.state << " " << c.id;
  }
}

TEST_F(MainWindowCore, CheckNowChoosesTheAccounts) {
  core.lastClickedIcon = 1;
  core.OnCommand(ID_CHECK_NOW, COMMAND_FROM_OUTSIDE);  // from another process: every account
  core.OnCommand(ID_CHECK_NOW, 0);                     // the last clicked icon's accounts
  icons.At(0)->accountIds.clear();
  core.OnCommand(ID_CHECK_NOW, 0);  // an icon without accounts: every account
  core.lastClickedIcon = 42;
  core.OnCommand(ID_CHECK_NOW, 0);  // no such icon: nothing
  // Three checks for four commands: the unknown icon starts none.
  ASSERT_EQ(host.checks.size(), 3u);
  EXPECT_EQ(host.checks[0], (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(host.checks[1], (std::vector<std::string>{"1"}));
  EXPECT_EQ(host.checks[2], (std::vector<std::string>{"1", "2", "3"}));
  for (bool running : host.checkRunningDuringCheck) EXPECT_TRUE(running);
  EXPECT_FALSE(core.checkRunning);
  // Each check runs with the main timer paused, and the command that found no icon does not pause
  // it at all.
  EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "timer off"), 3);
  EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "timer on"), 3);

  // The account items of the submenu check one account of the last clicked icon.
  core.lastClickedIcon = 2;
  host.checks.clear();
  // Index 2 of icon 2's list {"1", "2", "3"} is account "3"; index 7 lies past the end.
  core.OnCommand(ID_CHECK_ACCOUNT_FIRST + 2, 0);
  core.OnCommand(ID_CHECK_ACCOUNT_FIRST + 7, 0);  // out of the icon's list: nothing
  ASSERT_EQ(host.checks.size(), 1u);
  EXPECT_EQ(host.checks[0], (std::vector<std::string>{"3"}));
}

TEST_F(MainWindowCore, OnlyChecksTheUserStartsMayAskTheUser) {
  // Check Now and an account item of the tray menu may put a certificate to the user; the
  // check on start-up and the scheduled one may not.
  host.context = &context;
  accounts.At(1)->checkOnStart = true;
  CheckEveryMinute(schedule, false);
  core.lastClickedIcon = 2;
  core.OnCommand(ID_CHECK_NOW, 0);
  core.OnCommand(ID_CHECK_ACCOUNT_FIRST + 2, 0);
  core.OnCheckOnStartup();
  core.OnMainTimer(At(12, 0, 0));
  // In order: Check Now, the account item, the start-up check, the scheduled check; the user flag
  // is cleared again after each one.
  EXPECT_EQ(host.userStartedDuringCheck, (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(context.checkStartedByUser);
}

TEST_F(MainWindowCore, TargetIconCommands) {
  core.lastClickedIcon = 2;
  // With lParam 0 the last clicked icon (2, default account "2") is the target; from outside, the
  // icon at index 0 (default account "1") is.
  core.OnCommand(ID_RUN_MAIL, 0);
  core.OnCommand(ID_RUN_MAIL, COMMAND_FROM_OUTSIDE);
  icons.At(0)->defaultAccountId.clear();
  core.OnCommand(ID_RUN_MAIL, COMMAND_FROM_OUTSIDE);
  // With the password refused, neither Run Mail nor Compose leaves a word, not even the timer
  // pause Compose otherwise takes.
  host.passwordOk = false;
  core.OnCommand(ID_RUN_MAIL, 0);
  core.OnCommand(ID_COMPOSE, 0);
  host.passwordOk = true;
  core.OnCommand(ID_COMPOSE, 0);
  // Account item 2 of icon 2 composes from account "3", again inside a timer pause.
  core.OnCommand(ID_COMPOSE_ACCOUNT_FIRST + 2, 0);
  EXPECT_EQ(host.events, (std::vector<std::string>{
                             "run mail 2", "run mail 1", "message: No default account set for this icon",
                             "timer off", "compose 2", "timer on", "timer off", "compose 3", "timer on"}));
}

TEST_F(MainWindowCore, PropertiesAndAboutHoldTheDialogFlag) {
  core.lastClickedIcon = 2;
  // From outside, the properties show the hidden icons of every icon (-1); with lParam 0 they name
  // the last clicked icon, as the deferred-commands test shows.
  core.OnCommand(ID_PROPERTIES, COMMAND_FROM_OUTSIDE);
  core.OnCommand(ID_ABOUT, 0);
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"timer off", "show hidden -1", "properties (dialog open)", "timer on",
                                      "timer off", "about (dialog open)", "timer on"}));
  // The flag falls again once each window returns.
  EXPECT_FALSE(core.dialogOpen);
}

TEST_F(MainWindowCore, SuspendToggles) {
  core.OnCommand(ID_SUSPEND, 0);
  EXPECT_TRUE(core.suspended);
  // Suspending deactivates the accounts, and un-suspending activates them again.
  EXPECT_FALSE(accounts.At(0)->IsActive());
  core.OnCommand(ID_CHECK_NOW, 0);  // refused while suspended
  EXPECT_TRUE(host.checks.empty());
  core.OnCommand(ID_SUSPEND, 0);
  EXPECT_FALSE(core.suspended);
  EXPECT_TRUE(accounts.At(2)->IsActive());
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Tidewatch un-suspended.", "Tidewatch suspended."}));
  // Suspend closes the envelope window before anything else is done.
  EXPECT_EQ(host.events.front(), "close envelope");
}

TEST_F(MainWindowCore, OtherCommands) {
  EXPECT_FALSE(core.OnCommand(12345, 0));  // not ours: the default procedure
  // Handled even when help fails to open; that case shows a message instead.
  EXPECT_TRUE(core.OnCommand(ID_HELP_TOPICS, 0));
  host.helpOk = true;
  core.OnCommand(ID_HELP_TOPICS, 0);
  // The error entry sets the error flag, which Clear Log resets along with the entries.
  log.AddError("x");
  core.OnCommand(ID_CLEAR_LOG, 0);
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_FALSE(log.ErrorFlag());
  core.OnCommand(ID_VIEW_LOG, 0);
  core.OnCommand(ID_NOTIFY_AGAIN, 0);
  core.OnCommand(ID_EXIT, 0);
  EXPECT_EQ(host.events, (std::vector<std::string>{"message: Unable to activate help", "log window",
                                                   "notify again", "destroy"}));
}

TEST_F(MainWindowCore, Gestures) {
  // Per the comments here, entry 3 of mouseActions is the plain click and entry 4 the shift+click;
  // 6 gives View Log. With shift held the expected post is still Run Mail.
  icons.At(0)->mouseActions[3] = 6;  // click: view log
  icons.At(0)->mouseActions[4] = 9;  // shift+click: a stored value outside the table
  struct Case {
    unsigned message;
    bool shift, ctrl;
    std::vector<unsigned> posted;
    bool holdTimer;
  } cases[] = {
      {kLButtonDown, false, false, {}, true},
      {kLButtonDown, true, false, {ID_RUN_MAIL}, false},
      {kLButtonDown, false, true, {ID_SUSPEND}, false},
      {kLButtonDown, true, true, {ID_RUN_MAIL}, false},  // shift wins
      {kLButtonDblClk, false, false, {ID_RUN_MAIL}, false},
      {kLButtonDblClk, true, false, {ID_COMPOSE}, false},
      {kLButtonDblClk, false, true, {ID_CHECK_NOW}, false},
  };
  // A plain press posts nothing yet and starts the hold timer; a modifier decides at once, with
  // shift taking precedence over ctrl, and double-clicks post from their own gestures.
  for (const auto& c : cases) {
    host.posted.clear();
    host.events.clear();
    host.shift = c.shift;
    host.ctrl = c.ctrl;
    core.OnTrayCallback(1, c.message);
    EXPECT_EQ(host.posted, c.posted) << c.message << c.shift << c.ctrl;
    bool hold = std::find(host.events.begin(), host.events.end(), "hold on") != host.events.end();
    EXPECT_EQ(hold, c.holdTimer) << c.message << c.shift << c.ctrl;
  }
  // Holding the button for a second runs the plain click action of the last clicked icon.
  host.posted.clear();
  // The hold timer fires: icon 1's plain-click action, View Log, is posted.
  core.OnClickHoldTimer();
  EXPECT_EQ(host.posted, (std::vector<unsigned>{ID_VIEW_LOG}));
  host.events.clear();
  // Releasing the button only stops the hold timer.
  core.OnTrayCallback(1, kLButtonUp);
  EXPECT_EQ(host.events, (std::vector<std::string>{"hold off"}));
}

TEST_F(MainWindowCore, ClickAcknowledgesAndRemembersTheIcon) {
  icons.At(0)->newCount = 2;
  // After Acknowledge(0) on an icon with two new messages the test expects it flashing, so the
  // press below has something to acknowledge.
  icons.At(0)->Acknowledge(0);
  EXPECT_TRUE(icons.At(0)->flashing);
  host.events.clear();
  core.OnTrayCallback(2, 0x0200);  // a mouse move only remembers the icon
  EXPECT_EQ(core.lastClickedIcon, 2);
  EXPECT_TRUE(host.events.empty());
  // A press on icon 1 stops the repeat timer, marks new messages notified and redraws every icon
  // before any gesture handling.
  core.OnTrayCallback(1, kLButtonDown);
  EXPECT_FALSE(icons.At(0)->flashing);
  EXPECT_TRUE(icons.At(0)->acknowledged);
  EXPECT_EQ(std::vector<std::string>(host.events.begin(), host.events.begin() + 3),
            (std::vector<std::string>{"stop repeat", "mark notified", "update all"}));
}

TEST_F(MainWindowCore, TrayMenuForOneAndThreeAccounts) {
  // Icon 1 has one account, so neither submenu is built and the menu's default is Run Mail.
  core.OnTrayCallback(1, kRButtonDown);
  EXPECT_TRUE(host.shownMenu.checkNowSubmenu.empty());
  EXPECT_TRUE(host.shownMenu.composeSubmenu.empty());
  EXPECT_EQ(host.shownMenu.defaultCommand, unsigned{ID_RUN_MAIL});

  icons.At(1)->accountIds.push_back("99");  // names no account: left out, index kept
  // The test expects the value 2 in entry 0 to make Envelope the menu's default command.
  icons.At(1)->mouseActions[0] = 2;
  core.OnTrayCallback(2, kRButtonDown);
  const auto& check = host.shownMenu.checkNowSubmenu;
  // Five rows: the all-accounts item, a separator with id 0, then one row per known account; "99"
  // at index 3 gets none.
  ASSERT_EQ(check.size(), 5u);
  EXPECT_EQ(check[0].label, "&All Accounts");
  EXPECT_EQ(check[0].id, unsigned{ID_CHECK_NOW});
  EXPECT_EQ(check[1].id, 0u);
  EXPECT_EQ(check[2].label, "Account 1");
  EXPECT_EQ(check[4].label, "Account 3");
  // Account 3 sits at index 2 of the icon's list and gets id 50002; compose row 3 is account 2 at
  // index 1, id 50101.
  EXPECT_EQ(check[4].id, 50002u);
  const auto& compose = host.shownMenu.composeSubmenu;
  ASSERT_EQ(compose.size(), 5u);
  EXPECT_EQ(compose[0].label, "&Default");
  EXPECT_EQ(compose[0].id, unsigned{ID_COMPOSE});
  EXPECT_EQ(compose[3].id, 50101u);
  EXPECT_EQ(host.shownMenu.defaultCommand, unsigned{ID_ENVELOPE});
  EXPECT_EQ(host.events.back(), "menu");
}

TEST_F(MainWindowCore, TrayMenuGreyingAndChecks) {
  struct Case {
    const char* state;
    std::vector<unsigned> greyed;
    bool suspendChecked;
  } cases[] = {
      {"", {ID_NOTIFY_AGAIN}, false},
      {"new", {}, false},
      {"new+suspended", {ID_CHECK_NOW, ID_COMPOSE, ID_NOTIFY_AGAIN, ID_ENVELOPE, ID_ABOUT}, true},
      {"new+checking", {ID_CHECK_NOW, ID_COMPOSE, ID_NOTIFY_AGAIN, ID_ENVELOPE, ID_ABOUT}, true},
      {"new+dialog", {ID_PROPERTIES}, false},
      {"new+envelope", {ID_ENVELOPE, ID_NOTIFY_AGAIN}, false},
      {"new+locked", {ID_EXIT, ID_SUSPEND}, false},
  };
  // Every fixed item must be present in every state; only its greying changes.
  const unsigned all[] = {ID_CHECK_NOW, ID_ENVELOPE, ID_NOTIFY_AGAIN, ID_RUN_MAIL, ID_COMPOSE, ID_PROPERTIES,
                          ID_VIEW_LOG,  ID_SUSPEND,  ID_HELP_TOPICS,  ID_ABOUT,    ID_EXIT};
  core.lastClickedIcon = 2;
  for (const auto& c : cases) {
    std::string s = c.state;
    notifications.newCount = s.find("new") != std::string::npos ? 1 : 0;
    core.suspended = s.find("suspended") != std::string::npos;
    core.checkRunning = s.find("checking") != std::string::npos;
    core.dialogOpen = s.find("dialog") != std::string::npos;
    host.envelopeOpen = s.find("envelope") != std::string::npos;
    // "locked" greys Exit and Suspend through the settings rather than through a core flag.
    settings.disableExitAndSuspend = s.find("locked") != std::string::npos ? 1 : 0;
    CTrayMenuState menu = core.BuildTrayMenu();
    for (unsigned id : all) {
      const CTrayMenuItemState* item = menu.Find(id);
      ASSERT_NE(item, nullptr) << id;
      bool expectGreyed = std::find(c.greyed.begin(), c.greyed.end(), id) != c.greyed.end();
      EXPECT_EQ(item->greyed, expectGreyed) << c.state << " item " << id;
    }
    EXPECT_EQ(menu.Find(ID_SUSPEND)->checked, c.suspendChecked) << c.state;
    // Account rows are greyed while suspended or checking, and the all-accounts row never is.
    bool busy = core.suspended || core.checkRunning;
    EXPECT_EQ(menu.checkNowSubmenu[2].greyed, busy) << c.state;
    EXPECT_EQ(menu.composeSubmenu[2].greyed, busy) << c.state;
    EXPECT_FALSE(menu.checkNowSubmenu[0].greyed);
  }
}

TEST_F(MainWindowCore, StopCheckingIsOfferedFirstOnlyWhileACheckRuns) {
  core.lastClickedIcon = 1;
  for (bool checking : {false, true}) {
    core.checkRunning = checking;
    const CTrayMenuState menu = core.BuildTrayMenu();
    EXPECT_EQ(menu.Find(ID_STOP_CHECKING) != nullptr, checking);
    // While checking, Stop Checking leads the menu in place of Check Now; otherwise it is absent
    // and refused.
    EXPECT_EQ(menu.items.front().id, checking ? unsigned{ID_STOP_CHECKING} : unsigned{ID_CHECK_NOW});
    EXPECT_EQ(core.IsRefused(ID_STOP_CHECKING), !checking);
  }
  core.checkRunning = false;
  // The cancel request is process-wide state, so it is cleared before and after use to keep other
  // tests unaffected.
  ClearNetworkCancel();
  core.OnCommand(ID_STOP_CHECKING, 0);  // nothing to stop
  EXPECT_FALSE(NetworkCancelRequested());

  bool requested = false;
  // Stop Checking delivered during the check sets the cancel request the network code will see.
  host.insideCheck = [&] {
    core.OnCommand(ID_STOP_CHECKING, 0);
    requested = NetworkCancelRequested();
  };
  core.OnCommand(ID_CHECK_NOW, COMMAND_FROM_OUTSIDE);
  EXPECT_TRUE(requested);
  ClearNetworkCancel();
}

TEST_F(MainWindowCore, LeavingDuringACheckStopsItAndLeavesOnceItHasUnwound) {
  const std::vector<std::pair<const char*, std::function<void(CMainWindowCore&)>>> ways = {
      {"exit", [](CMainWindowCore& c) { c.OnCommand(ID_EXIT, 0); }},
      {"close", [](CMainWindowCore& c) { c.OnClose(); }},
      {"end of session", [](CMainWindowCore& c) { c.OnEndSession(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.first);
    host.events.clear();
    host.posted.clear();
    ClearNetworkCancel();
    bool requested = false;
    host.insideCheck = [&] {
      // Leaving is requested inside the check, and then Properties arrives as well.
      way.second(core);
      core.OnCommand(ID_PROPERTIES, 0);  // dropped: the program is leaving
      requested = NetworkCancelRequested();
    };
    core.OnCommand(ID_CHECK_NOW, COMMAND_FROM_OUTSIDE);
    EXPECT_TRUE(requested);
    // Nothing ran besides the check itself: no destroy, no quit, no properties; Exit was posted to
    // run after the check.
    EXPECT_EQ(host.events, (std::vector<std::string>{"timer off", "check", "timer on"}));
    EXPECT_EQ(host.posted, (std::vector<unsigned>{ID_EXIT}));
    EXPECT_FALSE(core.checkRunning);

    // The posted Exit, with no check running, leaves at once.
    host.insideCheck = nullptr;
    host.events.clear();
    way.second(core);
    // End of session ends with the quit message; Exit and Close end by destroying the window.
    EXPECT_EQ(host.events.back(), std::string(way.first) == "end of session" ? "quit" : "destroy");
  }
  ClearNetworkCancel();
}

TEST_F(MainWindowCore, CommandsThatChangeWhatACheckWalksWaitForIt) {
  core.lastClickedIcon = 1;
  host.insideCheck = [&] {
    core.OnCommand(ID_PROPERTIES, 0);
    core.OnCommand(ID_NOTIFY_AGAIN, 0);
    core.OnCommand(ID_PROPERTIES, 0);  // one sheet is enough
    core.OnCommand(ID_SUSPEND, 0);
    core.OnRepeatTimer();  // skipped: the next tick does it
    EXPECT_FALSE(core.suspended);
  };
  core.OnCommand(ID_CHECK_NOW, COMMAND_FROM_OUTSIDE);
  // Deferred commands run after the check in arrival order with duplicates dropped: Properties
  // (icon 1's hidden icons, inside its timer pause), then Notify Again, then Suspend, whose
  // envelope close is its first word.
  EXPECT_EQ(host.events, (std::vector<std::string>{"timer off", "check", "timer on", "timer off",
                                                   "show hidden 1", "properties (dialog open)", "timer on",
                                                   "notify again", "close envelope"}));
  EXPECT_TRUE(core.suspended);
  EXPECT_EQ(LogTexts().back(), "Tidewatch suspended.");
}

TEST_F(MainWindowCore, CopyDataFromTheViewer) {
  // With the envelope window closed, every request answers 0 without reaching the host.
  EXPECT_EQ(core.OnCopyData(COPYDATA_ENVELOPE_OPEN_QUERY), 0);
  EXPECT_EQ(core.OnCopyData(ID_ENVELOPE_NEXT), 0);
  EXPECT_EQ(core.OnCopyData(ID_ENVELOPE_REPLY), 0);
  EXPECT_TRUE(host.events.empty());
  host.envelopeOpen = true;
  EXPECT_EQ(core.OnCopyData(COPYDATA_ENVELOPE_OPEN_QUERY), 1);
  // With the window open the query answers 1, and a command goes through EnvelopeRequest, recorded
  // by its numeric id, with the host's reply 7 returned.
  EXPECT_EQ(core.OnCopyData(ID_ENVELOPE_DELETE), 7);
  EXPECT_EQ(host.events, (std::vector<std::string>{"envelope 40020"}));
}

TEST_F(MainWindowCore, MinuteTick) {
  CheckEveryMinute(schedule, false);
  core.OnMainTimer(At(12, 0, 1));  // not on the minute: icons only
  EXPECT_TRUE(host.checks.empty());
  EXPECT_EQ(host.events, (std::vector<std::string>{"update all"}));
  core.OnMainTimer(At(12, 0, 0));
  ASSERT_EQ(host.checks.size(), 1u);
  EXPECT_EQ(host.checks[0], (std::vector<std::string>{"2"}));

  // The changed entry, once due, names every account, and such a check sets dialIfNeeded on them.
  schedule.At(0)->checkAllMailSystems = true;  // a due entry for every account checks them all
  core.OnMainTimer(At(12, 1, 0));
  ASSERT_EQ(host.checks.size(), 2u);
  EXPECT_EQ(host.checks[1].size(), 3u);
  EXPECT_TRUE(accounts.At(0)->dialIfNeeded);

  core.checkRunning = true;  // a tick inside the check on start-up does no minute work
  core.OnMainTimer(At(12, 2, 0));
  EXPECT_EQ(host.checks.size(), 2u);
  core.checkRunning = false;
}

TEST_F(MainWindowCore, ScheduledSuspension) {
  CScheduleEntry night(CScheduleEntry::SuspendPeriod);
  // The test expects this period to cover the tick at 22:00 and to end at the tick at 6:00.
  night.timeStart = {10, 0, false};
  night.timeStop = {6, 0, true};
  schedule.Add(night);
  core.OnMainTimer(At(22, 0, 0));
  EXPECT_TRUE(core.suspended);
  EXPECT_TRUE(core.suspendedBySchedule);
  core.OnMainTimer(At(6, 0, 0));
  EXPECT_FALSE(core.suspended);
  EXPECT_FALSE(core.suspendedBySchedule);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Tidewatch un-suspended.", "Tidewatch suspended."}));

  // Suspended by hand before the period starts: the schedule does not take it over, so
  // the end of the period does not un-suspend.
  core.OnCommand(ID_SUSPEND, 0);
  core.OnMainTimer(At(22, 0, 0));
  EXPECT_FALSE(core.suspendedBySchedule);
  core.OnMainTimer(At(6, 0, 0));
  EXPECT_TRUE(core.suspended);
}

// The minute step against a real schedule, through the four suspension states.
TEST_F(MainWindowCore, MinuteStepsFollowTheSchedule) {
  CScheduleEntry every(CScheduleEntry::CheckEvery);
  // Due every 30 minutes for account "2"; ticks fall on :00 and :30, so each tick that is not
  // suspended expects a check.
  every.interval = 30;
  every.checkAllMailSystems = false;
  every.accounts = {{"2", false}};
  schedule.Add(every);
  auto suspend = [this](CTimeOfDay start, CTimeOfDay stop) {
    CScheduleEntry e(CScheduleEntry::SuspendPeriod);
    e.timeStart = start;
    e.timeStop = stop;
    schedule.Add(e);
  };
  // Three periods: 9:00 to 10:00, 11:00 to 11:30, and a third that starts at the 12:00 step and
  // ends at the 13:00 step, as the expectations show.
  suspend({9, 0, true}, {10, 0, true});
  suspend({11, 0, true}, {11, 30, true});
  suspend({12, 0, false}, {1, 0, false});

  struct Step {
    int hour, minute;
    bool suspendCommand;  // the user's Suspend instead of a tick
    bool checked, suspended, bySchedule;
    const char* logged;  // the newest log line after the step, or nullptr for none new
  } steps[] = {
      {8, 30, false, true, false, false, nullptr},
      // A check due as a suspension starts runs first.
      {9, 0, false, true, true, true, "Tidewatch suspended."},
      {9, 30, false, false, true, true, nullptr},
      // At the stop minute the step starts suspended: no check, then the resume.
      {10, 0, false, false, false, false, "Tidewatch un-suspended."},
      {10, 30, false, true, false, false, nullptr},
      // Suspended by hand: a period starting meanwhile does not take the suspension over,
      // so its end leaves the program suspended.
      {10, 31, true, false, true, false, "Tidewatch suspended."},
      {11, 0, false, false, true, false, nullptr},
      {11, 30, false, false, true, false, nullptr},
      {11, 31, true, false, false, false, "Tidewatch un-suspended."},
      {12, 0, false, true, true, true, "Tidewatch suspended."},
      // Resumed by hand: checks run, the covering period does not suspend again.
      {12, 10, true, false, false, true, "Tidewatch un-suspended."},
      {12, 30, false, true, false, true, nullptr},
      {13, 0, false, true, false, true, nullptr},
      // Suspended again by hand, the suspension counts as the schedule's and its end resumes.
      {13, 1, true, false, true, true, "Tidewatch suspended."},
      {13, 30, false, false, true, true, nullptr},
      {13, 0, false, false, false, false, "Tidewatch un-suspended."},  // the next day
  };
  // Each step is either the user's Suspend or a tick at the step's time; checks and log entries
  // are counted against their totals before the step.
  for (const Step& s : steps) {
    const std::size_t checksBefore = host.checks.size(), logBefore = log.Entries().size();
    if (s.suspendCommand)
      core.OnCommand(ID_SUSPEND, 0);
    else
      core.OnMainTimer(At(s.hour, s.minute, 0));
    const std::string when = std::to_string(s.hour) + ":" + std::to_string(s.minute);
    ASSERT_EQ(host.checks.size(), checksBefore + (s.checked ? 1 : 0)) << when;
    if (s.checked) {
      EXPECT_EQ(host.checks.back(), (std::vector<std::string>{"2"})) << when;
    }
    EXPECT_EQ(core.suspended, s.suspended) << when;
    EXPECT_EQ(core.suspendedBySchedule, s.bySchedule) << when;
    if (s.logged) {
      ASSERT_EQ(log.Entries().size(), logBefore + 1) << when;
      // front() is the newest line, the one this step wrote.
      EXPECT_EQ(LogTexts().front(), s.logged) << when;
    } else {
      EXPECT_EQ(log.Entries().size(), logBefore) << when;
    }
  }
  EXPECT_FALSE(accounts.FindById("2")->dialIfNeeded);
}

TEST_F(MainWindowCore, StayLoggedOnMapiAccountsGetAQuietCheck) {
  auto m = std::make_unique<CMapiAccount>();
  m->id = "9";
  accounts.Append(std::move(m));
  // No schedule entry exists; the MAPI account alone gets a check, run in the local mode.
  core.OnMainTimer(At(9, 30, 0));
  ASSERT_EQ(host.checks.size(), 1u);
  EXPECT_EQ(host.checks[0], (std::vector<std::string>{"9"}));
  // That check may dial, like every check the program starts by itself.
  for (std::size_t i = 0; i < accounts.Count(); ++i) EXPECT_TRUE(accounts.At(i)->dialIfNeeded) << i;
  EXPECT_NE(std::find(host.events.begin(), host.events.end(), "local check"), host.events.end());
}

TEST_F(MainWindowCore, ShutDownRunsOnce) {
  accounts.ActivateAll();
  core.OnShutDown();
  // The second call adds no words.
  core.OnShutDown();
  EXPECT_EQ(host.events, (std::vector<std::string>{"timer off", "close envelope", "quit help", "remove icons",
                                                   "save accounts", "quit"}));
  // Shut-down empties the account list after saving it.
  EXPECT_EQ(accounts.Count(), 0u);
}

TEST_F(MainWindowCore, NoCheckStartsInsideANotificationPass) {
  // A check inside the pass would change the message list the pass is walking.
  CheckEveryMinute(schedule, true);
  notifications.newCount = 1;
  notifications.insidePass = [&] {
    EXPECT_TRUE(core.notifying);
    core.OnMainTimer(At(9, 0, 0));
    // Neither the minute tick, Check Now from outside nor an account item starts a check while the
    // pass runs, and the menu greys Check Now.
    core.OnCommand(ID_CHECK_NOW, COMMAND_FROM_OUTSIDE);
    core.OnCommand(ID_CHECK_ACCOUNT_FIRST, 0);
    const CTrayMenuState menu = core.BuildTrayMenu();
    ASSERT_NE(menu.Find(ID_CHECK_NOW), nullptr);
    EXPECT_TRUE(menu.Find(ID_CHECK_NOW)->greyed);
  };
  core.OnCommand(ID_NOTIFY_AGAIN, 0);
  // A repeat tick runs a pass too and gets the same treatment.
  core.OnRepeatTimer();
  EXPECT_TRUE(host.checks.empty());
  EXPECT_FALSE(core.notifying);
  // Once the pass is over the same requests check.
  notifications.insidePass = nullptr;
  core.OnMainTimer(At(9, 1, 0));
  core.OnCommand(ID_CHECK_NOW, COMMAND_FROM_OUTSIDE);
  // One check from the 9:01 tick and one from Check Now.
  EXPECT_EQ(host.checks.size(), 2u);
}

}  // namespace tw
