/*
 * Implements the platform-neutral logic of the main window: start-up, tray mouse messages, menu
 * commands, the main and repeat timers, copy-data requests and session end. It reaches the window
 * system only through m_host, and stored data, accounts, icons, log, schedule and notifications
 * through m_services. Each command goes through OnCommand, which finds its entry in a static table
 * saying when it is refused, whether it pauses the main timer and whether it must wait for a
 * running check. The flags checkRunning, notifying, dialogOpen and suspended keep checks,
 * notification passes and dialogs from nesting. Commands put off by a check sit in m_deferred
 * until CheckEnded replays them or, when an exit is pending, drops them.
 */
#include "main_window_core.h"

#include <algorithm>
#include <optional>

#include "activity_log.h"
#include "command_ids.h"
#include "global_settings.h"
#include "help_topics.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "network.h"
#include "notification_engine.h"
#include "program_settings.h"
#include "schedule.h"
#include "scoped_flag.h"

namespace tw {

namespace {
// Mouse messages as the notification area reports them.
constexpr unsigned kLeftButtonDown = 0x0201;
// These values are the Win32 WM_LBUTTONDOWN through WM_RBUTTONDOWN message numbers, so the core
// can read tray callbacks without the Windows headers.
constexpr unsigned kLeftButtonUp = 0x0202;
constexpr unsigned kLeftButtonDoubleClick = 0x0203;
constexpr unsigned kRightButtonDown = 0x0204;

// Runs a check the user started: only such a check may put a server's certificate that does
// not pass to the user; a scheduled one logs the failure.
template <typename Check>
void UserStartedCheck(CAccountList& accounts, Check check) {
  // With no context there is no flag to raise and the check simply runs. Otherwise the optional
  // holds the scoped flag until check() has returned.
  std::optional<CScopedFlag> userStarted;
  if (accounts.context) userStarted.emplace(accounts.context->checkStartedByUser);
  check();
}
}  // namespace

// Linear search that returns the first item with the id, or nullptr when none matches.
const CTrayMenuItemState* CTrayMenuState::Find(unsigned id) const {
  for (const auto& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

// The order matters: stored data and icon images are loaded before the log line and before icons
// are counted. A default icon is made when none exists. With no accounts, the first-run help and
// setup run, and Properties opens whether or not setup succeeded. Only then are accounts activated
// and the main timer started.
void CMainWindowCore::OnCreate() {
  m_host.SetWaitCursor(true);
  m_services.stored.Load();
  m_host.LoadIconImages();
  m_services.log.AddInformation("Tidewatch " + m_host.ProductVersion() + " started.");
  if (m_services.icons.Count() == 0) m_host.CreateDefaultIcon();
  if (m_services.accounts.Count() == 0) {
    m_host.UpdateAllIcons();
    m_host.ShowHelpTopic(HELP_TOPIC_FIRST_START);
    if (!m_host.SetUpFirstAccount()) {
      m_host.ShowMessage(
          "Tidewatch is unable to initialize any accounts. Make sure account settings are correct.",
          HostMessageIcon::Error, false);
    }
    // Going through OnCommand applies the Properties table rules, including the refusal when a
    // dialog is already open.
    OnCommand(ID_PROPERTIES, 0);
  }
  m_services.accounts.ActivateAll();
  m_services.stored.FixDefaultAccounts();
  m_host.UpdateAllIcons();
  // Posted rather than run here, so the start-up check comes later through OnCheckOnStartup, after
  // creation has finished.
  if (!m_services.accounts.CheckOnStartIds().empty()) m_host.PostCheckOnStartup();
  m_host.StartMainTimer();
  m_host.SetWaitCursor(false);
}

void CMainWindowCore::OnCheckOnStartup() {
  // The ids are read again because the set may have changed since the command was posted. An empty
  // set means nothing runs and no flags change.
  std::vector<std::string> ids = m_services.accounts.CheckOnStartIds();
  if (ids.empty()) return;
  m_services.log.AddInformation("Check on startup.");
  checkRunning = true;
  m_services.accounts.SetDialIfNeededFor(ids);
  // The main timer keeps running here; its minute work waits while the check runs.
  m_host.RunCheck(ids, CheckMode::Normal, firstCheckPending);
  firstCheckPending = false;
  CheckEnded();
}

// checkRunning is set before the timer pause. The pause ends at the closing brace, before
// CheckEnded, so deferred commands and a pending exit run with the main timer going again.
void CMainWindowCore::RunCheckNow(const std::vector<std::string>& ids) {
  checkRunning = true;
  {
    CMainTimerPause pause(m_host);
    m_host.RunCheck(ids, CheckMode::Normal, firstCheckPending);
    firstCheckPending = false;
  }
  CheckEnded();
}

// checkRunning is cleared first so replayed commands that wait for checks are not deferred a
// second time. The list is swapped into a local copy so commands deferred during the replay land
// in a fresh m_deferred. Replay follows the order in which the commands arrived.
void CMainWindowCore::CheckEnded() {
  checkRunning = false;
  if (m_exitPending) {
    // The window goes once the command that ran the check has returned.
    m_exitPending = false;
    m_deferred.clear();
    m_host.PostCommand(ID_EXIT);
    return;
  }
  std::vector<CDeferred> deferred;
  deferred.swap(m_deferred);
  for (const CDeferred& d : deferred) OnCommand(d.id, d.lParam);
}

// When no check is running the window is destroyed at once. Otherwise the exit waits for
// CheckEnded, which posts ID_EXIT.
void CMainWindowCore::Exit() {
  if (!checkRunning) {
    m_host.DestroyMainWindow();
    return;
  }
  // The check runs below this command on the stack: stop it, and leave when it has unwound.
  m_exitPending = true;
  RequestNetworkCancel();
}

// One table entry covers the ids first through last, inclusive. refused is tested first.
// waitsForCheck queues the command while a check runs. pausesTimer holds the main timer paused
// while run executes.
struct CMainWindowCore::CCommand {
  unsigned first;
  unsigned last;
  bool (*refused)(const CMainWindowCore& core);  // nullptr: never refused
  bool pausesTimer;
  bool waitsForCheck;
  void (*run)(CMainWindowCore& core, unsigned id, long lParam);
};

const CMainWindowCore::CCommand* CMainWindowCore::FindCommand(unsigned id) {
  using Core = CMainWindowCore;
  // A check must not start inside another check, nor inside a notification pass walking the
  // message list it would change.
  constexpr auto checkRefused = [](const Core& c) { return c.suspended || c.checkRunning || c.notifying; };
  constexpr auto dialogRefused = [](const Core& c) { return c.dialogOpen; };
  // While suspended, a check in progress still lets the user compose and be notified.
  constexpr auto suspendedIdle = [](const Core& c) { return c.suspended && !c.checkRunning; };
  // Built once. FindCommand returns the first entry whose range holds the id. For the two account
  // ranges, run gets the offset of the id from the range start: ID_CHECK_ACCOUNT_FIRST + 2 checks
  // the third account of the last clicked icon.
  static const CCommand kCommands[] = {
      {ID_RUN_MAIL, ID_RUN_MAIL, nullptr, false, false,
       [](Core& c, unsigned, long lParam) { c.RunMail(lParam); }},
      {ID_COMPOSE, ID_COMPOSE, suspendedIdle, false, false,
       [](Core& c, unsigned, long lParam) { c.Compose(lParam); }},
      {ID_ENVELOPE, ID_ENVELOPE,
       [](const Core& c) { return c.suspended || c.checkRunning || c.m_host.IsEnvelopeWindowOpen(); }, true,
       false, [](Core& c, unsigned, long) { c.m_host.OpenEnvelopeWindow(); }},
      {ID_CHECK_NOW, ID_CHECK_NOW, checkRefused, false, false,
       [](Core& c, unsigned, long lParam) { c.CheckNow(lParam); }},
      {ID_PROPERTIES, ID_PROPERTIES, dialogRefused, false, true,
       [](Core& c, unsigned, long lParam) { c.Properties(lParam); }},
      {ID_NOTIFY_AGAIN, ID_NOTIFY_AGAIN, suspendedIdle, false, true,
       [](Core& c, unsigned, long) {
         // notifying makes checkRefused refuse a check and makes OnMainTimer skip its minute work
         // while NotifyAgain walks the message list.
         CScopedFlag pass(c.notifying);
         c.m_services.notifications.NotifyAgain();
       }},
      {ID_ABOUT, ID_ABOUT, dialogRefused, true, false,
       [](Core& c, unsigned, long) {
         // dialogOpen makes a second About or Properties be refused while this box is up.
         CScopedFlag dialog(c.dialogOpen);
         c.m_host.ShowAbout();
       }},
      {ID_SUSPEND, ID_SUSPEND, nullptr, false, true, [](Core& c, unsigned, long) { c.ToggleSuspend(); }},
      {ID_VIEW_LOG, ID_VIEW_LOG, nullptr, false, false,
       [](Core& c, unsigned, long) { c.m_host.ShowLogWindow(); }},
      {ID_CLEAR_LOG, ID_CLEAR_LOG, nullptr, false, false,
       [](Core& c, unsigned, long) { c.m_services.log.Clear(); }},
      {ID_HELP_TOPICS, ID_HELP_TOPICS, nullptr, false, false,
       [](Core& c, unsigned, long) { c.HelpTopics(); }},
      {ID_EXIT, ID_EXIT, nullptr, false, false, [](Core& c, unsigned, long) { c.Exit(); }},
      {ID_STOP_CHECKING, ID_STOP_CHECKING, [](const Core& c) { return !c.checkRunning; }, false, false,
       [](Core&, unsigned, long) { RequestNetworkCancel(); }},
      {ID_CHECK_ACCOUNT_FIRST, ID_CHECK_ACCOUNT_LAST, checkRefused, false, false,
       [](Core& c, unsigned id, long) { c.CheckAccountItem(id - ID_CHECK_ACCOUNT_FIRST); }},
      {ID_COMPOSE_ACCOUNT_FIRST, ID_COMPOSE_ACCOUNT_LAST, [](const Core& c) { return c.suspended; }, false,
       false, [](Core& c, unsigned id, long) { c.ComposeAccountItem(id - ID_COMPOSE_ACCOUNT_FIRST); }},
  };
  for (const CCommand& command : kCommands)
    if (id >= command.first && id <= command.last) return &command;
  return nullptr;
}

// Unknown ids and entries with no refused test are never refused.
bool CMainWindowCore::IsRefused(unsigned id) const {
  const CCommand* command = FindCommand(id);
  return command && command->refused && command->refused(*this);
}

// Returns false only for ids missing from the table, so the caller can handle those itself.
// Refused, deferred and run commands all return true. A command already waiting is not queued
// again: two Properties requests during one check leave one entry, with the first lParam.
bool CMainWindowCore::OnCommand(unsigned id, long lParam) {
  const CCommand* command = FindCommand(id);
  if (!command) return false;
  if (command->refused && command->refused(*this)) return true;
  if (command->waitsForCheck && checkRunning) {
    const bool pending =
        std::any_of(m_deferred.begin(), m_deferred.end(), [id](const CDeferred& d) { return d.id == id; });
    if (!pending) m_deferred.push_back({id, lParam});
    return true;
  }
  // The optional pause lives until run has returned.
  std::optional<CMainTimerPause> pause;
  if (command->pausesTimer) pause.emplace(m_host);
  command->run(*this, id, lParam);
  return true;
}

// Commands from outside act on the first icon, others on the icon last clicked. The result is null
// when that icon no longer exists.
CMailIcon* CMainWindowCore::TargetIcon(long lParam) const {
  return lParam == COMMAND_FROM_OUTSIDE ? m_services.icons.First()
                                        : m_services.icons.FindById(lastClickedIcon);
}

// The password is asked before the default account is checked. The error box is owned by the main
// window because the last argument is true.
void CMainWindowCore::RunMail(long lParam) {
  CMailIcon* icon = TargetIcon(lParam);
  if (!icon || !m_host.AskRunMailPassword(*icon)) return;
  if (icon->defaultAccountId.empty() || !m_services.accounts.FindById(icon->defaultAccountId)) {
    m_host.ShowMessage("No default account set for this icon", HostMessageIcon::Error, true);
    return;
  }
  m_host.RunMailProgram(icon->defaultAccountId);
}

// The icon's default account id goes to OpenCompose even when it is empty.
void CMainWindowCore::Compose(long lParam) {
  CMailIcon* icon = TargetIcon(lParam);
  if (!icon || !m_host.AskRunMailPassword(*icon)) return;
  CMainTimerPause pause(m_host);
  m_host.OpenCompose(icon->defaultAccountId);
}

// From outside, every account is checked. An icon with no accounts of its own also means every
// account. A vanished icon means no check.
void CMainWindowCore::CheckNow(long lParam) {
  std::vector<std::string> ids;
  if (lParam == COMMAND_FROM_OUTSIDE) {
    ids = m_services.accounts.AllIds();
  } else {
    CMailIcon* icon = m_services.icons.FindById(lastClickedIcon);
    if (!icon) return;
    ids = icon->accountIds.empty() ? m_services.accounts.AllIds() : icon->accountIds;
  }
  m_services.accounts.SetDialIfNeededFor(ids);
  UserStartedCheck(m_services.accounts, [&] { RunCheckNow(ids); });
}

// Outside requests pass -1 to ShowHiddenIcons in place of an icon id. The sheet runs only after
// the password is accepted, with dialogOpen raised and the timer paused throughout.
void CMainWindowCore::Properties(long lParam) {
  CMailIcon* icon = TargetIcon(lParam);
  if (!icon) return;
  CScopedFlag dialog(dialogOpen);
  CMainTimerPause pause(m_host);
  m_host.ShowHiddenIcons(lParam == COMMAND_FROM_OUTSIDE ? -1 : icon->id);
  if (m_host.AskPropertiesPassword(*icon)) m_host.RunPropertiesSheet();
}

// The flag is changed before Suspend or Unsuspend runs. suspendedBySchedule is left as it is.
void CMainWindowCore::ToggleSuspend() {
  if (suspended) {
    suspended = false;
    Unsuspend();
  } else {
    suspended = true;
    Suspend();
  }
}

void CMainWindowCore::HelpTopics() {
  if (!m_host.ShowHelpContents())
    m_host.ShowMessage("Unable to activate help", HostMessageIcon::Error, false);
}

// The index comes from a menu id and is checked again against the icon's current list. Because the
// menu numbers items by position in accountIds, index 1 always means accountIds[1].
void CMainWindowCore::CheckAccountItem(unsigned index) {
  CMailIcon* icon = m_services.icons.FindById(lastClickedIcon);
  if (!icon || index >= icon->accountIds.size()) return;
  const std::string& id = icon->accountIds[index];
  m_services.accounts.SetDialIfNeededAll(true);
  if (!m_services.accounts.FindById(id)) return;
  UserStartedCheck(m_services.accounts, [&] { RunCheckNow({id}); });
}

void CMainWindowCore::ComposeAccountItem(unsigned index) {
  CMailIcon* icon = m_services.icons.FindById(lastClickedIcon);
  if (!icon || index >= icon->accountIds.size()) return;
  std::string id = icon->accountIds[index];
  // The id was copied out before this prompt, so it does not refer into the icon's list while the
  // prompt is open.
  if (!m_host.AskRunMailPassword(*icon)) return;
  CMainTimerPause pause(m_host);
  m_host.OpenCompose(id);
}

// Clicking the icon acknowledges everything: the repeat timer stops and the current new messages
// count as notified.
void CMainWindowCore::Acknowledge() {
  m_services.icons.AcknowledgeAll(1);
  m_services.notifications.StopRepeatTimer();
  m_services.notifications.MarkNewMessagesNotified();
}

// lastClickedIcon is recorded even when no icon has that id. Shift wins over Ctrl, since Ctrl is
// read only without Shift. A plain left press starts the click-hold timer, and its action runs
// only if the button is still down when the timer fires, because the release stops the timer. A
// modified press posts its action at once.
void CMainWindowCore::OnTrayCallback(std::int32_t iconId, unsigned mouseMessage) {
  lastClickedIcon = iconId;
  CMailIcon* icon = m_services.icons.FindById(iconId);
  switch (mouseMessage) {
    case kLeftButtonDown: {
      Acknowledge();
      m_host.UpdateAllIcons();
      bool shift = m_host.ShiftHeld();
      bool ctrl = !shift && m_host.CtrlHeld();
      if (!shift && !ctrl) {
        m_host.StartClickHoldTimer();
      } else if (icon) {
        m_host.PostCommand(icon->ActionCommand(false, shift, ctrl));
      }
      break;
    }
    case kLeftButtonUp: m_host.StopClickHoldTimer(); break;
    case kLeftButtonDoubleClick:
      if (icon) {
        bool shift = m_host.ShiftHeld();
        bool ctrl = !shift && m_host.CtrlHeld();
        m_host.PostCommand(icon->ActionCommand(true, shift, ctrl));
      }
      break;
    // A right press refreshes only the clicked icon before the menu opens.
    case kRightButtonDown:
      Acknowledge();
      m_host.UpdateIcon(iconId);
      m_host.ShowTrayMenu(BuildTrayMenu());
      break;
    default: break;
  }
}

// The timer is stopped first, so one hold posts the single-click action once.
void CMainWindowCore::OnClickHoldTimer() {
  m_host.StopClickHoldTimer();
  if (CMailIcon* icon = m_services.icons.FindById(lastClickedIcon))
    m_host.PostCommand(icon->ActionCommand(false, false, false));
}

// notifying is raised during the tick, so no check starts while it walks the messages.
void CMainWindowCore::OnRepeatTimer() {
  // The pass would walk the message list the check is changing; the next tick does it.
  if (checkRunning) return;
  CScopedFlag pass(notifying);
  m_services.notifications.RepeatTick();
}

// busy greys items while suspended, checking or notifying. The third argument of item marks the
// entry as checked, so Suspend shows a check mark whenever busy is true.
CTrayMenuState CMainWindowCore::BuildTrayMenu() const {
  CTrayMenuState menu;
  CMailIcon* icon = m_services.icons.FindById(lastClickedIcon);
  bool busy = suspended || checkRunning || notifying;
  bool envelopeOpen = m_host.IsEnvelopeWindowOpen();
  bool lockExit = m_services.settings.disableExitAndSuspend != 0;

  auto item = [&](unsigned id, bool greyed, bool checked = false) {
    menu.items.push_back({id, greyed, checked});
  };
  if (checkRunning) item(ID_STOP_CHECKING, false);
  item(ID_CHECK_NOW, busy);
  item(ID_ENVELOPE, envelopeOpen || busy);
  // Notify Again is also greyed when no new messages are counted.
  item(ID_NOTIFY_AGAIN, envelopeOpen || m_services.notifications.TotalNewCount() <= 0 || busy);
  item(ID_RUN_MAIL, false);
  item(ID_COMPOSE, busy);
  item(ID_PROPERTIES, dialogOpen);
  item(ID_VIEW_LOG, false);
  item(ID_SUSPEND, lockExit, busy);
  item(ID_HELP_TOPICS, false);
  item(ID_ABOUT, busy);
  item(ID_EXIT, lockExit);

  // Submenus appear only for icons with two or more accounts: an All or Default entry, a separator
  // (id 0, no text), then one entry per account. Ids follow the position in accountIds, so with
  // accounts [a, missing, c] the entries get FIRST + 0 and FIRST + 2.
  if (icon && icon->accountIds.size() >= 2) {
    menu.checkNowSubmenu.push_back({ID_CHECK_NOW, "&All Accounts", false});
    menu.checkNowSubmenu.push_back({0, "", false});
    menu.composeSubmenu.push_back({ID_COMPOSE, "&Default", false});
    menu.composeSubmenu.push_back({0, "", false});
    for (unsigned i = 0; i < icon->accountIds.size(); ++i) {
      CMailAccount* account = m_services.accounts.FindById(icon->accountIds[i]);
      if (!account) continue;
      menu.checkNowSubmenu.push_back({ID_CHECK_ACCOUNT_FIRST + i, account->name, busy});
      menu.composeSubmenu.push_back({ID_COMPOSE_ACCOUNT_FIRST + i, account->name, busy});
    }
  }
  // The icon's double-click action is the default, or Run Mail when the clicked icon is gone.
  menu.defaultCommand = icon ? icon->ActionCommand(true, false, false) : ID_RUN_MAIL;
  return menu;
}

// The open query answers 1 or 0. Any other request returns 0 while the envelope window is closed
// and otherwise goes to the window.
long CMainWindowCore::OnCopyData(unsigned dataWord) {
  bool open = m_host.IsEnvelopeWindowOpen();
  if (dataWord == COPYDATA_ENVELOPE_OPEN_QUERY) return open ? 1 : 0;
  if (!open) return 0;
  return m_host.EnvelopeRequest(dataWord);
}

// Due accounts are appended without clearing accountIds. The result can be true with no ids, which
// OnMainTimer takes to mean every account.
bool CMainWindowCore::IsCheckDue(const std::tm& now, std::vector<std::string>& accountIds) const {
  CAccountList due(false);
  const bool result = m_services.schedule.IsCheckDue(now, m_services.accounts, due);
  for (std::size_t i = 0; i < due.Count(); ++i) accountIds.push_back(due.At(i)->id);
  return result;
}

// The minute work runs only at second zero, in three steps that each test suspended again, since
// an earlier step can change state. Step two sets checkRunning and calls CheckEnded even when no
// account stays logged on, so deferred commands and a pending exit are handled every minute.
void CMainWindowCore::OnMainTimer(const std::tm& now) {
  // The check on start-up runs with the timer going; a tick inside it (from a nested
  // message loop) must not start a second check.
  if (now.tm_sec == 0 && !checkRunning && !notifying) {
    if (!suspended) {
      std::vector<std::string> ids;
      if (IsCheckDue(now, ids)) {
        if (ids.empty()) {
          m_services.accounts.SetDialIfNeededAll(true);
          ids = m_services.accounts.AllIds();
        }
        RunCheckNow(ids);
      }
    }
    if (!suspended) {
      checkRunning = true;
      {
        CMainTimerPause pause(m_host);
        std::vector<std::string> mapi = m_services.accounts.StayLoggedOnMapiIds();
        if (!mapi.empty()) {
          m_services.accounts.SetDialIfNeededAll(true);
          m_host.RunCheck(mapi, CheckMode::Local, firstCheckPending);
          firstCheckPending = false;
        }
      }
      CheckEnded();
    }
    if (!suspended) {
      if (!suspendedBySchedule && m_services.schedule.IsSuspendedAt(now)) {
        suspendedBySchedule = true;
        suspended = true;
        Suspend();
      }
    } else if (suspendedBySchedule && m_services.schedule.IsSuspensionOver(now)) {
      suspendedBySchedule = false;
      suspended = false;
      Unsuspend();
    }
  }
  // Runs on every tick, so icons flash by alternating phase each tick.
  m_host.UpdateAllIcons();
  m_services.icons.ToggleAllFlashPhases();
}

void CMainWindowCore::Suspend() {
  m_host.CloseEnvelopeWindow();
  m_services.accounts.DeactivateAll();
  m_services.log.AddInformation("Tidewatch suspended.");
}

void CMainWindowCore::Unsuspend() {
  m_services.accounts.ActivateAll();
  m_services.log.AddInformation("Tidewatch un-suspended.");
}

// Like Exit, except that with no check running it shuts down directly. During a check, CheckEnded
// later posts ID_EXIT.
void CMainWindowCore::OnEndSession() {
  if (!checkRunning) {
    OnShutDown();
    return;
  }
  m_exitPending = true;
  RequestNetworkCancel();
}

// Routed through OnCommand so ID_EXIT follows its table entry to Exit.
void CMainWindowCore::OnClose() {
  OnCommand(ID_EXIT, 0);
}

void CMainWindowCore::OnShutDown() {
  // Guarded so the teardown happens at most once however often it is reached.
  if (m_shutDown) return;
  m_shutDown = true;
  // The timer stops before icons and accounts are torn down, so no tick sees them half removed.
  // Accounts are saved before the list is cleared, and the quit is posted last.
  m_host.StopMainTimer();
  m_host.CloseEnvelopeWindow();
  m_host.QuitHelp();
  m_host.RemoveAllIcons();
  m_services.accounts.DeactivateAll();
  m_services.stored.SaveAccounts();
  m_services.accounts.Clear();
  m_host.PostQuit();
}

}  // namespace tw
