#include "main_window_core.h"

#include "activity_log.h"
#include "global_settings.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "command_ids.h"
#include "help_topics.h"
#include "scoped_flag.h"

namespace tw {

namespace {
// Mouse messages as the notification area reports them.
constexpr unsigned kLeftButtonDown = 0x0201;
constexpr unsigned kLeftButtonUp = 0x0202;
constexpr unsigned kLeftButtonDoubleClick = 0x0203;
constexpr unsigned kRightButtonDown = 0x0204;

bool InRange(unsigned id, unsigned first, unsigned last) {
  return id >= first && id <= last;
}
}  // namespace

const CTrayMenuItemState* CTrayMenuState::Find(unsigned id) const {
  for (const auto& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

void CMainWindowCore::OnCreate() {
  m_host.SetWaitCursor(true);
  m_host.LoadSettings();
  m_log.AddInformation("Tidewatch " + m_host.ProductVersion() + " started.");
  if (m_icons.Count() == 0) m_host.CreateDefaultIcon();
  if (m_accounts.Count() == 0) {
    m_host.UpdateAllIcons();
    m_host.ShowHelpTopic(HELP_TOPIC_FIRST_START);
    if (!m_host.SetUpFirstAccount()) {
      m_host.ShowMessage(
          "Tidewatch is unable to initialize any accounts. Make sure account settings are correct.",
          HostMessageIcon::Error, false);
    }
    OnCommand(ID_PROPERTIES, 0);
  }
  m_accounts.ActivateAll();
  m_host.FixDefaultAccounts();
  m_host.UpdateAllIcons();
  if (!m_accounts.CheckOnStartIds().empty()) m_host.PostCheckOnStartup();
  m_host.StartMainTimer();
  m_host.SetWaitCursor(false);
}

void CMainWindowCore::OnCheckOnStartup() {
  std::vector<std::string> ids = m_accounts.CheckOnStartIds();
  if (ids.empty()) return;
  m_log.AddInformation("Check on startup.");
  checkRunning = true;
  m_accounts.SetDialIfNeededFor(ids);
  // The main timer keeps running here; its minute work waits while the check runs.
  m_host.RunCheck(ids, CheckMode::Normal, firstCheckPending);
  firstCheckPending = false;
  checkRunning = false;
}

void CMainWindowCore::RunCheckNow(const std::vector<std::string>& ids, CheckMode mode, bool stopTimer) {
  checkRunning = true;
  if (stopTimer) m_host.StopMainTimer();
  m_host.RunCheck(ids, mode, firstCheckPending);
  firstCheckPending = false;
  if (stopTimer) m_host.StartMainTimer();
  checkRunning = false;
}

bool CMainWindowCore::IsRefused(unsigned id) const {
  switch (id) {
    case ID_COMPOSE:
    case ID_NOTIFY_AGAIN: return suspended && !checkRunning;
    case ID_ENVELOPE: return suspended || checkRunning || m_host.IsEnvelopeWindowOpen();
    case ID_CHECK_NOW: return suspended || checkRunning || notifying;
    case ID_PROPERTIES:
    case ID_ABOUT: return dialogOpen;
    default: break;
  }
  // A check of one account must not start inside another check.
  if (InRange(id, ID_CHECK_ACCOUNT_FIRST, ID_CHECK_ACCOUNT_LAST))
    return suspended || checkRunning || notifying;
  if (InRange(id, ID_COMPOSE_ACCOUNT_FIRST, ID_COMPOSE_ACCOUNT_LAST)) return suspended;
  return false;
}

CMailIcon* CMainWindowCore::TargetIcon(long lParam) const {
  return lParam == COMMAND_FROM_OUTSIDE ? m_icons.First() : m_icons.FindById(lastClickedIcon);
}

bool CMainWindowCore::OnCommand(unsigned id, long lParam) {
  bool ours = id == ID_RUN_MAIL || id == ID_COMPOSE || id == ID_ENVELOPE || id == ID_CHECK_NOW ||
              id == ID_PROPERTIES || id == ID_NOTIFY_AGAIN || id == ID_ABOUT || id == ID_SUSPEND ||
              id == ID_VIEW_LOG || id == ID_CLEAR_LOG || id == ID_HELP_TOPICS || id == ID_EXIT ||
              InRange(id, ID_CHECK_ACCOUNT_FIRST, ID_CHECK_ACCOUNT_LAST) ||
              InRange(id, ID_COMPOSE_ACCOUNT_FIRST, ID_COMPOSE_ACCOUNT_LAST);
  if (!ours) return false;
  if (IsRefused(id)) return true;

  switch (id) {
    case ID_RUN_MAIL: {
      CMailIcon* icon = TargetIcon(lParam);
      if (!icon || !m_host.AskRunMailPassword(*icon)) return true;
      if (icon->defaultAccountId.empty() || !m_accounts.FindById(icon->defaultAccountId)) {
        m_host.ShowMessage("No default account set for this icon", HostMessageIcon::Error, true);
        return true;
      }
      m_host.RunMailProgram(icon->defaultAccountId);
      return true;
    }
    case ID_COMPOSE: {
      CMailIcon* icon = TargetIcon(lParam);
      if (!icon || !m_host.AskRunMailPassword(*icon)) return true;
      m_host.StopMainTimer();
      m_host.OpenCompose(icon->defaultAccountId);
      m_host.StartMainTimer();
      return true;
    }
    case ID_ENVELOPE:
      m_host.StopMainTimer();
      m_host.OpenEnvelopeWindow();
      m_host.StartMainTimer();
      return true;
    case ID_CHECK_NOW: {
      std::vector<std::string> ids;
      if (lParam == COMMAND_FROM_OUTSIDE) {
        ids = m_accounts.AllIds();
      } else {
        CMailIcon* icon = m_icons.FindById(lastClickedIcon);
        if (!icon) return true;
        ids = icon->accountIds.empty() ? m_accounts.AllIds() : icon->accountIds;
      }
      m_accounts.SetDialIfNeededFor(ids);
      RunCheckNow(ids, CheckMode::Normal, true);
      return true;
    }
    case ID_PROPERTIES: {
      CMailIcon* icon = TargetIcon(lParam);
      if (!icon) return true;
      dialogOpen = true;
      m_host.StopMainTimer();
      m_host.ShowHiddenIcons(lParam == COMMAND_FROM_OUTSIDE ? -1 : icon->id);
      if (m_host.AskPropertiesPassword(*icon)) m_host.RunPropertiesSheet();
      dialogOpen = false;
      m_host.StartMainTimer();
      return true;
    }
    case ID_NOTIFY_AGAIN: {
      CScopedFlag pass(notifying);
      m_host.NotifyAgain();
      return true;
    }
    case ID_ABOUT:
      dialogOpen = true;
      m_host.StopMainTimer();
      m_host.ShowAbout();
      dialogOpen = false;
      m_host.StartMainTimer();
      return true;
    case ID_SUSPEND:
      if (suspended) {
        suspended = false;
        Unsuspend();
      } else {
        suspended = true;
        Suspend();
      }
      return true;
    case ID_VIEW_LOG: m_host.ShowLogWindow(); return true;
    case ID_CLEAR_LOG: m_log.Clear(); return true;
    case ID_HELP_TOPICS:
      if (!m_host.ShowHelpContents())
        m_host.ShowMessage("Unable to activate help", HostMessageIcon::Error, false);
      return true;
    case ID_EXIT: m_host.DestroyMainWindow(); return true;
    default: break;
  }
  if (InRange(id, ID_CHECK_ACCOUNT_FIRST, ID_CHECK_ACCOUNT_LAST)) {
    CheckAccountItem(id - ID_CHECK_ACCOUNT_FIRST);
  } else {
    ComposeAccountItem(id - ID_COMPOSE_ACCOUNT_FIRST);
  }
  return true;
}

bool CMainWindowCore::CheckAccountItem(unsigned index) {
  CMailIcon* icon = m_icons.FindById(lastClickedIcon);
  if (!icon || index >= icon->accountIds.size()) return false;
  const std::string& id = icon->accountIds[index];
  m_accounts.SetDialIfNeededAll(true);
  if (!m_accounts.FindById(id)) return false;
  RunCheckNow({id}, CheckMode::Normal, true);
  return true;
}

void CMainWindowCore::ComposeAccountItem(unsigned index) {
  CMailIcon* icon = m_icons.FindById(lastClickedIcon);
  if (!icon || index >= icon->accountIds.size()) return;
  std::string id = icon->accountIds[index];
  if (!m_host.AskRunMailPassword(*icon)) return;
  m_host.StopMainTimer();
  m_host.OpenCompose(id);
  m_host.StartMainTimer();
}

void CMainWindowCore::Acknowledge() {
  m_icons.AcknowledgeAll(1);
  m_host.StopRepeatTimer();
  m_host.MarkNewMessagesNotified();
}

void CMainWindowCore::OnTrayCallback(std::int32_t iconId, unsigned mouseMessage) {
  lastClickedIcon = iconId;
  CMailIcon* icon = m_icons.FindById(iconId);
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
    case kRightButtonDown:
      Acknowledge();
      m_host.UpdateIcon(iconId);
      m_host.ShowTrayMenu(BuildTrayMenu());
      break;
    default: break;
  }
}

void CMainWindowCore::OnClickHoldTimer() {
  m_host.StopClickHoldTimer();
  if (CMailIcon* icon = m_icons.FindById(lastClickedIcon))
    m_host.PostCommand(icon->ActionCommand(false, false, false));
}

void CMainWindowCore::OnRepeatTimer() {
  CScopedFlag pass(notifying);
  m_host.RepeatTick();
}

CTrayMenuState CMainWindowCore::BuildTrayMenu() const {
  CTrayMenuState menu;
  CMailIcon* icon = m_icons.FindById(lastClickedIcon);
  bool busy = suspended || checkRunning || notifying;
  bool envelopeOpen = m_host.IsEnvelopeWindowOpen();
  bool lockExit = m_settings.disableExitAndSuspend != 0;

  auto item = [&](unsigned id, bool greyed, bool checked = false) {
    menu.items.push_back({id, greyed, checked});
  };
  item(ID_CHECK_NOW, busy);
  item(ID_ENVELOPE, envelopeOpen || busy);
  item(ID_NOTIFY_AGAIN, envelopeOpen || m_host.TotalNewCount() <= 0 || busy);
  item(ID_RUN_MAIL, false);
  item(ID_COMPOSE, busy);
  item(ID_PROPERTIES, dialogOpen);
  item(ID_VIEW_LOG, false);
  item(ID_SUSPEND, lockExit, busy);
  item(ID_HELP_TOPICS, false);
  item(ID_ABOUT, busy);
  item(ID_EXIT, lockExit);

  if (icon && icon->accountIds.size() >= 2) {
    menu.checkNowSubmenu.push_back({ID_CHECK_NOW, "&All Accounts", false});
    menu.checkNowSubmenu.push_back({0, "", false});
    menu.composeSubmenu.push_back({ID_COMPOSE, "&Default", false});
    menu.composeSubmenu.push_back({0, "", false});
    for (unsigned i = 0; i < icon->accountIds.size(); ++i) {
      CMailAccount* account = m_accounts.FindById(icon->accountIds[i]);
      if (!account) continue;
      menu.checkNowSubmenu.push_back({ID_CHECK_ACCOUNT_FIRST + i, account->name, busy});
      menu.composeSubmenu.push_back({ID_COMPOSE_ACCOUNT_FIRST + i, account->name, busy});
    }
  }
  menu.defaultCommand = icon ? icon->ActionCommand(true, false, false) : ID_RUN_MAIL;
  return menu;
}

long CMainWindowCore::OnCopyData(unsigned dataWord) {
  bool open = m_host.IsEnvelopeWindowOpen();
  if (dataWord == COPYDATA_ENVELOPE_OPEN_QUERY) return open ? 1 : 0;
  if (!open) return 0;
  return m_host.EnvelopeRequest(dataWord);
}

void CMainWindowCore::OnMainTimer(const std::tm& now) {
  // The check on start-up runs with the timer going; a tick inside it (from a nested
  // message loop) must not start a second check.
  if (now.tm_sec == 0 && !checkRunning && !notifying) {
    if (!suspended) {
      std::vector<std::string> ids;
      if (m_host.IsCheckDue(now, ids)) {
        if (ids.empty()) {
          m_accounts.SetDialIfNeededAll(true);
          ids = m_accounts.AllIds();
        }
        RunCheckNow(ids, CheckMode::Normal, true);
      }
    }
    if (!suspended) {
      checkRunning = true;
      m_host.StopMainTimer();
      std::vector<std::string> mapi = m_accounts.StayLoggedOnMapiIds();
      if (!mapi.empty()) {
        m_accounts.SetDialIfNeededAll(true);
        m_host.RunCheck(mapi, CheckMode::Local, firstCheckPending);
        firstCheckPending = false;
      }
      m_host.StartMainTimer();
      checkRunning = false;
    }
    if (!suspended) {
      if (!suspendedBySchedule && m_host.IsSuspendedAt(now)) {
        suspendedBySchedule = true;
        suspended = true;
        Suspend();
      }
    } else if (suspendedBySchedule && m_host.IsSuspensionOver(now)) {
      suspendedBySchedule = false;
      suspended = false;
      Unsuspend();
    }
  }
  m_host.UpdateAllIcons();
  m_icons.ToggleAllFlashPhases();
}

void CMainWindowCore::Suspend() {
  m_host.CloseEnvelopeWindow();
  m_accounts.DeactivateAll();
  m_log.AddInformation("Tidewatch suspended.");
}

void CMainWindowCore::Unsuspend() {
  m_accounts.ActivateAll();
  m_log.AddInformation("Tidewatch un-suspended.");
}

void CMainWindowCore::OnShutDown() {
  if (m_shutDown) return;
  m_shutDown = true;
  m_host.StopMainTimer();
  m_host.CloseEnvelopeWindow();
  m_host.QuitHelp();
  m_host.RemoveAllIcons();
  m_accounts.DeactivateAll();
  m_host.SaveAccounts();
  m_accounts.Clear();
  m_host.PostQuit();
}

}  // namespace tw
