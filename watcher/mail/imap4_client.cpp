#include "imap4_client.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "activity_log.h"
#include "header_parsers.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "reply_text.h"
#include "text.h"

namespace tw {

namespace {

constexpr const char* kTruncatedMarker = "\r\n----message truncated----\r\n";
// No header or message the watcher reads comes near this; a larger count is a broken reply,
// and reading it away would hold the check for as long as the server cares to send.
constexpr std::uint64_t kMaxLiteral = std::uint64_t{1} << 30;
// Of a header literal only this much is parsed; the rest is read and dropped.
constexpr std::size_t kHeaderKeep = 1 << 20;
// How much of a server's line an error text quotes.
constexpr std::size_t kQuoted = 200;

// Numbers are read in 64 bits, since a UID is an unsigned 32-bit number and long has 32 bits
// on Windows; a count is held at what long takes.
long ToLong(std::int64_t n) {
  return n > LONG_MAX ? LONG_MAX : static_cast<long>(n);
}

// An untagged line "* N WORD ...": its number and word.
bool NumberedData(const std::string& line, std::int64_t& number, std::string& word) {
  if (line.size() < 3 || line[0] != '*' || line[1] != ' ') return false;
  std::size_t pos = 2;
  if (!ReadDecimal(line, pos, number)) return false;
  if (pos >= line.size() || line[pos] != ' ') return false;
  ++pos;
  std::size_t end = pos;
  while (end < line.size() && line[end] != ' ' && line[end] != '(') ++end;
  word.assign(line, pos, end - pos);
  return true;
}

// The message number of an untagged FETCH response, or -1.
long FetchNumber(const std::string& line) {
  std::int64_t n = 0;
  std::string word;
  if (!NumberedData(line, n, word) || !EqualsNoCase(word, "FETCH")) return -1;
  return ToLong(n);
}

// The number after an item name (and one blank) in a FETCH line, as in "UID 42"; the name
// must stand as a word of its own, so "UIDVALIDITY" or "XUID" are not taken for it.
bool ItemNumber(const std::string& line, const char* item, std::int64_t& value) {
  const std::string name(item);
  for (std::size_t at = FindNoCase(line, name); at != std::string::npos;
       at = FindNoCase(line, name, at + 1)) {
    std::size_t pos = at + name.size();
    if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '(') continue;
    if (pos >= line.size() || line[pos] != ' ') continue;
    ++pos;
    if (ReadDecimal(line, pos, value)) return true;
  }
  return false;
}

// Whether a FETCH response names this UID.
bool NamesUid(const std::string& line, std::uint64_t uid) {
  std::int64_t value = 0;
  return ItemNumber(line, "UID", value) && value > 0 && static_cast<std::uint64_t>(value) == uid;
}

// Whether a FETCH response names a UID other than this one.
bool NamesOtherUid(const std::string& line, std::uint64_t uid) {
  std::int64_t value = 0;
  return ItemNumber(line, "UID", value) && (value <= 0 || static_cast<std::uint64_t>(value) != uid);
}

// The value of an item given as a quoted string, as in BODY[TEXT] "text".
bool QuotedItem(const std::string& line, const char* item, std::string& value) {
  const std::size_t at = FindNoCase(line, item);
  if (at == std::string::npos) return false;
  std::size_t pos = SkipBlanks(line, at + std::char_traits<char>::length(item));
  if (pos >= line.size() || line[pos] != '"') return false;
  value.clear();
  for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
    if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
    value += line[pos];
  }
  return true;
}

// A greeting of this kind: the word alone, or followed by a blank or a response code.
bool IsGreeting(const std::string& line, const char* kind) {
  const std::size_t n = std::char_traits<char>::length(kind);
  return HasPrefixNoCase(line, kind) && (line.size() == n || line[n] == ' ' || line[n] == '[');
}

// Why a login that was to be private, or that the server keeps from clear text, failed. Each
// says that the password did not leave.
constexpr const char* kStartTlsRefused =
    "The IMAP4 server refused STARTTLS, which this account's security requires; the password was not sent. "
    "The server said: ";
constexpr const char* kPreauthInClear =
    "The IMAP4 server greeted the session as already logged in (PREAUTH) before STARTTLS, so the session "
    "cannot be made private as this account's security requires; it was ended.";
