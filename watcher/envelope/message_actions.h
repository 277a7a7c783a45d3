// The message actions that reach a mail server outside a check: fetching a message's whole text,
// deleting a message on the server and printing one. They run on the user-interface thread,
// through the message's account, which opens a mailbox for the action and closes it after.
#pragma once

#include <memory>
#include <string>

#include "prompts.h"

namespace tw {

class CActivityLog;
class CDialer;
class CMailAccount;
class CMessageSummary;

// One print: the page's text goes to a file of our own that the system's text editor prints.
class CPrintJob {
 public:
  virtual ~CPrintJob() = default;
  virtual void Write(const std::string& bytes) = 0;
  // Closes the file, has it printed and waits until the printing program has ended; the file is
  // removed after.
  virtual void Finish() = 0;
};

class CPrintSpooler {
 public:
  virtual ~CPrintSpooler() = default;
  // A new print file, emptied; nullptr when it cannot be made.
  virtual std::unique_ptr<CPrintJob> Begin() = 0;
};

// What a text holds when the server no longer has its message.
extern const char kMessageGoneText[];
// The box of a fetch or delete that could not reach the server.
extern const char kUnableToConnectText[];
// The box of a delete the server refused.
extern const char kUnableToDeleteText[];

struct CMessageActionServices {
  CPrompts& prompts;
  CActivityLog& log;
  CDialer& dialer;
  CPrintSpooler& printer;
};

class CMessageActions {
 public:
  explicit CMessageActions(CMessageActionServices services) : m_services(services) {}

  // Whether an action that needs the network may go on: a dial-up connection the account needs
  // and lacks is dialled once when the user agrees. Accounts that need none always may.
  bool EnsureConnected(PromptOwner owner, CMailAccount& account, const std::string& caption);
  // Fetches the message's whole text into it; a message the server no longer has gets a
  // placeholder text. True when the message now has a text; a failure is logged and shown.
  bool RetrieveText(CMailAccount& account, CMessageSummary& message, PromptOwner owner, bool markRead);
  // Deletes the message with this identity on the account's server. True when the server was
  // reached. silent: failures reach the activity log alone.
  bool DeleteOnServer(CMailAccount& account, PromptOwner owner, const std::string& identity, bool silent);
  // Prints sender, date, subject and body through the system's text editor, fetching the text
  // when the message has none (or the account marks previewed messages read).
  void PrintMessage(CMailAccount& account, CMessageSummary& message, PromptOwner owner);
  // The text a preview shows, fetched when the message has none or the account marks previewed
  // messages read (after the dial-up step with the caption "Tidewatch Preview Message"). False
  // when connecting or fetching failed; the failure has been shown.
  bool FetchForPreview(CMailAccount& account, CMessageSummary& message, PromptOwner owner);

 private:
  CMessageActionServices m_services;
};

}  // namespace tw
