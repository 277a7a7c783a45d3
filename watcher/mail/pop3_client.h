// A POP3 mailbox: login, the walk of header blocks into summaries, text retrieval and
// deletion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mail_source.h"

namespace tw {

class CPop3Client : public CMailboxClient {
 public:
  // A listing (UIDL or LIST) of more lines than this ends the session: the listings are held
  // in memory, and the shipped program has 2 GB in all.
  static constexpr std::size_t kMaxListing = 500000;
  // All header blocks fetched ahead in one walk stay below this; beyond it a message's block
  // is asked when the walk reaches it.
  static constexpr std::size_t kHeaderBudget = std::size_t{64} << 20;
  // Logical lines of one header block that are read for fields; the rest are read away.
  static constexpr std::size_t kMaxHeaderLines = 10000;

  explicit CPop3Client(CActivityLog& log) : CMailboxClient(log) {}
  ~CPop3Client() override;

  // serverPipelines after Login is set only when the next session may skip "CAPA": the server
  // takes pipelined commands and announces neither UTF8 nor LOGIN-DELAY, which each session
  // needs to know.
  void Login(const std::string& host, int port, const std::string& user, const std::string& password,
             std::int32_t timeoutSeconds) override;
  // Login over a connection already open (tests, other transports).
  void Login(std::unique_ptr<CSocketConnection> connection, const std::string& user,
             const std::string& password);
  void Logout() override;
  long GetMessageCount() override;

  bool GetNextSummary(bool& first, CMessageSummary& summary) override;
  bool GetMessageText(CMessageSummary& summary, bool flag) override;
  bool DeleteMessage(const std::string& identity) override;

 private:
  // One message of a listed walk; identity points at its key in m_numbers.
  struct CListed {
    long number;
    std::int64_t size;
    const std::string* identity;
  };

  // The reply to command: true for "+OK", false for "-ERR"; anything else ends the session.
  bool ReadStatus(const std::string& command);
  // CAPA: false when the server refused it.
  bool ReadCapabilities();
  // The lines of a UIDL or LIST listing; every line counts, parsed or not, and one past
  // kMaxListing ends the session.
  void ReadListing(const std::function<void(const std::string&)>& onLine);
  // The STAT reply's message count; a refusal throws.
  long ReadCount();
  // The replies to STAT, UIDL and LIST into the session's listing; sent: the three went
  // before in one flight, else each is sent once the last is answered. A refused UIDL gives
  // every message its number as identity.
  void ReadListings(bool sent);
  // The message number of an identity: from the session's listing when it has one, else
  // through the UIDL listing; 0 when none (or deleted).
  long FindMessage(const std::string& identity);
  void ClearListing();
  bool NextListed(CMessageSummary& summary);
  bool NextAsked(CMessageSummary& summary);
  void ReadHeaderBlock(long number, CMessageSummary& summary);
  // The header blocks of the unknown messages of a listed walk, asked in flights of
  // pipelined "TOP" commands within kHeaderBudget; a refused one, or one beyond the budget,
  // is asked again on its own when the walk reaches it.
  void PrefetchHeaderBlocks();

  bool m_pipelining = false;
  bool m_utf8 = false;
  bool m_stls = false;
  // Identity -> message number for this session (numbers hold for the whole session): the
  // first message listed with an identity is the one it names; 0 once deleted. Complete
  // when read from a listing, else what a walk asked message by message has met.
  std::unordered_map<std::string, long> m_numbers;
  bool m_numbersComplete = false;
  // The walk: messages named by both listings, in listing order (a listed walk), or asked one
  // by one up to STAT's count.
  std::vector<CListed> m_listing;
  std::size_t m_next = 0;
  long m_count = 0;
  std::unordered_map<std::size_t, std::vector<std::string>> m_headerBlocks;  // by listing index
};

}  // namespace tw
