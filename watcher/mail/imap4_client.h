// An IMAP4 mailbox (the INBOX): login, the walk of header blocks into summaries, text
// retrieval that leaves the read flag as it was, deletion and the server's read flag.
#pragma once

#include <cstdint>
#include <functional>

#include "mail_source.h"

namespace tw {

class CImap4Client : public CMailboxClient {
 public:
  explicit CImap4Client(CActivityLog& log) : CMailboxClient(log) {}
  ~CImap4Client() override;

  void Login(const std::string& host, int port, const std::string& user, const std::string& password,
             std::int32_t timeoutSeconds) override;
  // Login over a connection already open (tests, other transports).
  void Login(std::unique_ptr<CSocketConnection> connection, const std::string& user,
             const std::string& password);
  // CLOSE, which also removes the messages marked deleted; no LOGOUT.
  void Logout() override;
  long GetMessageCount() override { return m_messageCount; }

  bool GetNextSummary(bool& first, CMessageSummary& summary) override;
  // markRead: leave the message read on the server; otherwise an unread message stays unread.
  bool GetMessageText(CMessageSummary& summary, bool markRead) override;
  bool DeleteMessage(const std::string& identity) override;
  bool IsUnread(const std::string& identity) override;

 private:
  std::string NewTag();
  bool IsTagged(const std::string& line) const;
  // One reply line into Line(); when an untagged line announces a literal, its bytes follow
  // in m_literal (the first keep of them).
  void ReadResponse(std::size_t keep);
  // Reads up to the tagged line of the current command, handing every other line to onLine;
  // true when that status is positive.
  bool ReadUntilTagged(std::size_t keep, const std::function<void()>& onLine);
  // Sends one argument of LOGIN as a literal: the count, the server's go-ahead, then line
  // starts with the value.
  void SendLiteral(std::string& line, const std::string& value);
  // The sequence number of the message with this UID, or -1; seen tells its \Seen flag.
  long FindMessage(const std::string& identity, bool* seen);

  char m_tagPrefix = 'A';
  int m_nextTagNumber = 1;
  int m_currentTagNumber = 0;
  std::string m_tag;
  long m_messageCount = 0;
  long m_cursor = 0;
  bool m_hasLiteral = false;
  std::uint64_t m_literalSize = 0;
  std::string m_literal;
  std::string m_status;  // the last tagged line without its tag
};

}  // namespace tw
