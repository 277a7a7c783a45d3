#include "outgoing_message.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "codecs.h"
#include "encoded_words.h"

namespace tw {

namespace {

// RFC 2047 keeps a line holding encoded words to 76 characters; the other header lines fold at
// the same column, inside RFC 5322's recommended 78.
constexpr std::size_t kFoldColumn = 76;
// RFC 5322's hard limit for a line, without its CR LF.
constexpr std::size_t kMaxLineOctets = 998;
// An encoded word holding one character needs up to this much of a line.
constexpr std::size_t kMinEncodedWord = 24;

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsWritten(const CMailAddress& a) {
  return a.kind == CMailAddress::kTo || a.kind == CMailAddress::kCc;
}

bool IsRecipient(const CMailAddress& a) {
  return IsWritten(a) || a.kind == CMailAddress::kBcc;
}

std::size_t LongestLine(std::string_view text) {
  std::size_t longest = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find("\r\n", start);
    longest = std::max(longest, (end == std::string_view::npos ? text.size() : end) - start);
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return longest;
}

// One header field as it is written, folded as it grows.
class CHeaderLine {
 public:
  explicit CHeaderLine(std::string_view name) : m_text(name), m_column(name.size()) {}

  std::size_t Column() const { return m_column; }
  bool Fresh() const { return m_fresh; }

  void Put(std::string_view text) {
    m_text += text;
    m_column += text.size();
    m_fresh = false;
  }
  // Where a blank separates two parts: the blank starts the next line.
  void Fold() {
    m_text += "\r\n ";
    m_column = 1;
    m_fresh = true;
  }
  // Before a part of width wide, unless the line is still empty or the part fits.
  void FoldUnlessFits(std::size_t wide) {
    if (!m_fresh && m_column + wide > kFoldColumn) Fold();
  }

  // Text that may be folded before any of its blanks; the blank stays, as unfolding expects.
  void PutUnstructured(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = start + 1;
      while (end < text.size() && !IsBlank(text[end])) ++end;
      const std::string_view part = text.substr(start, end - start);
      if (!m_fresh && IsBlank(part[0]) && m_column + part.size() > kFoldColumn) {
        m_text += "\r\n";
        m_column = 0;
      }
      Put(part);
      start = end;
    }
  }

  void PutEncodedWords(std::string_view text) {
    if (m_column + kMinEncodedWord > kFoldColumn) Fold();
    const auto words = mime::EncodeHeaderWords(text, kFoldColumn - std::min(m_column, kFoldColumn));
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i].empty()) {
        Fold();  // no room left for the first word on this line
        continue;
      }
      if (!m_fresh && i > 0) Fold();
      Put(words[i]);
    }
  }

  std::string Finish() const { return m_text + "\r\n"; }

 private:
  std::string m_text;
  std::size_t m_column;
  bool m_fresh = true;  // nothing written since the field name or the last fold
};

// A subject, reply ids and the like: as they are unless non-ASCII or too long to fold within
// a line's limit (a word of a thousand letters), then as encoded words.
std::string UnstructuredField(std::string_view name, std::string_view value) {
  if (IsAscii(value)) {
    CHeaderLine plain(name);
    plain.PutUnstructured(value);
    std::string text = plain.Finish();
    if (LongestLine(text) <= kMaxLineOctets + 2) return text;
  }
  CHeaderLine encoded(name);
  encoded.PutEncodedWords(value);
  return encoded.Finish();
}

