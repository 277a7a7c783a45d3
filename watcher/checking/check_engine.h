// A check: brings the message list up to date for a list of accounts, deciding for each
// message on the servers whether it is new, old or gone, and hands the result to the
// notifications and the icons. It runs on the user-interface thread inside the command that
// started it; its network waits handle the window's messages, and RequestNetworkCancel (the
// tray's "Stop Checking") ends it at the next wait with "Check cancelled.".
#pragma once

#include <ctime>
#include <string>

#include "dialer.h"
#include "prompts.h"

namespace tw {

class CAccountList;
class CActivityLog;
class CClock;
class CIconList;
class CMailAccount;
class CMailSource;
class CMessageList;

enum class CheckMode { Normal, Local };

// What a check asks of the rest of the program: the icons, the Envelope Information window and
// the notifications.
class CCheckHost {
 public:
  virtual ~CCheckHost() = default;
  virtual void InitializeCom() {}
  virtual void UninitializeCom() {}
  virtual void RememberSelection() {}
  // Re-sorts and reloads the Envelope Information window when it is open, keeping the selection;
  // called after every check.
  virtual void RefreshEnvelope() {}
  virtual void OpenEnvelopeWindow() {}
  virtual void ShowChecking(const std::string& accountId) = 0;  // on every icon holding it
  virtual void UpdateIcons(const std::string& accountId) = 0;   // every icon holding it
  virtual void UpdateAllIcons() = 0;
  // Whether the notification rules read message texts, so the walk fetches them.
  virtual bool NeedsMessageText() { return false; }
  virtual bool ShowEnvelopeOnNewMail() { return false; }
  // The stay-connected notification's sound, when it has one switched on.
  virtual bool PlayStayConnectedSound() { return false; }
  virtual void ResetRepeatCounters() {}
  // The notification pass over the messages after a check.
  virtual void NotifyNewMessages(CAccountList& accounts, CMessageList& messages) = 0;
  virtual void StartRepeatTimer(const std::string& earliestStamp) { (void)earliestStamp; }
};

struct CCheckServices {
  CAccountList& allAccounts;  // the program's list: whose messages count as unread
  CActivityLog& log;
  CClock& clock;
  CDialer& dialer;
  CCheckHost& host;
  CIconList& icons;
};

// The notification pass until rules exist: every new message counts as notified, messages that
// have left their server are dropped, and the icons start showing new mail when some message
// was new.
void NotifyWithoutRules(CMessageList& messages, CIconList& icons);

// A check host without windows or rules: the notification pass is NotifyWithoutRules. For
// checks that run on their own (tests, benchmarks).
class CRulelessCheckHost : public CCheckHost {
 public:
  explicit CRulelessCheckHost(CIconList& icons) : m_icons(icons) {}
  void ShowChecking(const std::string&) override {}
  void UpdateIcons(const std::string&) override {}
  void UpdateAllIcons() override {}
  void NotifyNewMessages(CAccountList&, CMessageList& messages) override {
    NotifyWithoutRules(messages, m_icons);
  }

 private:
  CIconList& m_icons;
};

class CCheckEngine {
 public:
  explicit CCheckEngine(CCheckServices services) : m_services(services) {}

  // Returns true when no account's check failed. accounts is reordered by dial-up entry; an
  // account it names twice is checked once. firstCheck is cleared.
  bool CheckAccounts(CAccountList& accounts, CMessageList& messages, bool& firstCheck, PromptOwner owner,
                     CheckMode mode);

  // Whether mailboxes are told which messages the list already holds, so that their walks can
  // pass over those messages' header blocks. On by default; the results are the same either way.
  void SetIncremental(bool incremental) { m_incremental = incremental; }

  // When the last check ended (the Envelope Information window shows it); 0 before any.
  std::time_t LastCheckTime() const { return m_lastCheck; }

 private:
  struct CRun;
  enum class Decision { Check, Skip, Fail };
  Decision DecideConnection(CRun& run, CMailAccount& account);
  void CheckAccount(CRun& run, CMailAccount& account, CMessageList& messages);
  void FailAccount(CRun& run, CMailAccount& account, CMessageList& messages, const std::string& reason);
  void Walk(CRun& run, CMailAccount& account, CMessageList& messages, CMailSource& source, int& newCount);
  void StayConnectedStep(CRun& run, CMailAccount& account, int newCount);
  void NoteCancelled(CRun& run);

  CCheckServices m_services;
  std::time_t m_lastCheck = 0;
  bool m_incremental = true;
};

}  // namespace tw
