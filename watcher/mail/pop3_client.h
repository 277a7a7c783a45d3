// A POP3 mailbox: login, the walk of header blocks into summaries, text retrieval and
// deletion.
#pragma once

#include <unordered_map>
#include <vector>

#include "mail_source.h"

namespace tw {

class CPop3Client : public CMailboxClient {
 public:
  explicit CPop3Client(CActivityLog& log) : CMailboxClient(log) {}
  ~CPop3Client() override;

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
  void SetKnownIdentities(const CIdentitySet* known) override { m_known = known; }

 private:
  bool Positive() const;
  // The message number of an identity through the UIDL listing; 0 when not found.
  long FindMessage(const std::string& identity);
  void ParseHeaderLine(const std::string& line, CMessageSummary& summary);
  // The STAT reply's message count; 0 when refused.
  long ReadCount();
  // The replies to one UIDL or LIST command for the whole walk (sent before); false when the
  // server refuses it, and the walk then asks message by message.
  bool ReadUidlListing();
  bool ReadListListing();
  // The replies to STAT, UIDL and LIST sent in one flight: the count, and whether both listings
  // were given.
  bool ReadCountAndListings(long& count);
  bool ReadHeaderBlock(long number, CMessageSummary& summary);
  // Whether the server takes pipelined commands ("CAPA"), asked once per session at login.
  bool Pipelining();
  // The header blocks of the unknown messages of a listed walk, asked in flights of
  // pipelined "TOP" commands; a refused one is asked again on its own during the walk.
  void PrefetchHeaderBlocks();

  long m_count = 0;
  long m_current = 0;
  const CIdentitySet* m_known = nullptr;
  bool m_listed = false;  // this walk reads from the listings below
  std::unordered_map<long, std::string> m_uids;
  std::unordered_map<long, std::int64_t> m_sizes;
  std::unordered_map<long, std::vector<std::string>> m_headerBlocks;
  bool m_capabilitiesKnown = false;
  bool m_pipelining = false;
  bool m_deleted = false;  // this session marked messages deleted, which QUIT removes
  // The count and listings asked at login, for the session's first walk.
  bool m_prefetched = false;
  long m_prefetchedCount = 0;
  bool m_prefetchedListings = false;
};

}  // namespace tw
