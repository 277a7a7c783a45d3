#include "imap4_client.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <vector>

#include "activity_log.h"
#include "header_parsers.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "text.h"

namespace tw {

namespace {

constexpr const char* kTruncatedMarker = "\r\n----message truncated----\r\n";
// No header or message the watcher reads comes near this; a larger count is a broken reply,
// and reading it away would hold the check for as long as the server cares to send.
constexpr std::uint64_t kMaxLiteral = std::uint64_t{1} << 30;
// Of a header literal only this much is parsed; the rest is read and dropped.
constexpr std::size_t kHeaderKeep = 1 << 20;

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A decimal number at text[pos], clamped instead of overflowing; pos moves past it. 64 bits,
// since a UID is an unsigned 32-bit number and long has 32 bits on Windows.
bool ReadNumber(const std::string& text, std::size_t& pos, std::int64_t& value) {
  if (pos >= text.size() || !IsDigit(text[pos])) return false;
  std::int64_t v = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos)
    v = v > (INT64_MAX - 9) / 10 ? INT64_MAX : v * 10 + (text[pos] - '0');
  value = v;
  return true;
}

void SkipBlanks(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

// The message number of an untagged line "* N ...", or -1.
long UntaggedNumber(const std::string& line) {
  if (line.size() < 3 || line[0] != '*' || line[1] != ' ') return -1;
  std::size_t pos = 2;
  std::int64_t n = 0;
  if (!ReadNumber(line, pos, n)) return -1;
  if (pos < line.size() && line[pos] != ' ') return -1;
  return n > LONG_MAX ? LONG_MAX : static_cast<long>(n);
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
    if (ReadNumber(line, pos, value)) return true;
  }
  return false;
}

bool HasPrefix(const std::string& line, const char* prefix) {
  std::size_t n = std::char_traits<char>::length(prefix);
  return line.size() >= n && EqualsNoCase(line.substr(0, n), prefix);
}

bool PositiveStatus(const std::string& status) {
  return status.size() >= 2 && EqualsNoCase(status.substr(0, 2), "OK");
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

void ParseHeaderLine(const std::string& line, CMessageSummary& summary) {
  if (HasPrefix(line, "From:")) ParseAddress(line.substr(5), summary.from);
  if (HasPrefix(line, "To:")) ParseAddressList(line.substr(3), summary.recipients, CMailAddress::kTo);
  if (HasPrefix(line, "Reply-To:")) {
    ParseAddress(line.substr(9), summary.replyTo);
    summary.replyTo.kind = CMailAddress::kTo;
  }
  if (HasPrefix(line, "Cc:")) ParseAddressList(line.substr(3), summary.recipients, CMailAddress::kCc);
  if (HasPrefix(line, "Bcc:")) ParseAddressList(line.substr(4), summary.recipients, CMailAddress::kBcc);
  if (HasPrefix(line, "Subject:")) {
    std::size_t pos = 8;
    SkipBlanks(line, pos);
    summary.subject = CutChars(line.substr(pos), CMessageSummary::kMaxSubjectChars);
  }
  if (HasPrefix(line, "Date:")) summary.dateReceived = ConvertDate(line.substr(5));
}

// Whether the FLAGS list of a FETCH line holds \Seen.
bool HasSeenFlag(const std::string& line) {
  std::size_t flags = FindNoCase(line, "FLAGS (");
  if (flags == std::string::npos) return false;
  const std::size_t close = line.find(')', flags);
  const std::size_t seen = FindNoCase(line, "\\Seen", flags);
  return seen != std::string::npos && (close == std::string::npos || seen + 5 <= close);
}

void ParseHeaderText(const std::string& text, CMessageSummary& summary) {
  // Lines of the literal are the header's physical lines: a folded header counts with its
  // first line only.
  ForEachLine(text, [&](const std::string& l, bool) { ParseHeaderLine(l, summary); });
}

void SetHeaderDefaults(CMessageSummary& summary) {
  if (summary.from.address.empty()) summary.from.address = "Unknown";
  if (summary.subject.empty()) summary.subject = "None";
  if (summary.dateReceived.empty()) summary.dateReceived = "0000/00/00 00:00:00";
}

// What the walk lists of every message.
constexpr const char* kListingItems = "(UID RFC822.SIZE FLAGS)";
// The fields ParseHeaderLine reads; BODY.PEEK leaves the read flag alone.
constexpr const char* kHeaderFieldsItem = "BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE)]";
// A UID set longer than this is split over several commands: servers limit command lines,
// some to 8000 bytes.
constexpr std::size_t kMaxUidSet = 4000;
// All header fields of one walk held at once stay below this; beyond it a message's fields are
// asked on their own when the walk reaches it.
constexpr std::size_t kHeaderBudget = std::size_t{64} << 20;

// A UID as the walk writes it: decimal digits only. Anything else names no message, and
// never reaches a command where it could change what the command asks.
bool IsUid(const std::string& identity) {
  if (identity.empty() || identity.size() > 10) return false;
  for (char c : identity)
    if (!IsDigit(c)) return false;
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

void CImap4Client::ReadResponse(std::size_t keep) {
  ReadReplyLine();
  m_hasLiteral = false;
  m_literalSize = 0;
  m_literal.clear();
  const std::string& line = Line();
  if (line.empty() || line.back() != '}' || IsTagged(line)) return;
  std::size_t open = line.rfind('{');
  if (open == std::string::npos || open + 2 >= line.size()) return;
  std::uint64_t size = 0;
  for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
    if (!IsDigit(line[i])) return;
    size = size * 10 + static_cast<std::uint64_t>(line[i] - '0');
    if (size > kMaxLiteral) throw CMessageException(CMessageException::kImap4General);
  }
  m_hasLiteral = true;
  m_literalSize = size;
  Connection().ReadCounted(m_literal, size, keep);
  if (logConversation)
    ForEachLine(m_literal, [this](const std::string& l, bool) { Log().AddInformation(l); });
}

bool CImap4Client::ReadUntilTagged(std::size_t keep, const std::function<void()>& onLine) {
  for (;;) {
    ReadResponse(keep);
    if (IsTagged(Line())) {
      m_status = Line().substr(6);
      return PositiveStatus(m_status);
    }
    if (onLine) onLine();
  }
}

void CImap4Client::Login(const std::string& host, int port, const std::string& user,
                         const std::string& password, std::int32_t timeoutSeconds) {
  Login(CSocketConnection::Connect(host, port, timeoutSeconds), user, password);
}

void CImap4Client::SendLiteral(std::string& line, const std::string& value) {
  SendCommand(line + "{" + std::to_string(value.size()) + "}");
  for (;;) {
    ReadReplyLine();
    if (!Line().empty() && Line()[0] == '+') break;
    if (IsTagged(Line())) throw CMessageException(CMessageException::kImap4Login);
  }
  line = value;
}

void CImap4Client::Login(std::unique_ptr<CSocketConnection> connection, const std::string& user,
                         const std::string& password) {
  static const std::string kRefused("\r\n\0", 3);
  if (user.find_first_of(kRefused) != std::string::npos ||
      password.find_first_of(kRefused) != std::string::npos) {
    Log().AddError(
        "The user name or the password contains a line break or a NUL character; it was not sent "
        "to the server.");
    throw CMessageException(CMessageException::kImap4Login);
  }
  m_connection = std::move(connection);
  m_messageCount = 0;
  ReadReplyLine();  // the greeting; whatever it says, the login is tried

  m_deleted = false;
  m_prefetched = false;
  NewTag();
  const std::string loginTag = m_tag;
  // Neither the password nor the server's go-ahead for it reach the log: the command goes
  // out unlogged and a mask is logged in its place.
  bool logging = logConversation;
  logConversation = false;
  if (logging) Log().AddInformation(m_tag + " LOGIN \"" + user + "\" ******");
  // SELECT follows LOGIN in the same flight, so the login costs one round trip, and before a
  // walk so does the listing; after a refused login the server refuses them too.
  std::string select, listing;
  try {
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
    select = NewTag() + " SELECT INBOX";
    std::vector<std::string> flight = {line, select};
    if (listAtLogin) {
      listing = NewTag() + " FETCH 1:* " + kListingItems;
      flight.push_back(listing);
    }
    SendCommands(flight);
  } catch (...) {
    logConversation = logging;
    throw;
  }
  logConversation = logging;
  if (logging) Log().AddInformation(select);
  if (logging && !listing.empty()) Log().AddInformation(listing);
  const std::string selectTag = select.substr(0, select.find(' '));
  const std::string listingTag = listing.substr(0, listing.find(' '));
  // Servers may send capability data and other untagged lines before the answer.
  m_tag = loginTag;
  const bool loggedIn = ReadUntilTagged(0, nullptr);
  m_tag = selectTag;
  bool counted = false;
  long count = 0;
  bool selected = false;
  try {
    selected = ReadUntilTagged(0, [&] {
      const std::string& l = Line();
      if (counted || UntaggedNumber(l) < 0) return;
      std::size_t pos = 2;
      std::int64_t n = 0;
      ReadNumber(l, pos, n);
      SkipBlanks(l, pos);
      std::size_t end = pos;
      while (end < l.size() && l[end] != ' ') ++end;
      if (EqualsNoCase(l.substr(pos, end - pos), "EXISTS")) {
        count = n > LONG_MAX ? LONG_MAX : static_cast<long>(n);
        counted = true;
      }
    });
    m_messageCount = selected ? count : 0;
    if (!listing.empty()) {
      m_tag = listingTag;
      // An empty mailbox has no message 1: that refusal lists nothing, as nothing is there.
      const bool listed = ReadListingReply();
      m_prefetched = loggedIn;
      m_prefetchedListing = listed;
    }
  } catch (const CSocketException&) {
    // A server may hang up after refusing the login: the login is what failed.
    if (loggedIn) throw;
  }
  if (!loggedIn) {
    m_messageCount = 0;
    throw CMessageException(CMessageException::kImap4Login);
  }
}

void CImap4Client::Logout() {
  if (!m_connection) return;
  try {
    NewTag();
    SendCommand(m_tag + " CLOSE");
    // Only removing deleted messages makes the answer worth a round trip: without them the
    // server has nothing to do for CLOSE that the hang-up does not do as well.
    if (m_deleted) ReadUntilTagged(0, nullptr);
  } catch (const CSocketException&) {
  } catch (const CMessageException&) {
  }
  m_connection.reset();
}

bool CImap4Client::GetNextSummary(bool& first, CMessageSummary& summary) {
  if (first) {
    first = false;
    m_cursor = 1;
    m_headers.clear();
    const bool prefetched = m_prefetched;
    m_prefetched = false;
    // The listing pays off only when known messages can be passed over; a server that refuses
    // it is asked message by message, as before. One asked at login serves the first walk.
    if (m_known && prefetched) {
      m_listed = GetMessageCount() > 0 && m_prefetchedListing;
    } else {
      m_listed = m_known && GetMessageCount() > 0 && ReadListing();
    }
    if (m_listed) FetchUnknownHeaders();
  } else {
    ++m_cursor;
  }
  if (m_cursor > GetMessageCount() || m_cursor <= 0) return false;
  summary.ClearHeaderFields();

  if (m_listed) {
    auto listed = m_listing.find(m_cursor);
    if (listed != m_listing.end() && !listed->second.uid.empty()) {
      summary.identity = listed->second.uid;
      summary.size = listed->second.size;
      // The check reads nothing more of a message it knows or that is read already.
      if (listed->second.seen || m_known->count(summary.identity)) return true;
      auto header = m_headers.find(m_cursor);
      if (header != m_headers.end()) {
        ParseHeaderText(header->second, summary);
        m_headers.erase(header);
        SetHeaderDefaults(summary);
        return true;
      }
      summary.ClearHeaderFields();
    }
  }
  return FetchSummary(summary);
}

bool CImap4Client::FetchSummary(CMessageSummary& summary) {
  NewTag();
  SendCommand(FormatText("%s FETCH %ld RFC822.HEADER", m_tag.c_str(), m_cursor));
  bool ok = ReadUntilTagged(kHeaderKeep, [&] {
    if (m_hasLiteral) {
      ParseHeaderText(m_literal, summary);
    } else {
      ParseHeaderLine(Line(), summary);
    }
  });
  SetHeaderDefaults(summary);
  if (!ok) return false;

  bool haveUid = false;
  NewTag();
  SendCommand(FormatText("%s FETCH %ld UID", m_tag.c_str(), m_cursor));
  // Only this message's line counts: an unsolicited FETCH of another one may carry a UID too.
  ok &= ReadUntilTagged(0, [&] {
    std::int64_t uid = 0;
    if (UntaggedNumber(Line()) == m_cursor && ItemNumber(Line(), "UID", uid)) {
      summary.identity = std::to_string(uid);
      haveUid = true;
    }
  });

  summary.size = 0;
  NewTag();
  SendCommand(FormatText("%s FETCH %ld RFC822.SIZE", m_tag.c_str(), m_cursor));
  ok &= ReadUntilTagged(0, [&] {
    std::int64_t size = 0;
    if (UntaggedNumber(Line()) == m_cursor && ItemNumber(Line(), "RFC822.SIZE", size)) summary.size = size;
  });
  return ok && haveUid;
}

bool CImap4Client::ReadListing() {
  NewTag();
  SendCommand(FormatText("%s FETCH 1:%ld ", m_tag.c_str(), GetMessageCount()) + kListingItems);
  return ReadListingReply();
}

bool CImap4Client::ReadListingReply() {
  const long count = GetMessageCount();
  m_listing.clear();
  m_seenByUid.clear();
  bool ok = ReadUntilTagged(0, [&] {
    const std::string& l = Line();
    const long number = UntaggedNumber(l);
    if (number <= 0 || number > count || FindNoCase(l, "FETCH") == std::string::npos) return;
    // A later line about the same message (flags changed meanwhile) updates what it names.
    CListedMessage& message = m_listing[number];
    std::int64_t value = 0;
    if (ItemNumber(l, "UID", value)) message.uid = std::to_string(value);
    if (ItemNumber(l, "RFC822.SIZE", value)) message.size = value;
    if (FindNoCase(l, "FLAGS (") != std::string::npos) message.seen = HasSeenFlag(l);
  });
  // The read-flag question counts a message as unread only when the server says the fetch
  // completed; so does the listing that answers it.
  if (!ok || FindNoCase(m_status, "completed") == std::string::npos) {
    m_listing.clear();
    return false;
  }
  // Of UIDs listed twice the later message answers, as a UID FETCH would.
  for (long n = 1; n <= count; ++n) {
    auto listed = m_listing.find(n);
    if (listed != m_listing.end() && !listed->second.uid.empty())
      m_seenByUid[listed->second.uid] = listed->second.seen;
  }
  return true;
}

void CImap4Client::FetchUnknownHeaders() {
  const long count = GetMessageCount();
  std::unordered_map<std::string, long> numberByUid;
  std::vector<std::string> sets(1);
  long runStart = 0, runEnd = 0;
  auto closeRun = [&] {
    if (runStart == 0) return;
    std::string range = m_listing[runStart].uid;
    if (runEnd != runStart) range += ":" + m_listing[runEnd].uid;
    if (!sets.back().empty() && sets.back().size() + range.size() >= kMaxUidSet) sets.emplace_back();
    if (!sets.back().empty()) sets.back() += ',';
    sets.back() += range;
    runStart = 0;
  };
  for (long n = 1; n <= count; ++n) {
    auto listed = m_listing.find(n);
    const bool unknown = listed != m_listing.end() && !listed->second.uid.empty() && !listed->second.seen &&
                         !m_known->count(listed->second.uid);
    if (!unknown) {
      closeRun();
      continue;
    }
    numberByUid[listed->second.uid] = n;
    // UIDs ascend with sequence numbers, so a run of neighbours is one UID range.
    if (runStart == 0) runStart = n;
    runEnd = n;
  }
  closeRun();
  if (sets.back().empty()) return;

  std::size_t budget = kHeaderBudget;
  for (const std::string& set : sets) {
    NewTag();
    SendCommand(m_tag + " UID FETCH " + set + " (" + kHeaderFieldsItem + ")");
    for (;;) {
      const std::size_t keep = std::min(kHeaderKeep, budget);
      ReadResponse(keep);
      if (IsTagged(Line())) {
        m_status = Line().substr(6);
        break;
      }
      long number = UntaggedNumber(Line());
      if (!m_hasLiteral || number <= 0 || FindNoCase(Line(), "BODY[HEADER") == std::string::npos) continue;
      // A literal cut short by the budget rather than by the walk's own limit is not kept: that
      // message is asked on its own.
      if (m_literal.size() < m_literalSize && keep < kHeaderKeep) continue;
      std::int64_t uid = 0;
      if (ItemNumber(Line(), "UID", uid)) {
        auto known = numberByUid.find(std::to_string(uid));
        if (known == numberByUid.end()) continue;
        number = known->second;
      }
      budget -= std::min(budget, m_literal.size());
      m_headers[number] = std::move(m_literal);
      m_literal.clear();
    }
  }
}

long CImap4Client::FindMessage(const std::string& identity, bool* seen) {
  if (seen) *seen = false;
  if (!IsUid(identity)) return -1;
  NewTag();
  SendCommand(m_tag + " UID FETCH " + identity + " FLAGS");
  long found = -1;
  bool isSeen = false;
  ReadUntilTagged(0, [&] {
    const std::string& l = Line();
    long number = UntaggedNumber(l);
    std::int64_t uid = 0;
    if (number < 0 || !ItemNumber(l, "UID", uid) || std::to_string(uid) != identity) return;
    found = number;
    isSeen = HasSeenFlag(l);
  });
  if (FindNoCase(m_status, "completed") == std::string::npos) return -1;
  if (seen) *seen = found > 0 && isSeen;
  return found;
}

bool CImap4Client::IsUnread(const std::string& identity) {
  // During a listed walk the listing's flags answer.
  if (m_known && m_listed) {
    auto listed = m_seenByUid.find(identity);
    if (listed != m_seenByUid.end()) return !listed->second;
  }
  bool seen = false;
  return FindMessage(identity, &seen) > 0 && !seen;
}

bool CImap4Client::GetMessageText(CMessageSummary& summary, bool markRead) {
  // The size comes from the server too; the literal's bound keeps a wild one from asking for
  // unbounded memory.
  const std::size_t capacity = summary.size <= 0
                                   ? 0
                                   : static_cast<std::size_t>(std::min<std::uint64_t>(
                                         static_cast<std::uint64_t>(summary.size), kMaxLiteral));
  bool seen = false;
  long number = FindMessage(summary.identity, &seen);
  if (number <= 0) return false;

  NewTag();
  SendCommand(FormatText("%s FETCH %ld RFC822.TEXT", m_tag.c_str(), number));
  std::string text;
  bool truncated = false;
  auto append = [&](const std::string& piece) {
    if (truncated) return;
    if (text.size() + piece.size() > capacity) {
      truncated = true;
      return;
    }
    text += piece;
  };
  bool bodyRead = false;
  bool result = true;
  for (;;) {
    ReadResponse(capacity + 2);
    if (IsTagged(Line())) {
      m_status = Line().substr(6);
      break;
    }
    if (bodyRead || UntaggedNumber(Line()) != number ||
        FindNoCase(Line(), "RFC822.TEXT") == std::string::npos)
      continue;
    bodyRead = true;
    if (m_hasLiteral) {
      ForEachLine(m_literal, [&](const std::string& l, bool complete) { append(complete ? l + "\r\n" : l); });
      if (m_literal.size() < m_literalSize) truncated = true;
      continue;
    }
    // Without a literal there is no count to end the body: it ends at the tagged line, and a
    // ")" right before that closes the FETCH rather than belonging to the text.
    bool closing = false;
    for (;;) {
      ReadReplyLine();
      if (IsTagged(Line())) break;
      if (closing) append(")\r\n");
      closing = Line() == ")";
      if (!closing) append(Line() + "\r\n");
    }
    m_status = Line().substr(6);
    break;
  }
  result = PositiveStatus(m_status) && FindNoCase(m_status, "FETCH completed") != std::string::npos;

  if (truncated) {
    const std::string marker(kTruncatedMarker);
    std::size_t start = text.empty() ? 0 : text.size() - 1;
    if (start + marker.size() > capacity) start = capacity >= marker.size() ? capacity - marker.size() : 0;
    text.resize(start);
    text += marker;
    if (text.size() > capacity) text.resize(capacity);
  }
  // RFC822.TEXT carries no header: the body is the whole text.
  summary.text.SetText(std::move(text), 0);

  auto listed = m_seenByUid.find(summary.identity);
  if (listed != m_seenByUid.end()) listed->second = seen || markRead;
  if (!seen && !markRead) {
    NewTag();
    SendCommand(FormatText("%s STORE %ld -FLAGS.SILENT (\\Seen)", m_tag.c_str(), number));
    ReadUntilTagged(0, nullptr);
  }
  return result;
}

bool CImap4Client::DeleteMessage(const std::string& identity) {
  long number = FindMessage(identity, nullptr);
  if (number <= 0) return false;
  NewTag();
  SendCommand(FormatText("%s STORE %ld +FLAGS (\\Deleted)", m_tag.c_str(), number));
  bool deleted = false;
  m_deleted = true;
  m_prefetched = false;
  bool positive = ReadUntilTagged(0, [&] {
    if (UntaggedNumber(Line()) == number) deleted = true;
  });
  return positive && deleted;
}

}  // namespace tw
