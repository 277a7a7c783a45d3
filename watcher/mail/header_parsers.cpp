#include "header_parsers.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>

#include "clock.h"
#include "encoded_words.h"
#include "reply_text.h"
#include "text.h"

namespace tw {

namespace {

std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// The text a person reads: encoded words and raw 8-bit bytes decoded to UTF-8.
std::string DecodeText(std::string_view text, CHeaderNotes* notes) {
  mime::CDecodedText decoded = mime::DecodeHeaderText(text);
  if (notes) notes->AddUnknownCharsets(decoded.unknownCharsets);
  return std::move(decoded.text);
}

}  // namespace

void CHeaderNotes::AddUnknownCharsets(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (unknownCharsets.size() >= mime::kMaxReportedCharsets) return;
    if (std::none_of(unknownCharsets.begin(), unknownCharsets.end(),
                     [&](const std::string& known) { return EqualsNoCase(known, name); }))
      unknownCharsets.push_back(name);
  }
}

std::size_t ParseAddress(std::string_view value, CMailAddress& target, NameText nameText,
                         CHeaderNotes* notes) {
  const std::string_view text = UpToNul(value);
  const std::size_t n = text.size();
  std::size_t p = 0;
  while (p < n && IsSpaceAscii(text[p])) ++p;
  const std::size_t start = p;
  std::size_t token = p;
  bool quoted = false;
  while (p < n) {
    const char c = text[p];
    if (c == '<' || c == ';' || (c == ',' && !quoted)) break;
    if (c == '"' && !quoted) {
      quoted = true;
      token = p + 1;
      // The character after an opening quote is never examined, so `"<` does not stop the scan.
      p = std::min(p + 2, n);
      continue;
    }
    if (c == '"') quoted = false;
    ++p;
  }

  std::string name;
  std::size_t addressStart = token;
  if (p < n && text[p] == '<') {
    std::size_t end = p;
    while (end > start + 1 && (IsSpaceAscii(text[end - 1]) || text[end - 1] == '"')) --end;
    // The backwards cut may run past the token start (as in `"a" " <b>`): the name is then empty.
    if (token < end) {
      const std::string_view written = text.substr(token, end - token);
      name = nameText == NameText::kDecoded ? DecodeText(written, notes) : std::string(written);
    }
    addressStart = p + 1;
  }

  std::size_t q = addressStart;
  while (q < n && text[q] != '>' && text[q] != ',' && text[q] != ';') ++q;
  target.address =
      CutBytes(std::string(text.substr(addressStart, q - addressStart)), CMailAddress::kMaxAddressBytes);
  target.name = CutChars(name, CMailAddress::kMaxNameChars);

  std::size_t next = q < n ? q + 1 : n;
  while (next < n && (IsSpaceAscii(text[next]) || text[next] == ',' || text[next] == ';')) ++next;
  return next < n ? next : value.size();
}

void ParseAddressList(std::string_view value, std::vector<CMailAddress>& list, int kind, NameText nameText,
                      CHeaderNotes* notes) {
  std::string_view cursor = UpToNul(value);
  while (!cursor.empty() && list.size() < kMaxRecipients) {
    CMailAddress address(kind);
    cursor.remove_prefix(ParseAddress(cursor, address, nameText, notes));
    if (address.address.empty()) break;
    list.push_back(std::move(address));
  }
}

namespace {

// A threading field goes back out in the header of a reply: one that would not fit a header
// line there, or that would break the line, is dropped rather than cut into a wrong identity.
std::string ThreadingValue(std::string_view value) {
  value = UpToNul(value);
  std::size_t begin = SkipBlanks(value, 0);
  std::size_t end = value.size();
  while (end > begin && IsBlank(value[end - 1])) --end;
  value = value.substr(begin, end - begin);
  if (value.size() > kMaxThreadingFieldChars || value.find_first_of("\r\n") != std::string_view::npos)
    return {};
  return std::string(value);
}

}  // namespace

