#include "pop3_client.h"

#include <algorithm>

#include <cctype>
#include <climits>

#include "activity_log.h"
#include "header_parsers.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "text.h"

namespace tw {

namespace {

// A decimal number at p, as "%ld" reads it but clamped instead of overflowing; p moves past it.
bool ReadLong(const char*& p, long& value) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    v = v > (LONG_MAX - 9) / 10 ? LONG_MAX : v * 10 + (*p - '0');
  value = negative ? -v : v;
  return true;
}

// A token up to white space, as "%s" reads it.
bool ReadToken(const char*& p, std::string& token) {
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  if (p == start) return false;
  token.assign(start, p);
  return true;
}

// The reply's numbers start after "+OK" and one blank.
const char* AfterStatus(const std::string& reply) {
  return reply.size() >= 4 ? reply.c_str() + 4 : "";
}

bool HasPrefix(const std::string& line, const char* prefix) {
  std::size_t n = std::char_traits<char>::length(prefix);
  return line.size() >= n && EqualsNoCase(line.substr(0, n), prefix);
}

std::string SkipBlanks(const std::string& text, std::size_t from) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  return text.substr(from);
}

constexpr std::size_t kIdentityCapacity = 511;

}  // namespace

CPop3Client::~CPop3Client() {
  Logout();
}

bool CPop3Client::Positive() const {
  const std::string& line = Line();
  return line.size() >= 3 && EqualsNoCase(line.substr(0, 3), "+OK");
}

void CPop3Client::Login(const std::string& host, int port, const std::string& user,
                        const std::string& password, std::int32_t timeoutSeconds) {
  Login(CSocketConnection::Connect(host, port, timeoutSeconds), user, password);
}

void CPop3Client::Login(std::unique_ptr<CSocketConnection> connection, const std::string& user,
                        const std::string& password) {
  if (user.find_first_of("\r\n") != std::string::npos ||
      password.find_first_of("\r\n") != std::string::npos) {
    Log().AddError("The user name or the password contains a line break; it was not sent to the server.");
    throw CMessageException(CMessageException::kPop3Login);
  }
  m_connection = std::move(connection);
  // An earlier session's answer to "CAPA" saves asking it again.
  m_capabilitiesKnown = serverPipelines;
  m_pipelining = serverPipelines;
  m_deleted = false;
  m_prefetched = false;
  ReadReplyLine();  // the greeting
  // The password never reaches the log: the command goes out unlogged and a mask is logged.
  bool logging = logConversation;
  // A server that takes pipelined commands gets USER and PASS in one flight, and before a
  // walk the count and both listings too (refused by the server if the login fails).
  if (Pipelining()) {
    std::vector<std::string> flight = {"USER " + user, "PASS " + password};
    if (listAtLogin) flight.insert(flight.end(), {"STAT", "UIDL", "LIST"});
    logConversation = false;
    if (logging) {
      for (const auto& command : flight)
        Log().AddInformation(command.compare(0, 5, "PASS ") == 0 ? "PASS ****" : command);
    }
    try {
      SendCommands(flight);
    } catch (...) {
      logConversation = logging;
      throw;
    }
    logConversation = logging;
    ReadReplyLine();
    const bool userTaken = Positive();
    bool loggedIn = false;
    try {
      ReadReplyLine();
      loggedIn = userTaken && Positive();
      if (listAtLogin) {
        m_prefetchedListings = ReadCountAndListings(m_prefetchedCount);
        m_prefetched = loggedIn;
      }
    } catch (const CSocketException&) {
      // A server may hang up after refusing the login: the login is what failed.
      if (loggedIn) throw;
    }
    if (!loggedIn) throw CMessageException(CMessageException::kPop3Login);
    return;
  }
  SendCommand("USER " + user);
  ReadReplyLine();
  if (!Positive()) throw CMessageException(CMessageException::kPop3Login);
  logConversation = false;
  if (logging) Log().AddInformation("PASS ****");
  try {
    SendCommand("PASS " + password);
  } catch (...) {
    logConversation = logging;
    throw;
  }
  logConversation = logging;
  ReadReplyLine();
  if (!Positive()) throw CMessageException(CMessageException::kPop3Login);
}

void CPop3Client::Logout() {
  if (!m_connection) return;
  try {
    SendCommand("QUIT");
    // Only deletions make the answer worth a round trip: the server removes them at QUIT.
    if (m_deleted) ReadReplyLine();
  } catch (const CSocketException&) {
  }
  m_connection.reset();
}

long CPop3Client::GetMessageCount() {
  SendCommand("STAT");
  return ReadCount();
}

