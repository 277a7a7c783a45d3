// An IMAP4 mailbox (the INBOX): login, the walk of header blocks into summaries, text
// retrieval that leaves the read flag alone, deletion and the server's read flag.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "mail_source.h"

namespace tw {

class CImap4Client : public CMailboxClient {
 public:
  // A listing holds at most this many messages; a server that lists more ends the check with
  // an error rather than filling the memory of a 32-bit program.
  static constexpr std::size_t kMaxListed = 500000;

  explicit CImap4Client(CActivityLog& log) : CMailboxClient(log) {}
  ~CImap4Client() override;

  void Login(const std::string& host, int port, const std::string& user, const std::string& password,
             std::int32_t timeoutSeconds) override;
  // Login over a connection already open (tests, other transports).
  void Login(std::unique_ptr<CSocketConnection> connection, const std::string& user,
             const std::string& password);
  // CLOSE, which also removes the messages marked deleted; no LOGOUT.
  void Logout() override;
  // The mailbox's size as the server last reported it (EXISTS and EXPUNGE in any reply).
  long GetMessageCount() override { return m_messageCount; }

  bool GetNextSummary(bool& first, CMessageSummary& summary) override;
  // markRead: the message is marked read on the server once its text has arrived; otherwise
  // its flags stay as they were.
  bool GetMessageText(CMessageSummary& summary, bool markRead) override;
  bool DeleteMessage(const std::string& identity) override;
  bool IsUnread(const std::string& identity) override;

 private:
  // What one listing of the whole mailbox tells of a message.
  struct CListedMessage {
    std::int64_t size = 0;
    bool seen = false;
  };
  // Which literal of a response to keep: the one after item in a FETCH response for number
  // (any number when 0), at most keep bytes of it, into into (m_literal when nullptr).
  struct CWanted {
    const char* item = nullptr;
    long number = 0;
    std::size_t keep = 0;
    std::string* into = nullptr;
    // A longer literal for it is refused before it is read: the server is not sending what it
    // listed.
    std::uint64_t most = UINT64_MAX;
    // When set, a response that names another UID before the literal does not give it; one that
    // names its UID only after the literal is judged by the caller once the response is whole.
    std::uint64_t uid = 0;
  };
  // A command sent in a flight whose reply is still to be read.
  struct CPending {
    std::string tag;
    std::string command;
  };

  std::string NewTag();
  bool IsTagged(const std::string& line) const;
  // Sends one command under a new tag; its text names it in errors.
  void Send(const std::string& command);
  // Several commands in one write; their replies are read in order after Expect.
  std::vector<CPending> SendFlight(const std::vector<std::string>& commands);
  void Expect(const CPending& pending);
  // One response into m_response: a line and, when it announces literals, the lines that
  // follow each of them. The wanted literal's bytes go where wanted says; others are read
  // and dropped. Lines that answer no command end the session.
  void ReadResponse(const CWanted& wanted);
  // Reads up to the tagged line of the current command, handing every untagged response to
  // onResponse; true when that status is positive.
  bool ReadUntilTagged(const CWanted& wanted, const std::function<void()>& onResponse);
  // The same, where a refusal is an error.
  void ReadOk(const CWanted& wanted, const std::function<void()>& onResponse);
  [[noreturn]] void ThrowRefused() const;
  // The mailbox size and the walk's position follow EXISTS and EXPUNGE wherever they come.
  void TrackMailbox();
  // The message numbered number is gone: its listing entry goes, the numbers above move down.
  void ForgetNumber(long number);
  // A fresh listing: nothing listed, no numbers known.
  void ClearListing();
  // Logs the text of an [ALERT] response code in a tagged or untagged status line.
  void LogAlert(const std::string& line);
  // Sends one argument of LOGIN as a literal: the count, the server's go-ahead, then line
  // starts with the value.
  void SendLiteral(std::string& line, const std::string& value);
  // Whether the message with this UID is there; seen tells its \Seen flag. The number the
  // server gave it is not kept: an EXPUNGE in any later answer would make it another message's.
  bool FindMessage(const std::string& identity, bool* seen);
  // The reply to a listing already sent, for the current tag; fresh: what was listed before
  // goes first.
  void ReadListingReply(bool fresh);
  // One response of a listing into m_listing.
  void ListingResponse();
  // The header fields of the listed messages the check does not know yet, in as few commands
  // as the command line's length allows.
  void FetchUnknownHeaders();
  // Asks the header fields of the messages in uidSet; false when nothing came for them.
  bool FetchHeaderFields(const std::string& uidSet, std::size_t& budget);
  // The walk's message-by-message form: three fetches.
  bool FetchSummary(CMessageSummary& summary);

  char m_tagPrefix = 'A';
  int m_nextTagNumber = 1;
  int m_currentTagNumber = 0;
  std::string m_tag;
  std::string m_command;  // the current command without its tag
  long m_messageCount = 0;
  std::string m_response;  // the last response without its literals
  bool m_hasLiteral = false;
  std::uint64_t m_literalSize = 0;
  std::string m_literal;
  std::string m_dropped;      // for literals read away
  std::string m_status;       // the last tagged line without its tag
  bool m_changed = false;     // EXISTS or EXPUNGE changed the count since this was cleared
  bool m_cursorGone = false;  // the message at the cursor was expunged while it was fetched

  // The listing of a listed walk, by UID: they ascend with sequence numbers, so this is the
  // mailbox's order, and EXPUNGE does not renumber it.
  std::map<std::uint64_t, CListedMessage> m_listing;
  // A listed message's number as it is now, with its UID. An EXPUNGE moves every later number
  // down by one in place: they all move together, so the set's order holds.
  struct CNumbered {
    mutable long number;
    mutable std::uint64_t uid;
    friend bool operator<(const CNumbered& a, const CNumbered& b) { return a.number < b.number; }
    friend bool operator<(const CNumbered& a, long n) { return a.number < n; }
    friend bool operator<(long n, const CNumbered& a) { return n < a.number; }
  };
  // An EXPUNGE names a number; the listing is by UID. Lines may come in any order.
  std::set<CNumbered, std::less<>> m_numbers;
  // The walk goes on after this UID, so whatever the listing loses meanwhile holds no position.
  std::uint64_t m_walkedUid = 0;
  std::unordered_map<std::uint64_t, std::string> m_headers;  // header fields by UID
};

}  // namespace tw
