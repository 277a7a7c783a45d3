#include "media_type.h"

#include <array>
#include <optional>

#include "headers.h"

namespace tw::mime {
namespace {

template <typename Kind>
struct CName {
  const char* name;
  Kind kind;
};

constexpr CName<EType> kTypes[] = {
    {"text", EType::kText},       {"multipart", EType::kMultipart},
    {"message", EType::kMessage}, {"application", EType::kApplication},
    {"image", EType::kImage},     {"audio", EType::kAudio},
    {"video", EType::kVideo},     {"model", EType::kModel},
    {"font", EType::kFont},
};

constexpr CName<ESubtype> kSubtypes[] = {
    {"plain", ESubtype::kPlain},
    {"html", ESubtype::kHtml},
    {"enriched", ESubtype::kEnriched},
    {"richtext", ESubtype::kRichtext},
    {"calendar", ESubtype::kCalendar},
    {"mixed", ESubtype::kMixed},
    {"alternative", ESubtype::kAlternative},
    {"digest", ESubtype::kDigest},
    {"parallel", ESubtype::kParallel},
    {"related", ESubtype::kRelated},
    {"report", ESubtype::kReport},
    {"signed", ESubtype::kSigned},
    {"encrypted", ESubtype::kEncrypted},
    {"rfc822", ESubtype::kRfc822},
    {"partial", ESubtype::kPartial},
    {"external-body", ESubtype::kExternalBody},
    {"delivery-status", ESubtype::kDeliveryStatus},
    {"octet-stream", ESubtype::kOctetStream},
    {"pdf", ESubtype::kPdf},
    {"jpeg", ESubtype::kJpeg},
    {"gif", ESubtype::kGif},
    {"png", ESubtype::kPng},
};

constexpr CName<EEncoding> kEncodings[] = {
    {"7bit", EEncoding::k7bit},     {"8bit", EEncoding::k8bit},
    {"binary", EEncoding::kBinary}, {"quoted-printable", EEncoding::kQuotedPrintable},
    {"base64", EEncoding::kBase64},
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <typename Kind, std::size_t N>
Kind FromName(const CName<Kind> (&table)[N], std::string_view name) {
  name = Trim(name);
  if (name.empty()) return Kind::kNone;
  for (const auto& entry : table)
    if (EqualsNoCase(name, entry.name)) return entry.kind;
  return Kind::kUnknown;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A token character of RFC 2045: printable ASCII other than the specials.
bool IsTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 32 || u >= 127) return u >= 128;  // 8-bit bytes are read as part of a token
  return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

// Reads blanks and comments (nested, with quoted pairs) from pos. Nesting is a counter, not a
// recursion; an unclosed comment runs to the end.
void SkipBlanksAndComments(std::string_view s, std::size_t& pos) {
  while (pos < s.size()) {
    if (IsBlank(s[pos])) {
      ++pos;
    } else if (s[pos] == '(') {
      std::size_t depth = 0;
      for (; pos < s.size(); ++pos) {
        if (s[pos] == '\\') {
          // A backslash at the very end escapes nothing: the scan must not step past the end.
          if (pos + 1 < s.size()) ++pos;
        } else if (s[pos] == '(') {
          ++depth;
        } else if (s[pos] == ')' && --depth == 0) {
          ++pos;
          break;
        }
      }
    } else {
      return;
    }
  }
}

std::string_view ReadToken(std::string_view s, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < s.size() && IsTokenChar(s[pos])) ++pos;
  return s.substr(start, pos - start);
}

// A quoted string from the opening quote at pos; escapes undone. An unclosed one runs to the end.
std::string ReadQuoted(std::string_view s, std::size_t& pos) {
  std::string out;
  for (++pos; pos < s.size(); ++pos) {
    if (s[pos] == '"') {
      ++pos;
      break;
    }
    if (s[pos] == '\\' && pos + 1 < s.size()) ++pos;
    if (s[pos] != '\r' && s[pos] != '\n') out += s[pos];
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RFC 2231 %XX escapes; a "%" that starts no valid escape is kept.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct CRawParameter {
  std::string base;  // lower case name without "*" and section
  int section;       // -1: not a section
  bool encoded;      // the name ended with "*"
  std::string value;
};

// "name", "name*", "name*3" or "name*3*" into its parts; false for a section number out of range.
bool SplitName(std::string_view name, CRawParameter& raw) {
  raw.encoded = !name.empty() && name.back() == '*';
  if (raw.encoded) name.remove_suffix(1);
  raw.section = -1;
  const std::size_t star = name.find('*');
  if (star != std::string_view::npos) {
    const std::string_view digits = name.substr(star + 1);
    if (digits.empty() || digits.size() > 3) return false;
    int section = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      section = section * 10 + (c - '0');
    }
    if (section >= static_cast<int>(CParameterizedField::kMaxSections)) return false;
    raw.section = section;
    name = name.substr(0, star);
  }
  if (name.empty()) return false;
  raw.base = Lower(name);
  return true;
}

// Joins the RFC 2231 sections (or the single "name*" value) of one parameter.
CParameter JoinSections(const std::string& base, const std::vector<const CRawParameter*>& raws) {
  CParameter parameter{base, {}, {}, {}};
  std::array<const CRawParameter*, CParameterizedField::kMaxSections> sections{};
  const CRawParameter* single = nullptr;
  for (const CRawParameter* raw : raws) {
    if (raw->section >= 0) {
      if (!sections[static_cast<std::size_t>(raw->section)])
        sections[static_cast<std::size_t>(raw->section)] = raw;
    } else if (raw->encoded && !single) {
      single = raw;
    }
  }
  // Sections win over a single extended value, which wins over a plain one.
  if (!sections[0]) sections[0] = single;
  if (!sections[0]) {
    parameter.value = raws.front()->value;
    return parameter;
  }
  for (std::size_t i = 0; i < sections.size() && sections[i]; ++i) {
    std::string_view value = sections[i]->value;
    if (!sections[i]->encoded) {
      parameter.value += value;
      continue;
    }
    if (i == 0) {
      // charset'language'value; without both quotes the whole text is the value.
      const std::size_t first = value.find('\'');
      const std::size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
      if (second != std::string_view::npos) {
        parameter.charset = std::string(Trim(value.substr(0, first)));
        parameter.language = std::string(value.substr(first + 1, second - first - 1));
        value.remove_prefix(second + 1);
      }
    }
    parameter.value += PercentDecode(value);
  }
  return parameter;
}

}  // namespace

EType TypeFromName(std::string_view name) {
  return FromName(kTypes, name);
}
ESubtype SubtypeFromName(std::string_view name) {
  return FromName(kSubtypes, name);
}
EEncoding EncodingFromName(std::string_view name) {
  return FromName(kEncodings, name);
}

const CParameter* CParameterizedField::Find(std::string_view name) const {
  for (const auto& parameter : m_parameters)
    if (EqualsNoCase(parameter.name, name)) return &parameter;
  return nullptr;
}

std::string_view CParameterizedField::Value(std::string_view name) const {
  const CParameter* parameter = Find(name);
  return parameter ? std::string_view(parameter->value) : std::string_view();
}

void CParameterizedField::ParseParameters(std::string_view s) {
  m_parameters.clear();
  // Bounded before the join, so grouping by name stays cheap whatever the field holds.
  constexpr std::size_t kMaxRaw = kMaxParameters * 4;
  std::vector<CRawParameter> raws;
  std::size_t pos = 0;
  while (pos < s.size() && raws.size() < kMaxRaw) {
    // Whatever precedes the next ";" outside quotes is not a parameter: skip it.
    while (pos < s.size() && s[pos] != ';') {
      if (s[pos] == '"') {
        ReadQuoted(s, pos);
      } else {
        ++pos;
      }
    }
    if (pos >= s.size()) break;
    ++pos;
    SkipBlanksAndComments(s, pos);
    const std::string_view name = ReadToken(s, pos);
    SkipBlanksAndComments(s, pos);
    if (pos >= s.size() || s[pos] != '=') continue;
    ++pos;
    SkipBlanksAndComments(s, pos);
    CRawParameter raw;
    if (pos < s.size() && s[pos] == '"') {
      raw.value = ReadQuoted(s, pos);
    } else {
      // Unquoted values with blanks in them are common: read up to the next ";" or comment.
      const std::size_t start = pos;
      while (pos < s.size() && s[pos] != ';' && s[pos] != '(') ++pos;
      raw.value = std::string(Trim(s.substr(start, pos - start)));
    }
    if (SplitName(name, raw)) raws.push_back(std::move(raw));
  }
  std::vector<std::string> bases;
  for (const auto& raw : raws) {
    bool seen = false;
    for (const auto& base : bases) seen = seen || base == raw.base;
    if (!seen && bases.size() < kMaxParameters) bases.push_back(raw.base);
  }
  for (const auto& base : bases) {
    std::vector<const CRawParameter*> named;
    for (const auto& raw : raws)
      if (raw.base == base) named.push_back(&raw);
    m_parameters.push_back(JoinSections(base, named));
  }
}

CMediaType CMediaType::Parse(std::string_view body) {
  CMediaType media;
  std::size_t pos = 0;
  SkipBlanksAndComments(body, pos);
  const std::string_view type = ReadToken(body, pos);
  SkipBlanksAndComments(body, pos);
  if (pos < body.size() && body[pos] == '/') {
    ++pos;
    SkipBlanksAndComments(body, pos);
    const std::string_view subtype = ReadToken(body, pos);
    if (!type.empty() && !subtype.empty()) {
      media.m_type = std::string(type);
      media.m_subtype = std::string(subtype);
    }
  }
  media.ParseParameters(body.substr(pos));
  return media;
}

CDisposition CDisposition::Parse(std::string_view body) {
  CDisposition disposition;
  std::size_t pos = 0;
  SkipBlanksAndComments(body, pos);
  disposition.m_type = std::string(ReadToken(body, pos));
  disposition.ParseParameters(body.substr(pos));
  return disposition;
}

bool CDisposition::IsAttachment() const {
  return EqualsNoCase(m_type, "attachment");
}

}  // namespace tw::mime
