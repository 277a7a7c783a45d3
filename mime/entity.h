// Messages and their body parts: an entity is a header block and a body; a multipart body is
// split into parts (RFC 2046 section 5.1), a message/rfc822 body is parsed as a message. Parts
// are parsed to kMaxDepth levels; deeper ones stay opaque bodies, so any input takes bounded
// time and stack.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "headers.h"
#include "media_type.h"

namespace tw::mime {

// What the viewer keeps of one body part: each text is the field as written, or its default
// when the part lacks the field ("Text", "Plain", "7bit", empty, empty); body is still encoded.
struct CBodyPartInfo {
  std::string type;
  std::string subtype;
  std::string encoding;
  std::string description;
  std::string disposition;
  std::string body;
};

class CEntity {
 public:
  static constexpr std::size_t kMaxDepth = 32;           // multipart and message levels parsed
  static constexpr std::size_t kMaxParts = 1000;         // parts kept of one multipart body
  static constexpr std::size_t kMaxBoundaryBytes = 200;  // RFC 2046 allows 70

  CEntity() = default;
  CEntity(CEntity&&) = default;
  CEntity& operator=(CEntity&&) = default;

  // Parses text as an entity at depth levels below the message. Views into text are kept:
  // text must outlive the entity (CMessage keeps both together).
  static CEntity Parse(std::string_view text, std::size_t depth = 0);

  const CHeaders& Headers() const { return m_headers; }
  std::string_view Body() const { return m_body; }  // as sent, still encoded

  bool HasContentType() const { return m_headers.Has("Content-Type"); }
  const CMediaType& ContentType() const { return m_contentType; }
  EType Type() const { return m_contentType.Type(); }  // kNone without a Content-Type
  ESubtype Subtype() const { return m_contentType.Subtype(); }
  EEncoding Encoding() const { return EncodingFromName(m_headers.Body("Content-Transfer-Encoding")); }
  CDisposition Disposition() const { return CDisposition::Parse(m_headers.Body("Content-Disposition")); }
  std::string_view Description() const { return m_headers.Body("Content-Description"); }

  // The body decoded by its transfer encoding (base64, quoted-printable); others as they are.
  std::string DecodedBody() const;

  // A multipart body's parts, preamble and epilogue (the text before the first delimiter and
  // after the close delimiter). A body whose close delimiter is missing ends its last part.
  const std::vector<CEntity>& Parts() const { return m_parts; }
  std::string_view Preamble() const { return m_preamble; }
  std::string_view Epilogue() const { return m_epilogue; }
  // The message a message/rfc822 body holds, or none.
  const CEntity* Message() const { return m_message.get(); }
  // True when this entity is a multipart or message below kMaxDepth, left unparsed.
  bool TooDeep() const { return m_tooDeep; }

  CBodyPartInfo Info() const;
  // Info() of part index; all six texts empty when there is no such part.
  CBodyPartInfo PartInfo(std::size_t index) const;

 private:
  void ParseMultipart(std::size_t depth);

  CHeaders m_headers;
  CMediaType m_contentType;
  std::string_view m_body;
  std::vector<CEntity> m_parts;
  std::string_view m_preamble;
  std::string_view m_epilogue;
  std::unique_ptr<CEntity> m_message;
  bool m_tooDeep = false;
};

// A whole message: its text and the entity parsed from it, kept together.
class CMessage {
 public:
  explicit CMessage(std::string text);

  const std::string& Text() const { return *m_text; }
  const CEntity& Root() const { return m_root; }

 private:
  std::unique_ptr<const std::string> m_text;  // on the heap, so the entity's views survive a move
  CEntity m_root;
};

}  // namespace tw::mime
