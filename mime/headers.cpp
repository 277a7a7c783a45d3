#include "headers.h"

namespace tw::mime {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The next line of text from pos, without its line end; pos moves past the line end.
std::string_view NextLine(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  std::size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) {
    pos = text.size();
    end = text.size();
  } else {
    pos = end + 1;
  }
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

// Field names are printable ASCII other than the colon (RFC 5322 section 2.2).
bool IsFieldName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 33 || u > 126) return false;
  }
  return true;
}

void AppendBounded(std::string& to, std::string_view what) {
  if (to.size() >= CHeaders::kMaxFieldBytes) return;
  to.append(what.substr(0, CHeaders::kMaxFieldBytes - to.size()));
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

CHeaders CHeaders::Parse(std::string_view block) {
  CHeaders headers;
  // Whether continuation lines belong to a kept field; false after a skipped line or past the
  // field limit, so their text is dropped with it.
  bool continuing = false;
  std::size_t pos = 0;
  while (pos < block.size()) {
    const std::string_view line = NextLine(block, pos);
    if (line.empty()) break;
    if (IsBlank(line.front())) {
      // Unfolding removes only the line break: the blanks that start the line stay.
      if (continuing) AppendBounded(headers.m_fields.back().body, line);
      continue;
    }
    continuing = false;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);  // "Subject :" (obsolete)
    if (!IsFieldName(name) || headers.m_fields.size() >= kMaxFields) continue;
    headers.m_fields.push_back(CHeaderField{std::string(name), {}});
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    AppendBounded(headers.m_fields.back().body, value);
    continuing = true;
  }
  for (auto& field : headers.m_fields) {
    const std::string_view trimmed = TrimBlanks(field.body);
    if (trimmed.size() != field.body.size()) field.body = std::string(trimmed);
  }
  return headers;
}

std::size_t CHeaders::BodyOffset(std::string_view entity) {
  std::size_t pos = 0;
  while (pos < entity.size()) {
    if (NextLine(entity, pos).empty()) return pos;
  }
  return entity.size();
}

const CHeaderField* CHeaders::Find(std::string_view name) const {
  for (const auto& field : m_fields)
    if (EqualsNoCase(field.name, name)) return &field;
  return nullptr;
}

std::vector<const CHeaderField*> CHeaders::FindAll(std::string_view name) const {
  std::vector<const CHeaderField*> found;
  for (const auto& field : m_fields)
    if (EqualsNoCase(field.name, name)) found.push_back(&field);
  return found;
}

std::string_view CHeaders::Body(std::string_view name) const {
  const CHeaderField* field = Find(name);
  return field ? std::string_view(field->body) : std::string_view();
}

}  // namespace tw::mime