constexpr const char* kLoginDisabled =
    "The IMAP4 server does not take a password over this connection (LOGINDISABLED); choose STARTTLS or TLS "
    "as the account's security. The password was not sent.";

// Whether a greeting announces LOGINDISABLED in its response code ("* OK [CAPABILITY ...]").
// Nothing else is read before LOGIN but the answer to STARTTLS, whose capabilities do not
// count.
bool GreetingDisablesLogin(const std::string& greeting) {
  const std::size_t code = greeting.find('[');
  if (code == std::string::npos || !HasPrefixNoCase(greeting.substr(code + 1), "CAPABILITY ")) return false;
  const std::size_t end = std::min(greeting.size(), greeting.find(']', code));
  for (std::size_t pos = code + 12; pos < end;) {
    const std::size_t next = std::min(end, greeting.find(' ', pos));
    if (EqualsNoCase(greeting.substr(pos, next - pos), "LOGINDISABLED")) return true;
    pos = next + 1;
  }
  return false;
}

bool PositiveStatus(const std::string& status) {
  return HasPrefixNoCase(status, "OK");
}

// Only printable ASCII (with blanks) fits an IMAP quoted string; other bytes go as a literal.
bool Quotable(const std::string& value) {
  for (unsigned char c : value)
    if (c < 0x20 || c >= 0x7f) return false;
  return true;
}

std::string Quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Calls onLine for each line of a literal, without its CR LF (or bare LF); a last piece
// without line end is passed too.
template <typename F>
void ForEachLine(const std::string& data, F onLine) {
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    bool complete = end != std::string::npos;
    if (!complete) end = data.size();
    std::string line;
    line.reserve(end - start);
    for (std::size_t i = start; i < end; ++i)
      if (data[i] != '\r') line += data[i];
    onLine(line, complete);
    start = complete ? end + 1 : end;
  }
}

// Whether the FLAGS list of a FETCH line, found at flags, holds \Seen.
bool HasSeenFlag(const std::string& line, std::size_t flags) {
  if (flags == std::string::npos) return false;
  const std::size_t close = line.find(')', flags);
  const std::size_t seen = FindNoCase(line, "\\Seen", flags);
  return seen != std::string::npos && (close == std::string::npos || seen + 5 <= close);
}

// Each field whole, its continuation lines joined as the POP3 client joins them. The envelope
// fields only: the listed walk asks no others of the server, and the walk that reads whole
// headers must leave the same summaries.
void ParseHeaderText(const std::string& text, CMessageSummary& summary, CHeaderNotes& notes) {
  std::string field;
  bool open = false;
  ForEachLine(text, [&](const std::string& l, bool) {
    if (open && ContinuesField(l)) {
      Unfold(field, l);
      return;
    }
    if (open) ParseHeaderLine(field, summary, HeaderFields::kEnvelope, &notes);
    field = l;
    open = true;
  });
  if (open) ParseHeaderLine(field, summary, HeaderFields::kEnvelope, &notes);
}

void SetHeaderDefaults(CMessageSummary& summary) {
  if (summary.from.address.empty()) summary.from.address = "Unknown";
  if (summary.subject.empty()) summary.subject = "None";
  if (summary.dateReceived.empty()) summary.dateReceived = "0000/00/00 00:00:00";
}

// What the walk lists of every message. By UID, since a UID range matches nothing in an empty
// mailbox without being an error, so it can go before SELECT has told the count.
constexpr const char* kListing = "UID FETCH 1:* (UID RFC822.SIZE FLAGS)";
// The fields ParseHeaderLine reads; BODY.PEEK leaves the read flag alone.
constexpr const char* kHeaderFieldsItem =
    "BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE MESSAGE-ID REFERENCES)]";
// A UID set longer than this is split over several commands: servers limit command lines,
// some to 8000 bytes.
constexpr std::size_t kMaxUidSet = 4000;
// All header fields of one walk held at once stay below this; beyond it a message's fields are
// asked on their own when the walk reaches it.
constexpr std::size_t kHeaderBudget = std::size_t{64} << 20;

