// The Envelope Information window: the modeless list of the messages waiting on the servers,
// with its toolbar, menus and keys. Windows only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "envelope_view.h"
#include "mail_icon.h"

namespace tw {

class CAccountList;
class CActivityLog;
class CMessageList;
class CNotificationList;
class CPrompts;
class CSettingsStore;
struct CGlobalSettings;

// What the window uses of the program.
struct CEnvelopeServices {
  HINSTANCE module;
  CMessageList& messages;
  CAccountList& accounts;
  CIconList& icons;
  CNotificationList& notifications;
  CSettingsStore& store;
  std::string root;  // the instance's key path
  CGlobalSettings& settings;
  CActivityLog& log;
  CPrompts& prompts;
  std::function<void()> beep;  // the simple beep of a refused command
  // One icon's password dialog, owned by the given window; true when the password was given.
  std::function<bool(const CMailIcon&, HWND)> askIconPassword;
};

// What other parts of the program do for the window.
class CEnvelopeActions {
 public:
  virtual ~CEnvelopeActions() = default;
  // The notification engine's acknowledgement (1: the user has seen the new mail).
  virtual void Acknowledge(int clear) = 0;
  virtual void UpdateIcons() = 0;
  virtual void RunMailProgram(CMailAccount& account) = 0;
  virtual void PreviewMessage(CMessageSummary& message) = 0;
  // Shows its own messages on failure. The message is named by identity alone: the deletion
  // waits on the network, where a check may destroy the record.
  virtual void DeleteOnServer(CMailAccount& account, const std::string& identity) = 0;
  virtual void ReplyOrForward(CMailAccount& account, CMessageSummary& message,
                              const std::vector<CMailAddress>& recipients, const std::string& prefix) = 0;
  virtual void PrintMessage(CMailAccount& account, CMessageSummary& message) = 0;
  virtual void ComposeNew(const std::string& accountId) = 0;
};

// What moving the selection by one row came to.
enum class EnvelopeStep { NoSelection, NoNeighbour, Refused, Moved };

// Every icon's counts from the message list; the number of new messages.
int RecountWithIcons(const CMessageList& messages, const CAccountList& accounts, CIconList& icons);

// The one window of the process and everything it keeps between openings.
class CEnvelopeWindow {
 public:
  CEnvelopeWindow(CEnvelopeServices services, CEnvelopeActions& actions);
  ~CEnvelopeWindow();
  CEnvelopeWindow(const CEnvelopeWindow&) = delete;
  CEnvelopeWindow& operator=(const CEnvelopeWindow&) = delete;

  // show true: sorts the messages, makes the window owned by owner when there is none (false,
  // with the error line, when it cannot be made), otherwise reloads it, and brings it up with
  // the focus. show false: closes the window as its Close command does.
  bool ShowEnvelope(HWND owner, bool show);
  // When open: sorts the messages and reloads, keeping the remembered message selected.
  void RefreshEnvelope();
  // When a check begins: the first selected message, kept for the next reload (later reloads
  // keep the selection they find).
  void RememberSelection();
  // When a check ends: the commands that act on messages wait half a second.
  void CheckEnded(std::uint64_t tickMs) { m_guard.CheckEnded(tickMs); }
  // The first selected message; empty when the window is closed or nothing is selected.
  CMessageKey FirstSelectedKey() const;
  // Moves the selection one row down (1) or up (-1) after the new row's password step, and
  // marks that message previewed; key names it when the step is Moved.
  EnvelopeStep StepSelection(int delta, CMessageKey& key);
  // The message as the list holds it now; nullptr when it has left the list or is about to.
  CMessageSummary* Lookup(const CMessageKey& key) const;
  // A command for the window to carry out once the caller's own work is done.
  void PostCommand(unsigned command);
  // The "&Run Mail/Compose" password step for the account, then its mail program.
  void RunMailOf(CMailAccount& account);
  // A request of the message viewer while the window is open: the reply.
  long Request(unsigned command);

  bool IsOpen() const { return m_open; }
  HWND Handle() const;
  // The list view, the toolbar.
  HWND List() const;
  HWND Toolbar() const;
  // Told the window's handle when it is made and nullptr when it is gone.
  std::function<void(HWND)> onHandleChanged;

 private:
  class CDialog;
  friend class CDialog;

  CEnvelopeServices m_services;
  CEnvelopeActions& m_actions;
  std::unique_ptr<CDialog> m_dialog;
  HWND m_owner = nullptr;  // the main window: commands are posted to it
  bool m_open = false;
  bool m_placed = false;  // shown before in this run: m_rect holds where
  RECT m_rect{-1, -1, -1, -1};
  bool m_marginsKnown = false;
  int m_topMargin = 0;
  int m_leftMargin = 0;
  HFONT m_font = nullptr;
  CEnvelopeLocks m_locks;
  CMessageKey m_remembered;
  CEnvelopeCommandGuard m_guard;
};

}  // namespace tw
