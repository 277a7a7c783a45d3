// The rules of the hidden main window, the program's switchboard: its state flags, the
// start-up and shut-down sequences, the command table with its guards, the tray gestures,
// the tray menu's state, the viewer's copy-data requests and the timer ticks. The window
// procedure only translates messages into these calls; everything that needs the platform
// or a later subsystem goes through CMainWindowHost; the portable objects it works on come in
// CMainWindowServices.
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
class CNotificationPasses;
class CSchedule;
class CStoredSettings;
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

  // Tray icons.
  virtual void LoadIconImages() = 0;  // every icon's, once the settings are read
  virtual void UpdateAllIcons() = 0;
  virtual void UpdateIcon(std::int32_t iconId) = 0;
  virtual void ShowHiddenIcons(std::int32_t iconId) = 0;  // -1 for all
  virtual void RemoveAllIcons() = 0;
  virtual void CreateDefaultIcon() = 0;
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
};

// The main timer stopped for the life of a scope: a modal window or a check runs a nested
// message loop, and the minute's work must not start inside it.
class CMainTimerPause {
 public:
  explicit CMainTimerPause(CMainWindowHost& host) : m_host(host) { m_host.StopMainTimer(); }
  ~CMainTimerPause() { m_host.StartMainTimer(); }
  CMainTimerPause(const CMainTimerPause&) = delete;
  CMainTimerPause& operator=(const CMainTimerPause&) = delete;

 private:
  CMainWindowHost& m_host;
};

// The portable objects the switchboard works on: the program's own, or fakes in tests.
struct CMainWindowServices {
  CAccountList& accounts;
  CIconList& icons;
  CActivityLog& log;
  const CGlobalSettings& settings;
  CStoredSettings& stored;
  CSchedule& schedule;
  CNotificationPasses& notifications;
};

class CMainWindowCore {
 public:
  CMainWindowCore(CMainWindowHost& host, CMainWindowServices services) : m_host(host), m_services(services) {}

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
  // WM_DESTROY; runs once.
  void OnShutDown();
  // WM_ENDSESSION when Windows really ends: shuts down now, or, during a check, stops it and
  // shuts down once it has unwound.
  void OnEndSession();
  // WM_CLOSE: as Exit.
  void OnClose();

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
  // One row of the command table: an id or a range of ids, when the command is refused, whether
  // the main timer is paused around it, whether it waits for a running check, and what it does.
  struct CCommand;
  static const CCommand* FindCommand(unsigned id);

  CMailIcon* TargetIcon(long lParam) const;
  void RunMail(long lParam);
  void Compose(long lParam);
  void CheckNow(long lParam);
  void Properties(long lParam);
  void ToggleSuspend();
  void HelpTopics();
  void Acknowledge();
  void Suspend();
  void Unsuspend();
  bool IsCheckDue(const std::tm& now, std::vector<std::string>& accountIds) const;
  void RunCheckNow(const std::vector<std::string>& ids);
  void CheckAccountItem(unsigned index);
  void ComposeAccountItem(unsigned index);
  void Exit();
  // After every check: what waited for it runs now.
  void CheckEnded();

  // Commands that would change the accounts or walk the message list under a check; they run
  // once it ends (messages are handled while a check waits on the network), each once.
  struct CDeferred {
    unsigned id;
    long lParam;
  };
  std::vector<CDeferred> m_deferred;
  bool m_exitPending = false;
  CMainWindowHost& m_host;
  CMainWindowServices m_services;
  bool m_shutDown = false;
};

}  // namespace tw