// A UID as the walk writes it: decimal digits only. Anything else names no message, and
// never reaches a command where it could change what the command asks.
bool IsUid(const std::string& identity) {
  return identity.size() <= 10 && IsDecimal(identity);
}

// The size of a literal announced at the end of line ("{123}") after from; false when there is
// none. A size beyond what any message needs ends the session.
bool LiteralAtEnd(const std::string& line, std::size_t from, std::uint64_t& size) {
  if (line.size() < from + 3 || line.back() != '}') return false;
  const std::size_t open = line.rfind('{');
  if (open == std::string::npos || open < from || open + 2 >= line.size()) return false;
  size = 0;
  for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
    if (!IsDecimalDigit(line[i])) return false;
    size = size * 10 + static_cast<std::uint64_t>(line[i] - '0');
    if (size > kMaxLiteral) {
      throw CMessageException(
          CMessageException::kImap4General,
          "The IMAP4 server announced a literal of " + CutBytes(line.substr(open + 1), 24) +
              " bytes; no message the watcher reads is larger than " + std::to_string(kMaxLiteral) + ".");
    }
  }
  return true;
}

}  // namespace

CImap4Client::~CImap4Client() {
  Logout();
}

std::string CImap4Client::NewTag() {
  m_currentTagNumber = m_nextTagNumber;
  m_nextTagNumber = m_nextTagNumber >= 999 ? 1 : m_nextTagNumber + 1;
  m_tag = FormatText("%c%04d", m_tagPrefix, m_currentTagNumber);
  return m_tag;
}

bool CImap4Client::IsTagged(const std::string& line) const {
  return !m_tag.empty() && line.size() >= 6 && line.compare(0, 5, m_tag) == 0 && line[5] == ' ';
}

void CImap4Client::Send(const std::string& command) {
  SendCommand(NewTag() + " " + command);
  m_command = command;
}

std::vector<CImap4Client::CPending> CImap4Client::SendFlight(const std::vector<std::string>& commands) {
  std::vector<CPending> pending;
  std::vector<std::string> lines;
  for (const std::string& command : commands) {
    pending.push_back({NewTag(), command});
    lines.push_back(m_tag + " " + command);
  }
  SendCommands(lines);
  return pending;
}

void CImap4Client::Expect(const CPending& pending) {
  m_tag = pending.tag;
  m_command = pending.command;
}

void CImap4Client::ReadResponse(const CWanted& wanted) {
  m_hasLiteral = false;
  m_literalSize = 0;
  m_literal.clear();
  ReadReplyLine();
  m_response.assign(Line());
  if (IsTagged(m_response)) {
    LogAlert(m_response);
    return;
  }
  if (!m_response.empty() && m_response[0] == '+') return;
  // Whatever else stands where a reply is due means client and server no longer agree on
  // where replies end: reading on would take data for the wrong command.
  if (m_response.size() < 2 || m_response[0] != '*' || m_response[1] != ' ') {
    throw CMessageException(
        CMessageException::kImap4General,
        "The IMAP4 server sent a line that answers no command: " + CutBytes(m_response, kQuoted));
  }
  LogAlert(m_response);
  std::size_t pieceStart = 0;
  std::uint64_t size = 0;
  while (LiteralAtEnd(m_response, pieceStart, size)) {
    const bool take =
        wanted.item && !m_hasLiteral &&
        (wanted.number <= 0 ? FetchNumber(m_response) > 0 : FetchNumber(m_response) == wanted.number) &&
        FindNoCase(m_response, wanted.item, pieceStart) != std::string::npos &&
        (wanted.uid == 0 || !NamesOtherUid(m_response, wanted.uid));
    if (take) {
      if (size > wanted.most) {
        throw CMessageException(
            CMessageException::kImap4General,
            FormatText("The IMAP4 server announced %llu bytes for a message it listed with "
                       "fewer; the session was ended.",
                       static_cast<unsigned long long>(size)));
      }
      std::string& target = wanted.into ? *wanted.into : m_literal;
      target.clear();
      Connection().ReadCounted(target, size, wanted.keep);
      m_hasLiteral = true;
      m_literalSize = size;
      if (logConversation)
        ForEachLine(target, [this](const std::string& l, bool) { Log().AddInformation(l); });
    } else {
      Connection().ReadCounted(m_dropped, size, 0);
    }
    // The response goes on after its literal, on a line of its own.
    ReadReplyLine();
    if (m_response.size() + Line().size() > CSocketConnection::kMaxLine) {
      throw CSocketException(CSocketException::kGeneral,
                             FormatText("The mail server sent a response longer than %lu bytes.",
                                        static_cast<unsigned long>(CSocketConnection::kMaxLine)));
    }
    pieceStart = m_response.size();
    m_response += Line();
  }
}