long CPop3Client::ReadCount() {
  ReadReplyLine();
  if (!Positive()) return 0;
  const char* p = AfterStatus(Line());
  long count = 0;
  return ReadLong(p, count) ? count : 0;
}

bool CPop3Client::ReadCountAndListings(long& count) {
  // Every reply is read, whatever the count, so the connection is ready for the next command.
  count = ReadCount();
  const bool uids = ReadUidlListing();
  const bool sizes = ReadListListing();
  return uids && sizes;
}

bool CPop3Client::ReadUidlListing() {
  m_uids.clear();
  ReadReplyLine();
  if (!Positive()) return false;
  std::string uid;
  for (;;) {
    ReadReplyLine();
    if (Line() == ".") break;
    const char* p = Line().c_str();
    long number = 0;
    if (ReadLong(p, number) && ReadToken(p, uid) && !m_uids.count(number))
      m_uids.emplace(number, uid.size() > kIdentityCapacity ? CutBytes(uid, kIdentityCapacity) : uid);
  }
  return true;
}

bool CPop3Client::ReadListListing() {
  m_sizes.clear();
  ReadReplyLine();
  if (!Positive()) return false;
  for (;;) {
    ReadReplyLine();
    if (Line() == ".") break;
    const char* p = Line().c_str();
    long number = 0, octets = 0;
    if (ReadLong(p, number) && !m_sizes.count(number))
      m_sizes.emplace(number, ReadLong(p, octets) ? octets : 0);
  }
  return true;
}

bool CPop3Client::GetNextSummary(bool& first, CMessageSummary& summary) {
  if (first) {
    first = false;
    m_current = 1;
    // Listings pay off only when known messages can be passed over; a server that refuses
    // them is asked message by message, as before.
    const bool prefetched = m_prefetched;
    m_prefetched = false;
    if (m_known && prefetched) {
      // Asked in the login's flight, just before this walk.
      m_count = m_prefetchedCount;
      m_listed = m_count > 0 && m_prefetchedListings;
    } else if (m_known && m_pipelining) {
      SendCommands({"STAT", "UIDL", "LIST"});
      const bool listings = ReadCountAndListings(m_count);
      m_listed = m_count > 0 && listings;
    } else {
      m_count = GetMessageCount();
      m_listed = false;
      if (m_known && m_count > 0) {
        SendCommand("UIDL");
        if (ReadUidlListing()) {
          SendCommand("LIST");
          m_listed = ReadListListing();
        }
      }
    }
    m_headerBlocks.clear();
    if (m_listed) PrefetchHeaderBlocks();
  } else {
    ++m_current;
  }
  if (m_current > m_count) return false;
  summary.ClearHeaderFields();

  if (m_listed) {
    auto uid = m_uids.find(m_current);
    summary.identity = uid != m_uids.end() ? uid->second : std::to_string(m_current);
    auto size = m_sizes.find(m_current);
    if (size == m_sizes.end()) return false;
    summary.size = size->second;
    if (m_known->count(summary.identity)) return true;
    auto block = m_headerBlocks.find(m_current);
    if (block == m_headerBlocks.end()) return ReadHeaderBlock(m_current, summary);
    for (const auto& line : block->second) ParseHeaderLine(line, summary);
    m_headerBlocks.erase(block);
    return true;
  }

  SendCommand(FormatText("UIDL %ld", m_current));
  ReadReplyLine();
  std::string identity = std::to_string(m_current);
  if (Positive()) {
    const char* p = AfterStatus(Line());
    long number = 0;
    std::string uid;
    if (ReadLong(p, number) && ReadToken(p, uid)) identity = CutBytes(uid, kIdentityCapacity);
  }
  summary.identity = identity;

  SendCommand(FormatText("LIST %ld", m_current));
  ReadReplyLine();
  if (!Positive()) return false;
  {
    const char* p = AfterStatus(Line());
    long number = 0, octets = 0;
    if (ReadLong(p, number) && ReadLong(p, octets)) summary.size = octets;
  }
  return ReadHeaderBlock(m_current, summary);
}

bool CPop3Client::Pipelining() {
  if (m_capabilitiesKnown) return m_pipelining;
  m_capabilitiesKnown = true;
  SendCommand("CAPA");
  ReadReplyLine();
  if (!Positive()) return false;
  for (;;) {
    ReadReplyLine();
    if (Line() == ".") break;
    if (EqualsNoCase(Line(), "PIPELINING")) m_pipelining = true;
  }
  serverPipelines = m_pipelining;
  return m_pipelining;
}

