// The dial-up side of accounts: whether an account needs a dial-up connection, dialling and
// hanging up. The real dialer speaks to the dial-up server; tests script it.
#pragma once

#include <string>

#include "prompts.h"

namespace tw {

class CMailAccount;

class CDialer {
 public:
  virtual ~CDialer() = default;
  // Called at the start of every check.
  virtual void Reset() = 0;
  // needed: the account dials at all; connected: a usable connection is up; anyConnected: some
  // dial-up connection is up.
  virtual bool QueryDialup(CMailAccount& account, bool& needed, bool& connected, bool& anyConnected) = 0;
  // connected is in and out; dialled tells that this call made the connection.
  virtual bool Dial(CMailAccount& account, bool& connected, bool& dialled) = 0;
  virtual void HangUp(CMailAccount& account) = 0;
  // The "Stay Connected" question after a check that dialled; true to stay connected.
  virtual bool AskStayConnected(PromptOwner owner, int newCount, int option, int seconds,
                                const std::string& entry) = 0;
};

// A dialer without the dial-up server: accounts that use dial-up are reported as needing a
// connection that is not up, and dialling makes none.
class CNoDialer : public CDialer {
 public:
  void Reset() override {}
  bool QueryDialup(CMailAccount& account, bool& needed, bool& connected, bool& anyConnected) override;
  bool Dial(CMailAccount& account, bool& connected, bool& dialled) override;
  void HangUp(CMailAccount&) override {}
  bool AskStayConnected(PromptOwner, int, int, int, const std::string&) override { return false; }
};

}  // namespace tw