void CImap4Client::TrackMailbox() {
  std::int64_t n = 0;
  std::string word;
  if (!NumberedData(m_response, n, word)) return;
  if (EqualsNoCase(word, "EXISTS")) {
    // Only EXPUNGE removes messages: a count that falls without one leaves no way to tell which
    // messages the numbers now name.
    if (ToLong(n) < m_messageCount) {
      throw CMessageException(CMessageException::kImap4General,
                              FormatText("The IMAP4 server reported %ld messages after %ld without removing "
                                         "any; the session was ended.",
                                         ToLong(n), m_messageCount));
    }
    if (ToLong(n) != m_messageCount) m_changed = true;
    m_messageCount = ToLong(n);
  } else if (EqualsNoCase(word, "EXPUNGE") && n >= 1 && n <= m_messageCount) {
    m_changed = true;
    --m_messageCount;
    // The messages after it move down by one, the walk's next one too.
    if (n == m_cursor) m_cursorGone = true;
    if (n <= m_cursor) --m_cursor;
    ForgetNumber(ToLong(n));
  }
}

void CImap4Client::ForgetNumber(long number) {
  auto at = m_numbers.lower_bound(number);
  if (at != m_numbers.end() && at->number == number) {
    m_listing.erase(at->uid);
    m_headers.erase(at->uid);
    at = m_numbers.erase(at);
  }
  for (; at != m_numbers.end(); ++at) --at->number;
}

void CImap4Client::ClearListing() {
  m_listing.clear();
  m_numbers.clear();
  m_headers.clear();
}

void CImap4Client::LogAlert(const std::string& line) {
  // "* OK [ALERT] text" or "A0003 NO [ALERT] text": the server means the text for the user.
  const std::size_t word = line.find(' ');
  if (word == std::string::npos) return;
  const std::size_t code = line.find(' ', word + 1);
  if (code == std::string::npos || !HasPrefixNoCase(std::string_view(line).substr(code + 1), "[ALERT]"))
    return;
  const std::string status = line.substr(word + 1, code - word - 1);
  bool isStatus = false;
  for (const char* s : {"OK", "NO", "BAD", "BYE", "PREAUTH"}) isStatus |= EqualsNoCase(status, s);
  if (!isStatus) return;
  Log().AddError("The IMAP4 server's alert: " + CutBytes(line.substr(SkipBlanks(line, code + 8)), kQuoted));
}

bool CImap4Client::ReadUntilTagged(const CWanted& wanted, const std::function<void()>& onResponse) {
  for (;;) {
    ReadResponse(wanted);
    if (IsTagged(m_response)) {
      m_status = m_response.substr(6);
      return PositiveStatus(m_status);
    }
    if (m_response[0] != '*') continue;
    TrackMailbox();
    if (onResponse) onResponse();
  }
}

void CImap4Client::ReadOk(const CWanted& wanted, const std::function<void()>& onResponse) {
  if (!ReadUntilTagged(wanted, onResponse)) ThrowRefused();
}

void CImap4Client::ThrowRefused() const {
  throw CMessageException(CMessageException::kImap4General,
                          "The IMAP4 server refused " + m_command + ": " + CutBytes(m_status, kQuoted));
}

void CImap4Client::Login(const std::string& host, int port, const std::string& user,
                         const std::string& password, std::int32_t timeoutSeconds) {
  Login(CSocketConnection::Connect(host, port, timeoutSeconds), user, password);
}

void CImap4Client::SendLiteral(std::string& line, const std::string& value) {
  SendCommand(line + "{" + std::to_string(value.size()) + "}");
  for (;;) {
    ReadResponse({});
    if (m_response[0] == '+') break;
    if (IsTagged(m_response)) throw CMessageException(CMessageException::kImap4Login);
  }
  line = value;
}