void CPop3Client::PrefetchHeaderBlocks() {
  // The walk ends at the first message missing from the LIST listing, so nothing beyond it.
  std::vector<long> unknown;
  for (long n = 1; n <= m_count && m_sizes.count(n); ++n) {
    auto uid = m_uids.find(n);
    const bool known =
        uid != m_uids.end() ? m_known->count(uid->second) != 0 : m_known->count(std::to_string(n)) != 0;
    if (!known) unknown.push_back(n);
  }
  if (unknown.size() < 2 || !m_pipelining) return;
  // Flights stay small enough that the server's replies fit the socket buffers while the
  // commands are still being written, so neither side waits for the other for ever.
  constexpr std::size_t kFlight = 100;
  for (std::size_t start = 0; start < unknown.size(); start += kFlight) {
    const std::size_t end = std::min(unknown.size(), start + kFlight);
    std::vector<std::string> commands;
    for (std::size_t i = start; i < end; ++i) commands.push_back(FormatText("TOP %ld %ld", unknown[i], 0L));
    SendCommands(commands);
    for (std::size_t i = start; i < end; ++i) {
      ReadReplyLine();
      if (!Positive()) continue;
      std::vector<std::string>& lines = m_headerBlocks[unknown[i]];
      SetLinePending();
      for (;;) {
        ReadLogicalLine();
        if (Logical() == ".") break;
        lines.push_back(Logical());
      }
    }
  }
}

bool CPop3Client::ReadHeaderBlock(long number, CMessageSummary& summary) {
  SendCommand(FormatText("TOP %ld %ld", number, 0L));
  ReadReplyLine();
  if (!Positive()) {
    SendCommand(FormatText("RETR %ld", number));
    ReadReplyLine();
    if (!Positive()) return false;
  }
  SetLinePending();
  for (;;) {
    ReadLogicalLine();
    if (Logical() == ".") break;
    ParseHeaderLine(Logical(), summary);
  }
  return true;
}

void CPop3Client::ParseHeaderLine(const std::string& line, CMessageSummary& summary) {
  if (HasPrefix(line, "Subject:")) summary.subject = CutChars(SkipBlanks(line, 8), 80);
  if (HasPrefix(line, "From:")) ParseAddress(line.substr(5), summary.from);
  if (HasPrefix(line, "Reply-To:")) {
    ParseAddress(line.substr(9), summary.replyTo);
    summary.replyTo.kind = 1;
  }
  if (HasPrefix(line, "To:")) ParseAddressList(line.substr(3), summary.recipients, 1);
  if (HasPrefix(line, "Cc:")) ParseAddressList(line.substr(3), summary.recipients, 2);
  if (HasPrefix(line, "Bcc:")) ParseAddressList(line.substr(4), summary.recipients, 3);
  if (HasPrefix(line, "Date:")) summary.dateReceived = ConvertDate(line.substr(5));
  if (HasPrefix(line, "Content-Type:")) summary.SetContentType(SkipBlanks(line, 13));
  if (HasPrefix(line, "MIME-Version:")) summary.SetMimeVersion(SkipBlanks(line, 13));
}

long CPop3Client::FindMessage(const std::string& identity) {
  SendCommand("UIDL");
  ReadReplyLine();
  if (!Positive()) {
    const char* p = identity.c_str();
    long number = 0;
    return ReadLong(p, number) ? number : 0;
  }
  long found = 0;
  for (;;) {
    ReadReplyLine();
    if (Line() == ".") break;
    const char* p = Line().c_str();
    long number = 0;
    std::string uid;
    // The whole listing is read, so the connection is ready for the next command; of
    // identities that differ only in case the last one wins.
    if (ReadLong(p, number) && ReadToken(p, uid) && EqualsNoCase(uid, identity)) found = number;
  }
  return found;
}

bool CPop3Client::GetMessageText(CMessageSummary& summary, bool) {
  long number = FindMessage(summary.identity);
  if (number <= 0) return false;
  SendCommand(FormatText("RETR %ld", number));
  ReadReplyLine();
  if (!Positive()) return false;
  std::size_t size = summary.size > 0 ? static_cast<std::size_t>(summary.size) : 0;
  std::string text;
  if (!Connection().ReadUntilTerminator(text, size + 6)) {
    // Longer than the server's own count: keep what fits, as the listing's size allows,
    // and read the rest away so that the next command meets a clean connection.
    text.resize(size + 5);
    Connection().DiscardUntilTerminator();
  }
  summary.text.SetText(text, -1);
  return true;
}

bool CPop3Client::DeleteMessage(const std::string& identity) {
  long number = FindMessage(identity);
  if (number <= 0) return false;
  m_deleted = true;
  m_prefetched = false;
  SendCommand(FormatText("DELE %ld", number));
  ReadReplyLine();
  return Positive();
}

}  // namespace tw
