// The hidden main window on Win32. Windows only.
#pragma once

#include "main_window_core.h"
#include "notification_engine.h"
#include "notify_host.h"
#include "tray_icon.h"
#include "watcher_process.h"

namespace tw {

// Declares the hidden Win32 main window and the two adapters through which the notification engine
// and the Envelope Information window call back into it. CMainWindow is the host of
// CMainWindowCore, which makes its window-system calls through the CMainWindowHost overrides. It
// is also the CCheckHost that the check engine calls while a check runs. Window messages reach it
// through Handle. The two adapters keep only a reference to the window and are its friends, and
// the window owns them along with the notification engine, the core and the check engine.
class CMainWindow;

// The notification engine's side of the main window.
class CMainWindowNotifyHost : public CNotifyHost {
 public:
  // Keeps only the reference, so the window must outlive this object. That holds for the window's
  // own m_notifyHost member, which is destroyed with it.
  explicit CMainWindowNotifyHost(CMainWindow& window) : m_window(window) {}
  void SetRepeatTimer(unsigned id, unsigned periodMs) override;
  void KillRepeatTimer(unsigned id) override;
  void Beep() override;
  void PlayMediaFile(const std::string& path, const std::string& parameters,
                     const std::string& directory) override;
  void ResetMessageWindowPosition() override;
  void ShowNotificationMessage(const std::string& sender, const std::string& subject,
                               const std::string& received, const std::string& text) override;
  bool IsEnvelopeWindowOpen() override;
  void ShowEnvelope() override;
  void RefreshEnvelope() override;
  void SetWaitCursor(bool wait) override;
  void ReplyOrForward(CMailAccount& account, const CMessageSummary& message,
                      const std::vector<CMailAddress>& recipients, const std::string& prefix,
                      const std::string& text, bool includeOriginal) override;
  void DeleteOnServer(CMailAccount& account, const std::string& identity) override;
  void PrintMessage(CMailAccount& account, CMessageSummary& message) override;

 private:
  CMainWindow& m_window;
};

// What the Envelope Information window asks of the rest of the program.
class CMainWindowEnvelopeActions : public CEnvelopeActions {
 public:
  // Also just a reference back to the window, which must outlive this object.
  explicit CMainWindowEnvelopeActions(CMainWindow& window) : m_window(window) {}
  void Acknowledge(int clear) override;
  void UpdateIcons() override;
  void RunMailProgram(CMailAccount& account) override;
  void PreviewMessage(CMessageSummary& message) override;
  void DeleteOnServer(CMailAccount& account, const std::string& identity) override;
  void ReplyOrForward(CMailAccount& account, CMessageSummary& message,
                      const std::vector<CMailAddress>& recipients, const std::string& prefix) override;
  void PrintMessage(CMailAccount& account, CMessageSummary& message) override;
  void ComposeNew(const std::string& accountId) override;

 private:
  CMainWindow& m_window;
};

// Also the host of the checks it runs.
class CMainWindow : public CMainWindowHost, public CCheckHost {
 public:
  // m_process is a reference member, so the process passed here must outlive the window.
  explicit CMainWindow(CWatcherProcess& process);
  // Window procedure entry: takes each message sent or posted to the hidden window with the usual
  // Win32 parameters and returns the result Windows expects for it.
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Gives callers the platform-neutral core, whose commands and timers call back into this window
  // through the host overrides below.
  CMainWindowCore& Core() { return m_core; }
  CActivityLogWindow& LogWindow();
  // The tray menu with the state applied; *owner receives the loaded menu to destroy.
  HMENU BuildTrayMenu(const CTrayMenuState& state, HMENU* owner) const;

  void StartMainTimer() override;
  void StopMainTimer() override;
  void StartClickHoldTimer() override;
  void StopClickHoldTimer() override;
  // Queues the command instead of running it now; the core relies on this to exit only after the
  // command that ran a check has returned.
  void PostCommand(unsigned id) override;
  void PostCheckOnStartup() override;
  void DestroyMainWindow() override;
  void PostQuit() override;
  void SetWaitCursor(bool wait) override;
  bool ShiftHeld() override;
  bool CtrlHeld() override;
  void ShowTrayMenu(const CTrayMenuState& menu) override;
  void ShowMessage(const std::string& text, HostMessageIcon icon, bool ownerIsMain) override;
  std::string ProductVersion() override;
  void LoadIconImages() override;
  void UpdateAllIcons() override;
  void UpdateIcon(std::int32_t iconId) override;
  void ShowHiddenIcons(std::int32_t iconId) override;
  void RemoveAllIcons() override;
  void CreateDefaultIcon() override;
  bool AskRunMailPassword(CMailIcon& icon) override;
  bool AskPropertiesPassword(CMailIcon& icon) override;
  void ShowLogWindow() override;
  void ShowAbout() override;
  bool ShowHelpContents() override;
  void ShowHelpTopic(unsigned topic) override;
  void QuitHelp() override;
  void RunPropertiesSheet() override;
  bool IsEnvelopeWindowOpen() override;
  void OpenEnvelopeWindow() override;
  void CloseEnvelopeWindow() override;
  long EnvelopeRequest(unsigned command) override;
  // The process's Envelope Information window, made on first use.
  CEnvelopeWindow& Envelope();
  void OpenCompose(const std::string& accountId) override;
  void RunMailProgram(const std::string& accountId) override;
  // Returns only when the check is over. The core relies on this: it clears checkRunning and
  // replays deferred commands right after the call.
  void RunCheck(const std::vector<std::string>& accountIds, CheckMode mode, bool firstCheck) override;
  bool SetUpFirstAccount() override;

  // The task bar started again ("TaskbarCreated"): every icon is added to its new notification
  // area.
  void AddAllIconsAgain();

  // For the check engine: the checking image on every icon holding the account while it is
  // checked, and those icons brought up to date afterwards.
  void ShowCheckingForAccount(const std::string& accountId);
  void UpdateIconsForAccount(const std::string& accountId);

  void InitializeCom() override;
  void UninitializeCom() override;
  void RememberSelection() override;
  void RefreshEnvelope() override;
  // Both CCheckHost overrides forward to the public ForAccount methods, so a call from the check
  // engine and a direct call share one path.
  void ShowChecking(const std::string& accountId) override { ShowCheckingForAccount(accountId); }
  void UpdateIcons(const std::string& accountId) override { UpdateIconsForAccount(accountId); }
  void NotifyNewMessages(CAccountList& accounts, CMessageList& messages) override;
  bool NeedsMessageText() override;
  bool ShowEnvelopeOnNewMail() override;
  bool PlayStayConnectedSound() override;
  void ResetRepeatCounters() override;
  void StartRepeatTimer(const std::string& earliestStamp) override;
  CNotificationEngine& Notifications() { return m_notify; }
  CCheckEngine& Engine() { return m_engine; }

 private:
  // Friendship lets the adapters use the window's private members, such as TrayState and the
  // engines.
  friend class CMainWindowNotifyHost;
  friend class CMainWindowEnvelopeActions;
  CTrayState TrayState() const;

  CWatcherProcess& m_process;
  // Members are built in declaration order, so both adapters exist before m_notify, m_core and
  // m_engine are constructed. Passing *this here only binds a reference to the unfinished window.
  CMainWindowNotifyHost m_notifyHost{*this};
  CMainWindowEnvelopeActions m_envelopeActions{*this};
  CNotificationEngine m_notify;
  CMainWindowCore m_core;
  CCheckEngine m_engine;
  UINT m_taskbarCreated = 0;
  HWND m_hwnd = nullptr;
};

}  // namespace tw