void CImap4Client::Login(std::unique_ptr<CSocketConnection> connection, const std::string& user,
                         const std::string& password) {
  const auto refused = [](const std::string& value) {
    return HasLineBreak(value) || value.find('\0') != std::string::npos;
  };
  if (refused(user) || refused(password)) {
    Log().AddError(
        "The user name or the password contains a line break or a NUL character; it was not sent "
        "to the server.");
    throw CMessageException(CMessageException::kImap4Login);
  }
  m_connection = std::move(connection);
  m_tag.clear();
  m_messageCount = 0;
  StartSession();
  ClearListing();

  if (security == ConnectionSecurity::Tls) StartTls();
  ReadReplyLine();
  LogAlert(Line());
  const bool preauthenticated = IsGreeting(Line(), "* PREAUTH");
  if (!preauthenticated && !IsGreeting(Line(), "* OK")) {
    throw CMessageException(CMessageException::kImap4Login,
                            "The IMAP4 server did not accept the session: " + CutBytes(Line(), kQuoted));
  }
  bool loginDisabled = GreetingDisablesLogin(Line());
  if (security == ConnectionSecurity::StartTls) {
    if (preauthenticated) throw CMessageException(CMessageException::kImap4Login, kPreauthInClear);
    Send("STARTTLS");
    if (!ReadUntilTagged({}, nullptr))
      throw CMessageException(CMessageException::kImap4Login, kStartTlsRefused + CutBytes(m_status, kQuoted));
    StartTls();
    // What the server told in clear text may have been put there by anyone on the way.
    loginDisabled = false;
  }

  if (!preauthenticated) {
    if (loginDisabled) throw CMessageException(CMessageException::kImap4Login, kLoginDisabled);
    NewTag();
    {
      // Neither the password nor the server's go-ahead for it reach the log: a mask stands
      // there in their place.
      CHiddenConversation hidden(*this, m_tag + " LOGIN \"" + user + "\" ******");
      std::string line = m_tag + " LOGIN ";
      if (Quotable(user)) {
        line += Quoted(user);
      } else {
        SendLiteral(line, user);
      }
      line += ' ';
      if (Quotable(password)) {
        line += Quoted(password);
      } else {
        SendLiteral(line, password);
      }
      SendCommand(line);
    }
    m_command = "LOGIN";
    // Nothing more goes out before LOGIN's answer: a server may hand the connection to another
    // process once it has logged in, and what was sent meanwhile is lost with the first one.
    // Untagged data (capabilities, alerts) may come first.
    if (!ReadUntilTagged({}, nullptr)) throw CMessageException(CMessageException::kImap4Login);
  }

  // SELECT and, before a check, the listing go in one flight.
  std::vector<std::string> commands = {"SELECT INBOX"};
  if (listAtLogin) commands.push_back(kListing);
  const std::vector<CPending> pending = SendFlight(commands);
  Expect(pending[0]);
  ReadOk({}, nullptr);
  if (listAtLogin) {
    Expect(pending[1]);
    ReadListingReply(true);
    m_prefetched = true;
  }
}

void CImap4Client::Logout() {
  // Without deleted messages to remove the server has nothing to do for CLOSE that the hang-up
  // does not do as well.
  EndSession([this] { Send("CLOSE"); }, [this] { ReadUntilTagged({}, nullptr); });
}