std::string QuotedName(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

void PutMailbox(CHeaderLine& line, const std::string& address, const std::string& name) {
  const std::string angle = "<" + address + ">";
  if (name.empty()) {
    line.FoldUnlessFits(angle.size());
    line.Put(angle);
    return;
  }
  const std::string quoted = QuotedName(name);
  if (IsAscii(name) && quoted.size() + angle.size() < kMaxLineOctets / 2) {
    line.FoldUnlessFits(quoted.size());
    line.Put(quoted);
  } else {
    line.PutEncodedWords(name);
  }
  if (line.Column() + 1 + angle.size() > kFoldColumn)
    line.Fold();
  else
    line.Put(" ");
  line.Put(angle);
}

std::string AddressField(std::string_view name, const std::vector<CMailAddress>& recipients, int kind) {
  CHeaderLine line(name);
  bool first = true;
  for (const auto& r : recipients) {
    if (r.kind != kind) continue;
    if (!first) line.Put(",");
    PutMailbox(line, r.address, r.name);
    first = false;
  }
  return first ? std::string() : line.Finish();
}

std::string DateField(std::time_t now, std::int32_t utcOffsetMinutes) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::int64_t local = static_cast<std::int64_t>(now) + std::int64_t{utcOffsetMinutes} * 60;
  const std::int64_t days = (local >= 0 ? local : local - 86399) / 86400;
  const std::int64_t seconds = local - days * 86400;
  // Days since 1970-01-01 to a civil date (proleptic Gregorian), by 400-year eras.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const int weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  const std::int32_t offset = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
  char text[80];
  std::snprintf(text, sizeof text, "Date: %s, %d %s %04lld %02d:%02d:%02d %c%02d%02d\r\n", kDays[weekday],
                day, kMonths[month - 1], static_cast<long long>(year), static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                utcOffsetMinutes < 0 ? '-' : '+', static_cast<int>(offset / 60 % 100),
                static_cast<int>(offset % 60));
  return text;
}

std::string MessageIdField(const COutgoingMessage& message, const COutgoingOptions& options) {
  const std::size_t at = message.fromAddress.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : message.fromAddress.substr(at + 1);
  if (domain.empty()) domain = "localhost";
  return "Message-ID: <" + options.uniquePart + "@" + domain + ">\r\n";
}

// Every line end as CR LF, and one at the end.
std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out.push_back(text[i]);
    }
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

}  // namespace

std::string CheckOutgoingMessage(const COutgoingMessage& message) {
  if (message.fromAddress.empty()) return "The account has no e-mail address to send from.";
  if (std::none_of(message.recipients.begin(), message.recipients.end(), IsRecipient))
    return "The message has no recipients.";
  const char* const kNotSent = " holds a line break; the message was not sent.";
  if (HasLineBreak(message.subject)) return std::string("The subject") + kNotSent;
  if (HasLineBreak(message.fromAddress)) return std::string("The sender's e-mail address") + kNotSent;
  if (HasLineBreak(message.fromName)) return std::string("The sender's name") + kNotSent;
  for (const auto& r : message.recipients) {
    if (HasLineBreak(r.address)) return std::string("A recipient's e-mail address") + kNotSent;
    // A cut address would name another mailbox: one longer than servers take goes nowhere.
    if (r.address.size() > CMailAddress::kMaxSendableAddressBytes)
      return "A recipient's e-mail address is longer than mail servers take (" +
             std::to_string(CMailAddress::kMaxSendableAddressBytes) + " bytes); the message was not sent: <" +
             r.address + ">";
    if (HasLineBreak(r.name)) return std::string("The name of recipient <" + r.address + ">") + kNotSent;
  }
  if (HasLineBreak(message.thread.inReplyTo) || HasLineBreak(message.thread.references))
    return std::string("The identity of the message replied to") + kNotSent;
  return {};
}

std::string FormatOutgoingMessage(const COutgoingMessage& message, const COutgoingOptions& options) {
  std::string text = UnstructuredField("Subject: ", message.subject);
  CHeaderLine from("From: ");
  PutMailbox(from, message.fromAddress, message.fromName);
  text += from.Finish();
  text += AddressField("TO: ", message.recipients, CMailAddress::kTo);
  text += AddressField("CC: ", message.recipients, CMailAddress::kCc);
  text += DateField(options.now, options.utcOffsetMinutes);
  text += MessageIdField(message, options);
  if (!message.thread.inReplyTo.empty()) text += UnstructuredField("In-Reply-To: ", message.thread.inReplyTo);
  if (!message.thread.references.empty())
    text += UnstructuredField("References: ", message.thread.references);

  const std::string body = NormaliseLineEnds(message.text);
  const bool linesFit = LongestLine(body) <= kMaxLineOctets;
  const bool noNul = body.find('\0') == std::string::npos;
  const char* encoding = "quoted-printable";
  if (linesFit && noNul && IsAscii(body))
    encoding = "7bit";
  else if (linesFit && noNul && options.eightBitMime)
    encoding = "8bit";
  text += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: ";
  text += encoding;
  text += "\r\n\r\n";
  text += std::string_view(encoding) == "quoted-printable" ? mime::EncodeQuotedPrintable(body) : body;
  return text;
}

}  // namespace tw