void ParseHeaderLine(std::string_view line, CMessageSummary& summary, HeaderFields fields,
                     CHeaderNotes* notes) {
  if (HasPrefixNoCase(line, "Subject:")) summary.SetSubject(DecodeText(line.substr(8), notes));
  if (HasPrefixNoCase(line, "From:")) ParseAddress(line.substr(5), summary.from, NameText::kDecoded, notes);
  if (HasPrefixNoCase(line, "Reply-To:")) {
    ParseAddress(line.substr(9), summary.replyTo, NameText::kDecoded, notes);
    summary.replyTo.kind = CMailAddress::kTo;
  }
  if (HasPrefixNoCase(line, "To:"))
    ParseAddressList(line.substr(3), summary.recipients, CMailAddress::kTo, NameText::kDecoded, notes);
  if (HasPrefixNoCase(line, "Cc:"))
    ParseAddressList(line.substr(3), summary.recipients, CMailAddress::kCc, NameText::kDecoded, notes);
  if (HasPrefixNoCase(line, "Bcc:"))
    ParseAddressList(line.substr(4), summary.recipients, CMailAddress::kBcc, NameText::kDecoded, notes);
  if (HasPrefixNoCase(line, "Date:")) summary.dateReceived = ConvertDate(line.substr(5));
  if (HasPrefixNoCase(line, "Message-ID:")) summary.messageId = ThreadingValue(line.substr(11));
  if (HasPrefixNoCase(line, "References:")) summary.references = ThreadingValue(line.substr(11));
  if (fields != HeaderFields::kEnvelopeAndMime) return;
  if (HasPrefixNoCase(line, "Content-Type:"))
    summary.SetContentType(std::string(line.substr(SkipBlanks(line, 13))));
  if (HasPrefixNoCase(line, "MIME-Version:"))
    summary.SetMimeVersion(std::string(line.substr(SkipBlanks(line, 13))));
}

namespace {

// Numbers from a header are read exactly below this size. A larger one makes the date
// unrepresentable (only an equally absurd zone could pull it back into range), and the limit
// keeps every later sum inside 64 bits.
constexpr std::int64_t kNumberLimit = 1'000'000'000'000'000;

// 3000/12/31 23:59:59 UTC, the latest instant the Windows C runtime converts to local time;
// the native build keeps the same range so that both give the same texts.
constexpr std::int64_t kLatestInstant = 32535215999;

class CDateReader {
 public:
  explicit CDateReader(std::string_view text) : m_text(UpToNul(text)) {}

  bool Overflowed() const { return m_overflow; }
  char At(std::size_t ahead) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }
  void Skip(std::size_t count) { m_pos = std::min(m_text.size(), m_pos + count); }
  void SkipSpace() {
    while (m_pos < m_text.size() && IsSpaceAscii(m_text[m_pos])) ++m_pos;
  }
  std::string_view Take(std::size_t count) const { return m_text.substr(m_pos, count); }

  std::int64_t Digits() {
    std::int64_t value = 0;
    while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
      const int digit = m_text[m_pos] - '0';
      if (value <= (kNumberLimit - digit) / 10)
        value = value * 10 + digit;
      else
        m_overflow = true;
      ++m_pos;
    }
    return value;
  }

  std::string_view Word() {
    const std::size_t from = m_pos;
    while (m_pos < m_text.size() && !IsSpaceAscii(m_text[m_pos])) ++m_pos;
    return m_text.substr(from, m_pos - from);
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
  bool m_overflow = false;
};

int MonthIndex(std::string_view name) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (EqualsNoCase(std::string(name), kMonths[i])) return i;
  return 0;
}