bool CImap4Client::GetNextSummary(bool& first, CMessageSummary& summary) {
  if (first) {
    m_headers.clear();
    // A session kept from an earlier check asks the server what changed since: the answer to
    // NOOP carries the EXISTS and EXPUNGE that SELECT would have.
    const CWalkStart start = BeginWalk(first);
    if (m_listed && !start.prefetched) {
      if (start.kept) {
        // A server may list before it looks for new mail (Dovecot works on pipelined commands
        // together, and its listing lines can come before NOOP's answer): when the mailbox
        // changed, the listing is asked once more, after the change is known.
        const std::vector<CPending> pending = SendFlight({"NOOP", kListing});
        m_changed = false;
        ClearListing();
        Expect(pending[0]);
        ReadOk({}, [this] { ListingResponse(); });
        Expect(pending[1]);
        ReadListingReply(false);
        if (m_changed) {
          Send(kListing);
          ReadListingReply(true);
        }
      } else if (GetMessageCount() > 0) {
        Send(kListing);
        ReadListingReply(true);
      } else {
        ClearListing();
      }
    } else if (!m_listed && start.kept) {
      Send("NOOP");
      ReadOk({}, nullptr);
    }
    m_cursor = 0;
    m_walkedUid = 0;
    if (m_listed) FetchUnknownHeaders();
  }
  summary.ClearHeaderFields();

  if (!m_listed) {
    for (;;) {
      ++m_cursor;
      if (m_cursor > GetMessageCount() || m_cursor <= 0) return false;
      const bool found = FetchSummary(summary);
      // A message expunged while it was fetched is passed over; what came of it may belong to
      // the message that took its number.
      if (!m_cursorGone) return found;
      summary.ClearHeaderFields();
    }
  }
  // The walk goes over what the listing holds, whatever count the server claimed; an EXPUNGE
  // in any answer meanwhile takes its message out.
  for (auto next = m_listing.upper_bound(m_walkedUid); next != m_listing.end();
       next = m_listing.upper_bound(m_walkedUid)) {
    const std::uint64_t uid = next->first;
    const CListedMessage listed = next->second;
    m_walkedUid = uid;
    summary.ClearHeaderFields();
    summary.identity = std::to_string(uid);
    summary.size = listed.size;
    // The check reads nothing more of a message it knows or that is read already.
    if (listed.seen || Known(summary.identity)) return true;
    auto header = m_headers.find(uid);
    if (header == m_headers.end()) {
      // Left out of the fetch for all or beyond its budget: asked on its own. Nothing for it
      // means it has gone since the listing.
      std::size_t budget = kHeaderBudget;
      if (!FetchHeaderFields(summary.identity, budget)) continue;
      header = m_headers.find(uid);
      if (header == m_headers.end()) continue;
    }
    CHeaderNotes notes;
    ParseHeaderText(header->second, summary, notes);
    m_headers.erase(header);
    LogHeaderNotes(notes, summary.identity);
    SetHeaderDefaults(summary);
    return true;
  }
  return false;
}

bool CImap4Client::FetchSummary(CMessageSummary& summary) {
  m_cursorGone = false;
  Send(FormatText("FETCH %ld RFC822.HEADER", m_cursor));
  bool header = false;
  CHeaderNotes notes;
  // Only this message's response counts: an unsolicited FETCH of another one is not merged in.
  ReadOk({"RFC822.HEADER", m_cursor, kHeaderKeep, nullptr}, [&] {
    if (header || FetchNumber(m_response) != m_cursor) return;
    std::string quoted;
    if (m_hasLiteral) {
      ParseHeaderText(m_literal, summary, notes);
      header = true;
    } else if (QuotedItem(m_response, "RFC822.HEADER", quoted)) {
      ParseHeaderText(quoted, summary, notes);
      header = true;
    }
  });
  if (m_cursorGone) return false;
  SetHeaderDefaults(summary);
  LogHeaderNotes(notes, "number " + std::to_string(m_cursor));

  bool haveUid = false;
  Send(FormatText("FETCH %ld UID", m_cursor));
  ReadOk({}, [&] {
    std::int64_t uid = 0;
    if (FetchNumber(m_response) == m_cursor && ItemNumber(m_response, "UID", uid)) {
      summary.identity = std::to_string(uid);
      haveUid = true;
    }
  });
  if (m_cursorGone) return false;

  summary.size = 0;
  Send(FormatText("FETCH %ld RFC822.SIZE", m_cursor));
  ReadOk({}, [&] {
    std::int64_t size = 0;
    if (FetchNumber(m_response) == m_cursor && ItemNumber(m_response, "RFC822.SIZE", size))
      summary.size = size;
  });
  // A message the server gives no UID for is not there: the count claimed more than it holds.
  return haveUid;
}

void CImap4Client::ReadListingReply(bool fresh) {
  if (fresh) ClearListing();
  m_headers.clear();
  if (!ReadUntilTagged({}, [this] { ListingResponse(); })) {
    ClearListing();
    // An empty mailbox has nothing to list, whatever the server thinks of the range.
    if (GetMessageCount() > 0) ThrowRefused();
  }
}

