// A POP3 mailbox: login, the walk of header blocks into summaries, text retrieval and
// deletion.
#pragma once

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

 private:
  bool Positive() const;
  // The message number of an identity through the UIDL listing; 0 when not found.
  long FindMessage(const std::string& identity);
  void ParseHeaderLine(const std::string& line, CMessageSummary& summary);

  long m_count = 0;
  long m_current = 0;
};

}  // namespace tw
