// How the check engine and the message actions reach a mailbox: walk it, read a message,
// delete one, ask whether one is unread. The POP3, IMAP4 and MAPI clients implement it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "mail_exceptions.h"
#include "message_summary.h"
#include "protocol_client.h"
#include "tls_layer.h"

namespace tw {

// Identities by view: the strings they look at belong to the caller and outlive their use.
using CIdentitySet = std::unordered_set<std::string_view>;

class CMailSource {
 public:
  virtual ~CMailSource() = default;
  // Fills summary with the next message; first is set for the first call of a walk and
  // cleared by it. False when there are no more messages.
  virtual bool GetNextSummary(bool& first, CMessageSummary& summary) = 0;
  // Fetches the whole text of the summary's message into it.
  virtual bool GetMessageText(CMessageSummary& summary, bool flag) = 0;
  virtual bool DeleteMessage(const std::string& identity) = 0;
  // The identities a check already holds for this mailbox, for the next walk only (nullptr for
  // none). The check reads nothing but the identity of a message it knows, and nothing at all
  // of one IsUnread answers false for: told the set, a source may leave the header fields of
  // both empty, and may answer IsUnread during the walk from what it listed at its start. The
  // set outlives the walk.
  virtual void SetKnownIdentities(const CIdentitySet* known) { (void)known; }
  // Whether the message is to be treated as not yet read.
  virtual bool IsUnread(const std::string& identity) {
    (void)identity;
    return true;
  }
};

// A protocol client that reads a mailbox.
class CMailboxClient : public CProtocolClient, public CMailSource {
 public:
  explicit CMailboxClient(CActivityLog& log) : CProtocolClient(log) {}
  // Set before Login when a walk with known identities is to follow (a check): a client whose
  // server takes several commands at once may then ask the walk's listings in the login's
  // flight, saving a round trip. Sessions for message actions leave it off.
  bool listAtLogin = false;
  // Whether the server takes pipelined commands, as an earlier session of the same account
  // learnt: set before Login to skip asking again; after Login it tells what this session
  // knows.
  bool serverPipelines = false;
  // set by Login: the least time in seconds the server wants between two logins; 0 when it names none
  int loginDelaySeconds = 0;
  // How the session is kept private, set before Login. With StartTls or Tls nothing of the
  // login leaves before TLS is in place, and a server that cannot give it fails the login.
  ConnectionSecurity security = ConnectionSecurity::None;
  CTlsOptions tls;
  // What puts TLS over the connection (tests put their own here).
  CTlsStarter tlsStarter = StartSystemTls;
  virtual void Login(const std::string& host, int port, const std::string& user, const std::string& password,
                     std::int32_t timeoutSeconds) = 0;
  virtual void Logout() = 0;
  virtual long GetMessageCount() = 0;
  void SetKnownIdentities(const CIdentitySet* known) override { m_known = known; }

 protected:
  // Puts TLS under the session's connection: every later byte goes through it.
  void StartTls() {
    Connection().WrapStream(
        [this](std::unique_ptr<CByteStream> stream) { return tlsStarter(std::move(stream), tls); });
  }
  // What the first call of a walk found: whether a listing asked at login waits for it, and
  // whether a walk of this session went before it.
  struct CWalkStart {
    bool prefetched;
    bool kept;
  };

  // A new session: nothing deleted, no listing asked at login, no walk begun.
  void StartSession() {
    m_cursor = 0;
    m_deleted = false;
    m_prefetched = false;
    m_walked = false;
  }
  // The first call of a walk clears first. The walk reads from a listing only when known
  // messages can be passed over; a listing asked at login serves this walk alone.
  CWalkStart BeginWalk(bool& first) {
    first = false;
    const CWalkStart start{m_prefetched, m_walked};
    m_prefetched = false;
    m_walked = true;
    m_listed = m_known != nullptr;
    return start;
  }
  // Ends an open session: farewell sends the protocol's last command, and awaitAnswer reads
  // its answer only when the session deleted messages, which the server removes then (for
  // nothing else is the round trip worth waiting). A failure of either ends it just as well.
  void EndSession(const std::function<void()>& farewell, const std::function<void()>& awaitAnswer) {
    if (!m_connection) return;
    try {
      farewell();
      if (m_deleted) awaitAnswer();
    } catch (const CSocketException&) {
    } catch (const CMessageException&) {
    }
    m_connection.reset();
  }
  // A message is marked deleted: the session's end removes it, and a listing asked at login
  // no longer tells the mailbox as it is.
  void MarkDeleted() {
    m_deleted = true;
    m_prefetched = false;
  }
  bool Known(const std::string& identity) const { return m_known && m_known->count(identity) > 0; }
  // What a message's text may take, from its listed size: that comes from the server, and a
  // wild one must not ask for unbounded memory.
  static std::size_t TextCapacity(std::int64_t listedSize) {
    if (listedSize <= 0) return 0;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(listedSize), CMessageSummary::kMaxTextBytes));
  }

  // The most a text may run past its listed size before the server is taken for one that sends
  // without end: the fetch then fails and the session ends, rather than reading on.
  static std::uint64_t TextAllowance(std::int64_t listedSize) {
    return (listedSize > 0 ? static_cast<std::uint64_t>(listedSize) : 0) + (std::uint64_t{1} << 20);
  }

  const CIdentitySet* m_known = nullptr;
  bool m_listed = false;      // the current walk reads from a listing of the whole mailbox
  long m_cursor = 0;          // the message number a walk that asks message by message reached
  bool m_prefetched = false;  // a listing asked at login waits for the session's first walk
  bool m_walked = false;      // a walk of this session has begun
  bool m_deleted = false;     // this session marked messages deleted, which its end removes
};

}  // namespace tw