void CImap4Client::ListingResponse() {
  const long number = FetchNumber(m_response);
  // The count is the last one reported, EXISTS in this very reply included.
  if (number < 1 || number > GetMessageCount()) return;
  std::int64_t uid = 0;
  if (!ItemNumber(m_response, "UID", uid) || uid <= 0) return;
  auto listed = m_listing.find(static_cast<std::uint64_t>(uid));
  auto numbered = m_numbers.find(number);
  const bool newNumber = numbered == m_numbers.end();
  if ((listed == m_listing.end() && m_listing.size() >= kMaxListed) ||
      (newNumber && m_numbers.size() >= kMaxListed)) {
    throw CMessageException(CMessageException::kImap4General,
                            FormatText("The IMAP4 server listed more than %lu messages; the watcher "
                                       "reads mailboxes of up to that many.",
                                       static_cast<unsigned long>(kMaxListed)));
  }
  if (newNumber) {
    m_numbers.insert({number, static_cast<std::uint64_t>(uid)});
  } else {
    numbered->uid = static_cast<std::uint64_t>(uid);
  }
  if (listed == m_listing.end())
    listed = m_listing.emplace(static_cast<std::uint64_t>(uid), CListedMessage{}).first;
  // A later line about the same message (flags changed meanwhile) updates what it names.
  std::int64_t size = 0;
  if (ItemNumber(m_response, "RFC822.SIZE", size)) listed->second.size = size;
  const std::size_t flags = FindNoCase(m_response, "FLAGS (");
  if (flags != std::string::npos) listed->second.seen = HasSeenFlag(m_response, flags);
}

void CImap4Client::FetchUnknownHeaders() {
  std::vector<std::string> sets(1);
  std::uint64_t runStart = 0, runEnd = 0;
  auto closeRun = [&] {
    if (runStart == 0) return;
    std::string range = std::to_string(runStart);
    if (runEnd != runStart) range += ":" + std::to_string(runEnd);
    if (!sets.back().empty() && sets.back().size() + range.size() >= kMaxUidSet) sets.emplace_back();
    if (!sets.back().empty()) sets.back() += ',';
    sets.back() += range;
    runStart = 0;
  };
  for (const auto& [uid, listed] : m_listing) {
    if (listed.seen || Known(std::to_string(uid))) {
      closeRun();
      continue;
    }
    // Neighbours in the listing have no UID of another message between them: one range.
    if (runStart == 0) runStart = uid;
    runEnd = uid;
  }
  closeRun();
  std::size_t budget = kHeaderBudget;
  for (const std::string& set : sets)
    if (!set.empty()) FetchHeaderFields(set, budget);
}

bool CImap4Client::FetchHeaderFields(const std::string& uidSet, std::size_t& budget) {
  Send("UID FETCH " + uidSet + " (" + kHeaderFieldsItem + ")");
  bool any = false;
  for (;;) {
    const std::size_t keep = std::min(kHeaderKeep, budget);
    ReadResponse({"BODY[HEADER", 0, keep, nullptr});
    if (IsTagged(m_response)) {
      m_status = m_response.substr(6);
      break;
    }
    if (m_response[0] != '*') continue;
    TrackMailbox();
    if (!m_hasLiteral) continue;
    // A literal cut short by the budget rather than by the walk's own limit is not kept: that
    // message is asked on its own.
    if (m_literal.size() < m_literalSize && keep < kHeaderKeep) continue;
    // Only a message that was asked: a response without a UID, or with another one, names
    // nothing the walk can place.
    std::int64_t value = 0;
    if (!ItemNumber(m_response, "UID", value) || value <= 0) continue;
    const auto uid = static_cast<std::uint64_t>(value);
    auto listed = m_listing.find(uid);
    if (listed == m_listing.end() || listed->second.seen || Known(std::to_string(uid)) ||
        m_headers.count(uid))
      continue;
    budget -= std::min(budget, m_literal.size());
    m_headers[uid] = std::move(m_literal);
    m_literal.clear();
    any = true;
  }
  if (!PositiveStatus(m_status)) ThrowRefused();
  return any;
}