// Offsets in hours; the military letters run the way RFC 822 printed them.
bool NamedZoneHours(std::string_view zone, int& hours) {
  static const struct {
    const char* name;
    int hours;
  } kZones[] = {{"UT", 0},   {"GMT", 0},  {"EST", -5}, {"EDT", -4}, {"CST", -6},
                {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const auto& z : kZones) {
    if (EqualsNoCase(std::string(zone), z.name)) {
      hours = z.hours;
      return true;
    }
  }
  if (zone.size() != 1) return false;
  const char c = ToLowerAscii(zone[0]);
  if (c >= 'a' && c <= 'i')
    hours = -(c - 'a' + 1);
  else if (c >= 'k' && c <= 'm')
    hours = -(c - 'k' + 10);
  else if (c >= 'n' && c <= 'y')
    hours = c - 'n' + 1;
  else if (c == 'z')
    hours = 0;
  else
    return false;
  return true;
}

// False when the zone is a number too long to read.
bool ZoneMinutes(std::string_view zone, std::int64_t& minutes) {
  int hours = 0;
  if (NamedZoneHours(zone, hours)) {
    minutes = hours * 60;
    return true;
  }
  CDateReader number(zone);
  bool negative = false;
  if (number.At(0) == '+' || number.At(0) == '-') {
    negative = number.At(0) == '-';
    number.Skip(1);
  }
  std::int64_t hhmm = number.Digits();
  if (negative) hhmm = -hhmm;
  // Division and remainder truncate toward zero, so -0530 is -330 minutes.
  minutes = hhmm / 100 * 60 + hhmm % 100;
  return !number.Overflowed();
}

bool CheckedAdd(std::int64_t a, std::int64_t b, std::int64_t& sum) {
  if ((b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) ||
      (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b))
    return false;
  sum = a + b;
  return true;
}

// b must be positive.
bool CheckedMul(std::int64_t a, std::int64_t b, std::int64_t& product) {
  if (a > std::numeric_limits<std::int64_t>::max() / b || a < std::numeric_limits<std::int64_t>::min() / b)
    return false;
  product = a * b;
  return true;
}

// Days from 1970-01-01 to the first of a month (1..12) of a year at or after year 0.
std::int64_t DaysToMonthStart(std::int64_t year, int month) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool ToLocalTime(std::int64_t instant, std::tm& local) {
  if (instant < 0 || instant > kLatestInstant) return false;
  if (instant > std::numeric_limits<std::time_t>::max()) return false;
  const std::time_t t = static_cast<std::time_t>(instant);
#ifdef _WIN32
  return localtime_s(&local, &t) == 0;
#else
  return localtime_r(&t, &local) != nullptr;
#endif
}

}  // namespace

std::string ConvertDate(std::string_view value) {
  CDateReader r(value);
  r.SkipSpace();
  if (r.At(3) == ',') {
    r.Skip(4);
    r.SkipSpace();
  }
  const std::int64_t day = r.Digits();
  r.Skip(1);
  r.SkipSpace();
  const int month = MonthIndex(r.Take(3)) + 1;
  r.Skip(3);
  r.SkipSpace();
  std::int64_t year = r.Digits();
  r.Skip(1);
  if (year < 50)
    year += 2000;
  else if (year <= 1900)
    year += 1900;
  r.SkipSpace();
  const std::int64_t hour = r.Digits();
  r.Skip(1);
  const std::int64_t minute = r.Digits();
  std::int64_t second = 0;
  if (r.At(0) == ':') {
    r.Skip(1);
    second = r.Digits();
  }
  r.SkipSpace();
  std::int64_t offsetMinutes = 0;
  if (!ZoneMinutes(r.Word(), offsetMinutes) || r.Overflowed()) return kUnrepresentableDate;

  // Fields past their range carry over as the calendar functions do: day 0 is the last day of
  // the month before, hour 25 the next day.
  std::int64_t instant = 0, daySeconds = 0, hourSeconds = 0;
  const std::int64_t days = DaysToMonthStart(year, month) + day - 1;
  if (!CheckedMul(days, 86400, daySeconds) || !CheckedMul(hour, 3600, hourSeconds) ||
      !CheckedAdd(daySeconds, hourSeconds, instant) || !CheckedAdd(instant, minute * 60 + second, instant) ||
      !CheckedAdd(instant, -offsetMinutes * 60, instant))
    return kUnrepresentableDate;

  std::tm local{};
  if (!ToLocalTime(instant, local)) return kUnrepresentableDate;
  return FormatTime(local, "%Y/%m/%d %H:%M:%S");
}

}  // namespace tw
