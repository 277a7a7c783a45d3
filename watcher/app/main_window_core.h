// The rules of the hidden main window, the program's switchboard: its state flags, the
// start-up and shut-down sequences, the command table with its guards, the tray gestures,
// the tray menu's state, the viewer's copy-data requests and the timer ticks. The window
// procedure only translates messages into these calls; everything that needs the platform
// or a later subsystem goes through CMainWindowHost.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>
#include "check_engine.h"

namespace tw {

class CAccountList;
class CActivityLog;
class CIconList;
class CMailIcon;
struct CGlobalSettings;

// The tray menu as it is to be shown: the state of its fixed items and the account
// submenus of "&Check Now" and "Compose &Message...".
struct CTrayMenuItemState {
  unsigned id;
  bool greyed = false;
  bool checked = false;
};
struct CTraySubmenuItem {
  unsigned id = 0;  // 0 for a separator
  std::string label;
  bool greyed = false;
};
struct CTrayMenuState {
  std::vector<CTrayMenuItemState> items;
  std::vector<CTraySubmenuItem> checkNowSubmenu;  // empty: the item stays plain
  std::vector<CTraySubmenuItem> composeSubmenu;
  unsigned defaultCommand = 0;
  const CTrayMenuItemState* Find(unsigned id) const;
};

enum class HostMessageIcon { Information, Error };

class CMainWindowHost {
 public:
  virtual ~CMainWindowHost() = default;

  // The window and its timers.
  virtual void StartMainTimer() = 0;
  virtual void StopMainTimer() = 0;
  virtual void StartClickHoldTimer() = 0;
  virtual void StopClickHoldTimer() = 0;
  virtual void PostCommand(unsigned id) = 0;  // WM_COMMAND to itself with lParam 0
  virtual void PostCheckOnStartup() = 0;
  virtual void DestroyMainWindow() = 0;
  virtual void PostQuit() = 0;
  virtual void SetWaitCursor(bool wait) = 0;
  virtual bool ShiftHeld() = 0;
  virtual bool CtrlHeld() = 0;
  virtual void ShowTrayMenu(const CTrayMenuState& menu) = 0;
  // ownerIsMain: owned by the main window, otherwise by nobody (or the focus window for help).
  virtual void ShowMessage(const std::string& text, HostMessageIcon icon, bool ownerIsMain) = 0;
  virtual std::string ProductVersion() = 0;

  // Settings.
  virtual void LoadSettings() = 0;  // accounts, global values with schedule and notifications, icons
  virtual void SaveAccounts() = 0;

  // Tray icons.
  virtual void UpdateAllIcons() = 0;
  virtual void UpdateIcon(std::int32_t iconId) = 0;
  virtual void ShowHiddenIcons(std::int32_t iconId) = 0;  // -1 for all
  virtual void RemoveAllIcons() = 0;
  virtual void CreateDefaultIcon() = 0;
  virtual void FixDefaultAccounts() = 0;
  virtual bool AskRunMailPassword(CMailIcon& icon) = 0;
  virtual bool AskPropertiesPassword(CMailIcon& icon) = 0;

  // Windows and sheets.
  virtual void ShowLogWindow() = 0;
  virtual void ShowAbout() = 0;
  virtual bool ShowHelpContents() = 0;
  virtual void ShowHelpTopic(unsigned topic) = 0;
  virtual void QuitHelp() = 0;
  virtual void RunPropertiesSheet() = 0;
  virtual bool IsEnvelopeWindowOpen() = 0;
  virtual void OpenEnvelopeWindow() = 0;
  virtual void CloseEnvelopeWindow() = 0;
  // A viewer request while the envelope window is open: next, previous, or a command
  // shown and posted or sent to that window; returns the reply.
  virtual long EnvelopeRequest(unsigned command) = 0;
  virtual void OpenCompose(const std::string& accountId) = 0;

  // Mail.
  virtual void RunMailProgram(const std::string& accountId) = 0;
  virtual void RunCheck(const std::vector<std::string>& accountIds, CheckMode mode, bool firstCheck) = 0;
  // First start: set up an account; true when one was added and saved.
  virtual bool SetUpFirstAccount() = 0;

  // Notifications and the message list.
  virtual void NotifyAgain() = 0;
  virtual void RepeatTick() = 0;
  virtual void StopRepeatTimer() = 0;
  virtual void MarkNewMessagesNotified() = 0;
  virtual int TotalNewCount() = 0;

  // Schedule.
  virtual bool IsCheckDue(const std::tm& now, std::vector<std::string>& accountIds) = 0;
  virtual bool IsSuspendedAt(const std::tm& now) = 0;
  virtual bool IsSuspensionOver(const std::tm& now) = 0;
};

class CMainWindowCore {
 public:
  CMainWindowCore(CMainWindowHost& host, CAccountList& accounts, CIconList& icons, CActivityLog& log,
                  const CGlobalSettings& settings)
      : m_host(host), m_accounts(accounts), m_icons(icons), m_log(log), m_settings(settings) {}

  // WM_CREATE.
  void OnCreate();
  // The check on start-up (message 1028).
  void OnCheckOnStartup();
  // WM_COMMAND: false when the id is not the window's, for the default procedure.
  bool OnCommand(unsigned id, long lParam);
  // The tray callback: the icon's id and the mouse message.
  void OnTrayCallback(std::int32_t iconId, unsigned mouseMessage);
  void OnMainTimer(const std::tm& now);
  void OnClickHoldTimer();
  void OnRepeatTimer();
  // WM_COPYDATA from the viewer: the reply.
  long OnCopyData(unsigned dataWord);
  // WM_DESTROY, and WM_ENDSESSION when Windows really ends; runs once.
  void OnShutDown();

  CTrayMenuState BuildTrayMenu() const;
  // Whether a command would be refused now (silently).
  bool IsRefused(unsigned id) const;

  bool suspended = false;
  bool suspendedBySchedule = false;
  bool checkRunning = false;
  // A notification pass started here (Notify Again, a repeat tick) runs: its message boxes let
  // timer ticks and commands in, and a check must not change the message list under it.
  bool notifying = false;
  bool dialogOpen = false;
  std::int32_t lastClickedIcon = 1;
  bool firstCheckPending = true;

 private:
  CMailIcon* TargetIcon(long lParam) const;
  void Acknowledge();
  void Suspend();
  void Unsuspend();
  void RunCheckNow(const std::vector<std::string>& ids, CheckMode mode, bool stopTimer);
  bool CheckAccountItem(unsigned index);
  void ComposeAccountItem(unsigned index);

  CMainWindowHost& m_host;
  CAccountList& m_accounts;
  CIconList& m_icons;
  CActivityLog& m_log;
  const CGlobalSettings& m_settings;
  bool m_shutDown = false;
};

}  // namespace tw