bool CImap4Client::FindMessage(const std::string& identity, bool* seen) {
  if (seen) *seen = false;
  if (!IsUid(identity)) return false;
  Send("UID FETCH " + identity + " FLAGS");
  long found = -1;
  bool isSeen = false;
  ReadOk({}, [&] {
    std::int64_t n = 0;
    std::string word;
    // Within this answer the number is the server's present one: an EXPUNGE after the FETCH
    // either takes the message or moves it down.
    if (found > 0 && NumberedData(m_response, n, word) && EqualsNoCase(word, "EXPUNGE")) {
      if (n == found) {
        found = -1;
      } else if (n >= 1 && n < found) {
        --found;
      }
      return;
    }
    const long number = FetchNumber(m_response);
    std::int64_t uid = 0;
    if (number <= 0 || !ItemNumber(m_response, "UID", uid) || std::to_string(uid) != identity) return;
    found = number;
    isSeen = HasSeenFlag(m_response, FindNoCase(m_response, "FLAGS ("));
  });
  if (seen) *seen = found > 0 && isSeen;
  return found > 0;
}

bool CImap4Client::IsUnread(const std::string& identity) {
  // During a listed walk the listing's flags answer.
  if (m_known && m_listed && IsUid(identity)) {
    auto listed = m_listing.find(std::stoull(identity));
    if (listed != m_listing.end()) return !listed->second.seen;
  }
  bool seen = false;
  return FindMessage(identity, &seen) && !seen;
}

// Every command of an action names the message by UID: a message number learnt in an earlier
// answer may name another message by now, since any answer may carry an EXPUNGE.
bool CImap4Client::GetMessageText(CMessageSummary& summary, bool markRead) {
  const std::size_t capacity = TextCapacity(summary.size);
  bool seen = false;
  if (!FindMessage(summary.identity, &seen)) return false;
  const std::uint64_t uid = std::stoull(summary.identity);

  // BODY.PEEK leaves the read flag alone: a session that ends before the STORE below has
  // changed nothing on the server.
  Send("UID FETCH " + summary.identity + " BODY.PEEK[TEXT]");
  std::string piece, text;
  bool arrived = false;
  bool truncated = false;
  const bool positive =
      ReadUntilTagged({"BODY[TEXT]", 0, capacity, &piece, TextAllowance(summary.size), uid}, [&] {
        // A server may name the UID after the text: only a whole response tells whose it is.
        if (arrived || FetchNumber(m_response) <= 0 || !NamesUid(m_response, uid)) return;
        if (m_hasLiteral) {
          arrived = true;
          truncated = m_literalSize > piece.size();
          text = std::move(piece);
          return;
        }
        if (QuotedItem(m_response, "BODY[TEXT]", text)) {
          arrived = true;
          truncated = text.size() > capacity;
          if (truncated) text.resize(capacity);
        }
      });

  if (truncated) {
    const std::string marker(kTruncatedMarker);
    std::size_t start = text.empty() ? 0 : text.size() - 1;
    if (start + marker.size() > capacity) start = capacity >= marker.size() ? capacity - marker.size() : 0;
    text.resize(start);
    text += marker;
    if (text.size() > capacity) text.resize(capacity);
  }
  // BODY[TEXT] carries no header: the body is the whole text.
  summary.text.SetText(std::move(text), 0);
  const bool result = positive && arrived;

  if (result && markRead && !seen) {
    Send("UID STORE " + summary.identity + " +FLAGS.SILENT (\\Seen)");
    if (!ReadUntilTagged({}, nullptr)) return false;
    seen = true;
  }
  auto listed = m_listing.find(uid);
  if (listed != m_listing.end()) listed->second.seen = seen;
  return result;
}

bool CImap4Client::DeleteMessage(const std::string& identity) {
  if (!IsUid(identity)) return false;
  Send("UID STORE " + identity + " +FLAGS (\\Deleted)");
  const std::uint64_t uid = std::stoull(identity);
  bool deleted = false;
  MarkDeleted();
  // The answer's FETCH names the UID it changed; none means the message is no longer there.
  const bool positive = ReadUntilTagged({}, [&] {
    if (FetchNumber(m_response) > 0 && NamesUid(m_response, uid)) deleted = true;
  });
  return positive && deleted;
}

}  // namespace tw
