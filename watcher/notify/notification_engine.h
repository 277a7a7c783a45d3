// The notification engine: after a check, on a repeat minute and on "&Notify Again" it goes
// over the message list, gives each new message the first matching rule's notifications and,
// the first time only, its action, then the default notification once for the run, and keeps
// the icons' counts and new-mail indication right.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "message_summary.h"
#include "notification.h"

namespace tw {

class CAccountList;
class CIconList;
class CMessageList;
class CNotifyHost;

// Every caller expands into this many bytes, terminator included.
constexpr std::size_t kExpandBufferSize = 2048;

// Quoting of the fields a template takes in. Parameters of a media file reach a command line
// that a batch file, a program or the program of a document parses, so a message field there
// must never be able to start another command (see QuoteCommandField).
enum class ParamQuoting { None, CommandLine };

// A message field made safe for a command line. The field's double quotes become single
// quotes, its percent and exclamation signs (variable expansion) become underscores and its
// control characters (line ends end a command) become spaces; then, unless the template has
// already opened a quote (insideQuotes), the field is put in double quotes. Backslashes before
// the closing quote are doubled so that a program's argument parser does not take the quote
// as part of the text.
std::string QuoteCommandField(std::string_view field, bool insideQuotes);

// The template with %N %A %B %D %T %S %% replaced (letters in either case) for the message,
// bounded to bufferSize - 1 bytes. accounts gives %N the account's display name.
std::string ExpandSpecialParams(std::size_t bufferSize, const std::optional<std::string>& templ,
                                const CMessageSummary& message, const CAccountList& accounts,
                                ParamQuoting quoting = ParamQuoting::None);

// The addresses of a forward: spaces dropped, "," and ";" end an address.
std::vector<CMailAddress> ForwardRecipients(const std::string& actionTo);

// Whether the rule's six conditions all hold for the message.
bool RuleMatches(const CNotification& rule, const CMessageSummary& message);

// What the main window asks of the notifications: the passes it starts and the new mail's
// state when the user acknowledges it or opens the tray menu.
class CNotificationPasses {
 public:
  virtual ~CNotificationPasses() = default;
  virtual void NotifyAgain() = 0;
  virtual void RepeatTick() = 0;
  virtual void StopRepeatTimer() = 0;
  virtual void MarkNewMessagesNotified() = 0;
  virtual int TotalNewCount() = 0;
};

class CNotificationEngine : public CNotificationPasses {
 public:
  // accounts is the program's whole list: a check may pass only a selection, and messages of
  // the other accounts still count and still run their mail programs.
  CNotificationEngine(CNotificationList& notifications, CAccountList& accounts, CIconList& icons,
                      CMessageList& messages, CNotifyHost& host)
      : m_notifications(notifications),
        m_accounts(accounts),
        m_icons(icons),
        m_messages(messages),
        m_host(host) {}

  // A pass refuses to start inside another: a message box or a media file's error box inside
  // it runs a nested message loop, which can deliver the repeat timer or "&Notify Again".
  void NotifyNewMessages(bool force, bool repeat);
  // "&Notify Again": the new messages notified once more, actions not run again.
  void NotifyAgain() override;
  // The repeat timer's minute: a pass with repeat when a period ended. A tick during a pass is
  // dropped whole, so no period ends without its notification.
  void RepeatTick() override;
  void StopRepeatTimer() override;
  void MarkNewMessagesNotified() override;
  // The new messages of every account, as the tray menu's "&Notify Again" item counts them.
  int TotalNewCount() override;
  bool Notifying() const { return m_notifying; }
  // One message against the custom rules; true when a rule matched, notified when it notified.
  bool MatchAndAct(CMessageSummary& message, bool& notified, bool repeat);
  // 0: new mail arrived, the icons start showing it; 1: the user has seen it.
  void Acknowledge(int clear);

  // The check's questions: the Envelope Information window on new mail, and the sound of the
  // "Stay Connected" prompt, played with its parameters as stored; true when it was played.
  bool ShowEnvelopeOnNewMail() const;
  bool PlayStayConnectedSound();

 private:
  void Notify(const CNotification& rule, const CMessageSummary& message);
  void Act(const CNotification& rule, CMessageSummary& message, bool& notified);

  CNotificationList& m_notifications;
  CAccountList& m_accounts;
  CIconList& m_icons;
  CMessageList& m_messages;
  CNotifyHost& m_host;
  bool m_notifying = false;
};

}  // namespace tw
