// An IMAP4 mailbox (the INBOX): login, the walk of header blocks into summaries, text
// retrieval that leaves the read flag as it was, deletion and the server's read flag.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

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
  void SetKnownIdentities(const CIdentitySet* known) override { m_known = known; }

 private:
  // What one fetch of the whole mailbox tells of a message.
  struct CListedMessage {
    std::string uid;
    std::int64_t size = 0;
    bool seen = false;
  };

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
  // UID, size and read flag of every message in one fetch; false when the server refuses it,
  // and the walk then asks message by message.
  bool ReadListing();
  // The reply to a listing already sent, for the current tag.
  bool ReadListingReply();
  // The header fields of the listed messages the check does not know yet, in one command
  // (more only when their UIDs are too scattered for one command line).
  void FetchUnknownHeaders();
  // The walk's message-by-message form: three fetches.
  bool FetchSummary(CMessageSummary& summary);

  char m_tagPrefix = 'A';
  int m_nextTagNumber = 1;
  int m_currentTagNumber = 0;
  std::string m_tag;
  long m_messageCount = 0;
  long m_cursor = 0;
  bool m_hasLiteral = false;
  std::uint64_t m_literalSize = 0;
  std::string m_literal;
  std::string m_status;    // the last tagged line without its tag
  bool m_deleted = false;  // this session marked messages deleted, which CLOSE removes

  const CIdentitySet* m_known = nullptr;
  bool m_listed = false;  // this walk reads from the listing below
  // The listing asked at login, for the session's first walk.
  bool m_prefetched = false;
  bool m_prefetchedListing = false;
  std::unordered_map<long, CListedMessage> m_listing;  // by sequence number
  std::unordered_map<std::string, bool> m_seenByUid;   // the listing's read flags
  std::unordered_map<long, std::string> m_headers;     // header fields by sequence number
};

}  // namespace tw
