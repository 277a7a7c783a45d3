#include "pop3_client.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <climits>

#include "activity_log.h"
#include "header_parsers.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "reply_text.h"
#include "text.h"

namespace tw {

namespace {

// The fields of a reply line as "%ld" and "%s" read them: separated by blanks, and the line
// ending at its first NUL.
class CFields {
 public:
  explicit CFields(const char* text) : m_text(text) {}
  explicit CFields(const std::string& line) : m_text(line.c_str()) {}

  // A decimal number, clamped instead of overflowing.
  bool Long(long& value) {
    m_pos = SkipBlanks(m_text, m_pos);
    bool negative = false;
    if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
      negative = m_text[m_pos++] == '-';
    long v = 0;
    if (!ReadDecimal(m_text, m_pos, v)) return false;
    value = negative ? -v : v;
    return true;
  }
  // A token up to white space.
  bool Token(std::string& token) {
    m_pos = SkipBlanks(m_text, m_pos);
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && !IsBlank(m_text[m_pos])) ++m_pos;
    if (m_pos == start) return false;
    token.assign(m_text, start, m_pos - start);
    return true;
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

// The fields of a reply after its status: they start after "+OK" and one blank.
CFields AfterStatus(const std::string& reply) {
  return CFields(reply.size() >= 4 ? reply.c_str() + 4 : "");
}

std::string BlanksSkipped(const std::string& text, std::size_t from) {
  return text.substr(SkipBlanks(text, from));
}

constexpr std::size_t kIdentityCapacity = 511;

// A server's reply as an exception's text quotes it.
std::string Quoted(const std::string& reply) {
  return CutBytes(reply, 300);
}

[[noreturn]] void ThrowRefused(const std::string& command, const std::string& reply) {
  throw CMessageException(CMessageException::kPop3General,
                          "The POP3 server refused " + command + ": " + Quoted(reply));
}

// Why a login that was to be private failed. Each says that the password did not leave.
constexpr const char* kStlsNotOffered =
    "The POP3 server does not offer STLS, which this account's security requires; the password was not sent.";
constexpr const char* kStlsRefused =
    "The POP3 server refused STLS, which this account's security requires; the password was not sent. The "
    "server said: ";

[[noreturn]] void ThrowListingTooLong() {
  throw CMessageException(CMessageException::kPop3General,
                          FormatText("The POP3 server listed more than %lu messages.",
                                     static_cast<unsigned long>(CPop3Client::kMaxListing)));
}

// A refused USER or PASS. A server that is busy with another session of the same user, or
// that wants more time between logins, says so with a response code: that text tells the
// user to wait rather than to check the password.
[[noreturn]] void ThrowLoginRefused(const std::string& reply) {
  const std::string code = BlanksSkipped(reply, 4);
  if (HasPrefixNoCase(code, "[IN-USE]") || HasPrefixNoCase(code, "[LOGIN-DELAY]"))
    throw CMessageException(CMessageException::kPop3Login, "POP3 Login Error: " + Quoted(reply));
  throw CMessageException(CMessageException::kPop3Login);
}

// The message number an identity stands for on a server without UIDL: all of it decimal.
long NumberOfIdentity(const std::string& identity) {
  return identity.size() <= 9 && IsDecimal(identity) ? std::stol(identity) : 0;
}

// One UIDL listing line: the number and the identity, which is the number itself when the
// line has none.
bool ParseUidlLine(const std::string& line, long& number, std::string& identity) {
  CFields fields(line);
  if (!fields.Long(number) || number <= 0) return false;
  if (!fields.Token(identity)) identity = std::to_string(number);
  if (identity.size() > kIdentityCapacity) identity = CutBytes(identity, kIdentityCapacity);
  return true;
}

}  // namespace

CPop3Client::~CPop3Client() {
  Logout();
}

bool CPop3Client::ReadStatus(const std::string& command) {
  ReadReplyLine();
  if (HasPrefixNoCase(Line(), "+OK")) return true;
  if (HasPrefixNoCase(Line(), "-ERR")) return false;
  throw CMessageException(CMessageException::kPop3General, "The POP3 server's reply to " + command +
                                                               " is neither +OK nor -ERR: " + Quoted(Line()));
}

void CPop3Client::Login(const std::string& host, int port, const std::string& user,
                        const std::string& password, std::int32_t timeoutSeconds) {
  Login(CSocketConnection::Connect(host, port, timeoutSeconds), user, password);
}

void CPop3Client::Login(std::unique_ptr<CSocketConnection> connection, const std::string& user,
                        const std::string& password) {
  if (HasLineBreak(user) || HasLineBreak(password)) {
    Log().AddError("The user name or the password contains a line break; it was not sent to the server.");
    throw CMessageException(CMessageException::kPop3Login);
  }
  m_connection = std::move(connection);
  StartSession();
  m_listed = false;
  ClearListing();
  loginDelaySeconds = 0;
  if (security == ConnectionSecurity::Tls) StartTls();
  ReadStatus("the greeting");  // its content is ignored
  if (security == ConnectionSecurity::StartTls) {
    // A server that has not answered CAPA may still take STLS: only one that lists its
    // capabilities without it is known not to. What it told in clear text is forgotten.
    if (!serverPipelines && ReadCapabilities() && !m_stls)
      throw CMessageException(CMessageException::kPop3Login, kStlsNotOffered);
    loginDelaySeconds = 0;
    SendCommand("STLS");
    if (!ReadStatus("STLS"))
      throw CMessageException(CMessageException::kPop3Login, kStlsRefused + Quoted(Line()));
    StartTls();
  }
  if (serverPipelines) {
    // An earlier session learnt that CAPA tells nothing but PIPELINING (see below).
    m_pipelining = true;
    m_utf8 = false;
  } else {
    ReadCapabilities();
  }

  std::vector<std::string> commands;
  if (m_utf8) commands.push_back("UTF8");  // before USER, so 8-bit headers reach us as sent
  commands.push_back("USER " + user);
  commands.push_back("PASS " + password);

  // One at a time even when the server takes pipelined commands: answered in one flight, the
  // second answer is a small write that the server's Nagle algorithm holds until our delayed
  // acknowledgement of the first (40 ms on Linux, up to 200 ms on Windows), longer than the
  // round trip saved. Nothing of the session proper goes before PASS is answered.
  for (const auto& command : commands) {
    const std::string verb = command.substr(0, command.find(' '));
    // The password never reaches the log: a mask stands there in its place.
    if (verb == "PASS")
      SendSecret(command, "PASS ****");
    else
      SendCommand(command);
    if (!ReadStatus(verb) && command != "UTF8") ThrowLoginRefused(Line());
  }
  // The next session may skip CAPA only when nothing else it told matters to a session.
  serverPipelines = m_pipelining && !m_utf8 && loginDelaySeconds == 0;

  // Only once PASS is answered: a server whose login step hands the connection to another
  // process drops what arrived before, and the session would wait out its time-out.
  if (listAtLogin && m_pipelining) {
    SendCommands({"STAT", "UIDL", "LIST"});
    ReadListings(true);
    m_prefetched = true;
  }
}

bool CPop3Client::ReadCapabilities() {
  m_pipelining = false;
  m_utf8 = false;
  m_stls = false;
  SendCommand("CAPA");
  if (!ReadStatus("CAPA")) return false;
  std::string name;
  ReadBody(BodyLines::kPhysical, SIZE_MAX, [&](const std::string& line) {
    CFields fields(line);
    if (!fields.Token(name)) return;
    if (EqualsNoCase(name, "PIPELINING")) m_pipelining = true;
    if (EqualsNoCase(name, "UTF8")) m_utf8 = true;
    if (EqualsNoCase(name, "STLS")) m_stls = true;
    long seconds = 0;
    if (EqualsNoCase(name, "LOGIN-DELAY") && fields.Long(seconds) && seconds > 0)
      loginDelaySeconds = seconds > INT_MAX ? INT_MAX : static_cast<int>(seconds);
  });
  return true;
}

void CPop3Client::Logout() {
  // The server removes the deletions at QUIT.
  EndSession([this] { SendCommand("QUIT"); }, [this] { ReadReplyLine(); });
}

long CPop3Client::GetMessageCount() {
  SendCommand("STAT");
  return ReadCount();
}

long CPop3Client::ReadCount() {
  if (!ReadStatus("STAT")) ThrowRefused("STAT", Line());
  long count = 0;
  return AfterStatus(Line()).Long(count) && count > 0 ? count : 0;
}

void CPop3Client::ClearListing() {
  m_listing.clear();
  m_numbers.clear();
  m_numbersComplete = false;
  m_headerBlocks.clear();
  m_next = 0;
}

void CPop3Client::ReadListing(const std::function<void(const std::string&)>& onLine) {
  ReadBody(BodyLines::kPhysical, kMaxListing, onLine, ThrowListingTooLong);
}

void CPop3Client::ReadListings(bool sent) {
  ClearListing();
  // STAT's count only tells that the mailbox is there: the walk goes over what the listings
  // name, whatever number STAT claimed.
  if (!sent) SendCommand("STAT");
  ReadCount();

  // Read whole before anything is kept: both listings name a message by number, and only a
  // message that both name (LIST alone when there is no UIDL) is walked.
  std::vector<std::pair<long, std::string>> uids;
  if (!sent) SendCommand("UIDL");
  const bool haveUids = ReadStatus("UIDL");
  if (haveUids) {
    long number = 0;
    std::string identity;
    ReadListing([&](const std::string& line) {
      if (ParseUidlLine(line, number, identity)) uids.emplace_back(number, std::move(identity));
    });
  }
  std::vector<std::pair<long, std::int64_t>> sizes;
  if (!sent) SendCommand("LIST");
  if (!ReadStatus("LIST")) ThrowRefused("LIST", Line());
  ReadListing([&](const std::string& line) {
    CFields fields(line);
    long number = 0, octets = 0;
    if (fields.Long(number) && number > 0)
      sizes.emplace_back(number, fields.Long(octets) && octets > 0 ? octets : 0);
  });

  // The first line for a number counts, and the first message listed with an identity is the
  // one it names: a later one with the same identity would be the same record.
  std::unordered_map<long, const std::string*> identityOf;
  identityOf.reserve(haveUids ? uids.size() : sizes.size());
  if (haveUids) {
    for (auto& [number, identity] : uids) {
      if (identityOf.count(number)) continue;
      auto added = m_numbers.emplace(std::move(identity), number);
      identityOf.emplace(number, added.second ? &added.first->first : nullptr);
    }
  }
  std::unordered_set<long> walked;
  m_listing.reserve(sizes.size());
  for (const auto& [number, size] : sizes) {
    if (!walked.insert(number).second) continue;
    const std::string* identity = nullptr;
    if (haveUids) {
      auto found = identityOf.find(number);
      if (found == identityOf.end()) continue;
      identity = found->second;
    } else {
      auto added = m_numbers.emplace(std::to_string(number), number);
      if (added.second) identity = &added.first->first;
    }
    if (identity) m_listing.push_back({number, size, identity});
  }
  m_numbersComplete = true;
}

bool CPop3Client::GetNextSummary(bool& first, CMessageSummary& summary) {
  if (first) {
    const CWalkStart start = BeginWalk(first);
    if (m_listed) {
      if (!start.prefetched) {
        if (m_pipelining) SendCommands({"STAT", "UIDL", "LIST"});
        ReadListings(m_pipelining);
      }
      PrefetchHeaderBlocks();
    } else {
      ClearListing();
      m_count = GetMessageCount();
      // Each message asked is remembered by identity, within the same bound as a listing.
      if (static_cast<unsigned long>(m_count) > kMaxListing)
        throw CMessageException(CMessageException::kPop3General,
                                FormatText("The POP3 server counted more than %lu messages.",
                                           static_cast<unsigned long>(kMaxListing)));
      m_cursor = 0;
    }
  }
  return m_listed ? NextListed(summary) : NextAsked(summary);
}

bool CPop3Client::NextListed(CMessageSummary& summary) {
  if (m_next >= m_listing.size()) return false;
  const std::size_t index = m_next++;
  const CListed& message = m_listing[index];
  summary.ClearHeaderFields();
  summary.identity = *message.identity;
  summary.size = message.size;
  if (Known(summary.identity)) return true;
  auto block = m_headerBlocks.find(index);
  if (block == m_headerBlocks.end()) {
    ReadHeaderBlock(message.number, summary);
    return true;
  }
  CHeaderNotes notes;
  for (const auto& line : block->second)
    ParseHeaderLine(line, summary, HeaderFields::kEnvelopeAndMime, &notes);
  m_headerBlocks.erase(block);
  LogHeaderNotes(notes, summary.identity);
  return true;
}

bool CPop3Client::NextAsked(CMessageSummary& summary) {
  for (;;) {
    if (m_cursor >= m_count) return false;
    const long number = ++m_cursor;
    const std::string uidl = FormatText("UIDL %ld", number);
    SendCommand(uidl);
    std::string identity = std::to_string(number);
    if (ReadStatus(uidl)) {
      CFields fields = AfterStatus(Line());
      long listed = 0;
      std::string uid;
      if (fields.Long(listed) && fields.Token(uid)) identity = CutBytes(uid, kIdentityCapacity);
    }
    // A message whose identity names an earlier one (walked, or listed for a look-up) is not
    // walked: it would be the same record.
    auto named = m_numbers.emplace(identity, number);
    if (!named.second && named.first->second != number) continue;

    summary.ClearHeaderFields();
    summary.identity = identity;
    const std::string list = FormatText("LIST %ld", number);
    SendCommand(list);
    if (!ReadStatus(list)) ThrowRefused(list, Line());
    CFields fields = AfterStatus(Line());
    long listed = 0, octets = 0;
    if (fields.Long(listed) && fields.Long(octets)) summary.size = octets;
    ReadHeaderBlock(number, summary);
    return true;
  }
}

void CPop3Client::PrefetchHeaderBlocks() {
  std::vector<std::size_t> unknown;
  for (std::size_t i = 0; i < m_listing.size(); ++i)
    if (!Known(*m_listing[i].identity)) unknown.push_back(i);
  if (unknown.size() < 2 || !m_pipelining) return;
  // Flights stay small enough that the server's replies fit the socket buffers while the
  // commands are still being written, so neither side waits for the other for ever.
  constexpr std::size_t kFlight = 100;
  std::size_t budget = kHeaderBudget;
  for (std::size_t start = 0; start < unknown.size() && budget > 0; start += kFlight) {
    const std::size_t end = std::min(unknown.size(), start + kFlight);
    std::vector<std::string> commands;
    for (std::size_t i = start; i < end; ++i)
      commands.push_back(FormatText("TOP %ld %ld", m_listing[unknown[i]].number, 0L));
    SendCommands(commands);
    for (std::size_t i = start; i < end; ++i) {
      if (!ReadStatus(commands[i - start])) continue;
      std::vector<std::string> lines;
      std::size_t cost = 0;
      bool fits = budget > 0;
      ReadBody(BodyLines::kLogical, kMaxHeaderLines, [&](const std::string& line) {
        if (!fits) return;
        const std::size_t more = line.size() + sizeof(std::string);
        if (cost + more > budget) {
          // Over the budget: this block and the rest are asked when the walk reaches them.
          fits = false;
          return;
        }
        cost += more;
        lines.push_back(line);
      });
      if (fits) {
        budget -= cost;
        m_headerBlocks.emplace(unknown[i], std::move(lines));
      } else {
        budget = 0;
      }
    }
  }
}

void CPop3Client::ReadHeaderBlock(long number, CMessageSummary& summary) {
  const std::string top = FormatText("TOP %ld %ld", number, 0L);
  SendCommand(top);
  if (!ReadStatus(top)) {
    // Without TOP the whole message passes through the header walk.
    const std::string retr = FormatText("RETR %ld", number);
    SendCommand(retr);
    if (!ReadStatus(retr)) ThrowRefused(top + " and " + retr, Line());
  }
  CHeaderNotes notes;
  ReadBody(BodyLines::kLogical, kMaxHeaderLines, [&](const std::string& line) {
    ParseHeaderLine(line, summary, HeaderFields::kEnvelopeAndMime, &notes);
  });
  LogHeaderNotes(notes, summary.identity);
}

long CPop3Client::FindMessage(const std::string& identity) {
  // Identities are compared exactly: UIDL identities are case-sensitive, and a near match
  // could fetch or delete another message.
  auto known = m_numbers.find(identity);
  if (known != m_numbers.end()) return known->second;
  if (m_numbersComplete) return 0;
  SendCommand("UIDL");
  if (!ReadStatus("UIDL")) return NumberOfIdentity(identity);
  // Read whole, so the connection is ready for the next command, and kept for the session's
  // next look-up.
  long number = 0;
  std::string uid;
  ReadListing([&](const std::string& line) {
    if (ParseUidlLine(line, number, uid)) m_numbers.emplace(std::move(uid), number);
  });
  m_numbersComplete = true;
  known = m_numbers.find(identity);
  return known != m_numbers.end() ? known->second : 0;
}

bool CPop3Client::GetMessageText(CMessageSummary& summary, bool) {
  const long number = FindMessage(summary.identity);
  if (number <= 0) return false;
  const std::string retr = FormatText("RETR %ld", number);
  SendCommand(retr);
  if (!ReadStatus(retr)) return false;
  const std::size_t size = TextCapacity(summary.size);
  std::string text;
  if (!Connection().ReadUntilTerminator(text, size + 6)) {
    // Longer than the server's own count: keep what fits, as the listing's size allows,
    // and read the rest away so that the next command meets a clean connection.
    text.resize(size + 5);
    if (!Connection().DiscardUntilTerminator(TextAllowance(summary.size))) {
      throw CMessageException(
          CMessageException::kPop3General,
          FormatText("The POP3 server sent far more of message %s than the %lld bytes it "
                     "listed; the session was ended.",
                     CutBytes(summary.identity, 64).c_str(), static_cast<long long>(summary.size)));
    }
  }
  summary.text.SetText(std::move(text), -1);
  return true;
}

bool CPop3Client::DeleteMessage(const std::string& identity) {
  const long number = FindMessage(identity);
  if (number <= 0) return false;
  MarkDeleted();
  const std::string dele = FormatText("DELE %ld", number);
  SendCommand(dele);
  if (!ReadStatus(dele)) return false;
  // The number stays taken for the session; the identity names nothing any more.
  auto entry = m_numbers.find(identity);
  if (entry != m_numbers.end()) entry->second = 0;
  return true;
}

}  // namespace tw
