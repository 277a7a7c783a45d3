/*
 * Parses a message text into a tree of entities that hold views into the text. Parse splits the
 * header block from the body, reads Content-Type and recurses one depth level at a time. It goes
 * into each part that ParseMultipart cuts out between the delimiter lines FindDelimiter finds, or
 * into a message/rfc822 body. CMessage owns the text so that the tree's views stay valid.
 */
#include "entity.h"

#include "codecs.h"

namespace tw::mime {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

struct CDelimiter {
  std::size_t start;  // where the part before it ends: at the line break before the "--"
  std::size_t next;   // just after the delimiter line
  bool close;
};

// The next delimiter line of boundary in body from pos: "--boundary" at the start of a line,
// "--" after it for the close delimiter, then only blanks to the line end. The line break
// before it belongs to it.
bool FindDelimiter(std::string_view body, std::string_view dashes, std::size_t pos, CDelimiter& found) {
  // pos moves one past each hit, so a "--boundary" that is not at a line start, or that has other
  // text after it, is passed over and the search goes on. With boundary "b", "x\r\n--b--\r\n"
  // gives start 1 (the CR), next 10 and close true.
  while (true) {
    const std::size_t at = body.find(dashes, pos);
    if (at == std::string_view::npos) return false;
    pos = at + 1;
    if (at != 0 && body[at - 1] != '\n') continue;
    std::size_t end = at + dashes.size();
    const bool close = body.substr(end, 2) == "--";
    if (close) end += 2;
    while (end < body.size() && IsBlank(body[end])) ++end;
    if (end < body.size() && body[end] == '\r') ++end;
    if (end < body.size() && body[end] != '\n') continue;
    // A delimiter on the last line, with no line break after it, ends the body.
    found.next = end < body.size() ? end + 1 : end;
    found.start = at;
    if (at > 0) {
      found.start = at - 1;
      if (found.start > 0 && body[found.start - 1] == '\r') --found.start;
    }
    found.close = close;
    return true;
  }
}

std::string OrDefault(std::string_view text, const char* otherwise) {
  return text.empty() ? std::string(otherwise) : std::string(text);
}

}  // namespace

CEntity CEntity::Parse(std::string_view text, std::size_t depth) {
  CEntity entity;
  const std::size_t offset = CHeaders::BodyOffset(text);
  entity.m_headers = CHeaders::Parse(text.substr(0, offset));
  entity.m_body = text.substr(offset);
  entity.m_contentType = CMediaType::Parse(entity.m_headers.Body("Content-Type"));
  const EType type = entity.Type();
  const bool nested =
      type == EType::kMultipart || (type == EType::kMessage && entity.Subtype() == ESubtype::kRfc822);
  if (!nested) return entity;
  // The limit is checked before recursing. With kMaxDepth 32, an entity at depth 31 is marked too
  // deep, so no entity deeper than 31 is ever built.
  if (depth + 1 >= kMaxDepth) {
    entity.m_tooDeep = true;
    return entity;
  }
  if (type == EType::kMultipart) {
    entity.ParseMultipart(depth);
  } else {
    entity.m_message = std::make_unique<CEntity>(Parse(entity.m_body, depth + 1));
  }
  return entity;
}

void CEntity::ParseMultipart(std::size_t depth) {
  const std::string_view boundary = m_contentType.Boundary();
  // An empty or overlong boundary, or a body with no delimiter, leaves Parts empty and the body
  // opaque.
  if (boundary.empty() || boundary.size() > kMaxBoundaryBytes) return;
  const std::string dashes = "--" + std::string(boundary);
  CDelimiter delimiter{};
  if (!FindDelimiter(m_body, dashes, 0, delimiter)) return;
  m_preamble = m_body.substr(0, delimiter.start);
  while (!delimiter.close) {
    const std::size_t begin = delimiter.next;
    CDelimiter after{};
    const bool found = FindDelimiter(m_body, dashes, begin, after);
    // Without a close delimiter the last part runs to the end of the body.
    const std::size_t end = found ? after.start : m_body.size();
    // Parts past kMaxParts are still scanned, so the close delimiter and the epilogue are found,
    // but they are not kept. end can lie before begin: in "--b\n--b\n" the second delimiter starts
    // at the line break at 3 while the part begins at 4, so the part is empty.
    if (m_parts.size() < kMaxParts)
      m_parts.push_back(Parse(m_body.substr(begin, end > begin ? end - begin : 0), depth + 1));
    if (!found) return;
    delimiter = after;
  }
  // Reached only through a close delimiter; a body that ends first keeps an empty epilogue.
  m_epilogue = m_body.substr(delimiter.next);
}

std::string CEntity::DecodedBody() const {
  switch (Encoding()) {
    case EEncoding::kBase64: return DecodeBase64(m_body);
    case EEncoding::kQuotedPrintable: return DecodeQuotedPrintable(m_body);
    default: return std::string(m_body);
  }
}

CBodyPartInfo CEntity::Info() const {
  const bool typed = !m_contentType.TypeName().empty();
  // A part with no type name gets both Text and Plain; the encoding becomes 7bit only when the
  // field's body is empty.
  return CBodyPartInfo{typed ? m_contentType.TypeName() : "Text",
                       typed ? m_contentType.SubtypeName() : "Plain",
                       OrDefault(m_headers.Body("Content-Transfer-Encoding"), "7bit"),
                       std::string(Description()),
                       std::string(m_headers.Body("Content-Disposition")),
                       std::string(m_body)};
}

CBodyPartInfo CEntity::PartInfo(std::size_t index) const {
  return index < m_parts.size() ? m_parts[index].Info() : CBodyPartInfo{};
}

CMessage::CMessage(std::string text)
    : m_text(std::make_unique<const std::string>(std::move(text))), m_root(CEntity::Parse(*m_text)) {}

}  // namespace tw::mime
