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

  const CHeaders& Headers() const { return headers_; }
  std::string_view Body() const { return body_; }  // as sent, still encoded

  bool HasContentType() const { return headers_.Has("Content-Type"); }
  const CMediaType& ContentType() const { return content_type_; }
  EType Type() const { return content_type_.Type(); }  // kNone without a Content-Type
  ESubtype Subtype() const { return content_type_.Subtype(); }
  EEncoding Encoding() const { return EncodingFromName(headers_.Body("Content-Transfer-Encoding")); }
  CDisposition Disposition() const { return CDisposition::Parse(headers_.Body("Content-Disposition")); }
  std::string_view Description() const { return headers_.Body("Content-Description"); }

  // The body decoded by its transfer encoding (base64, quoted-printable); others as they are.
  std::string DecodedBody() const;

  // A multipart body's parts, preamble and epilogue (the text before the first delimiter and
  // after the close delimiter). A body whose close delimiter is missing ends its last part.
  const std::vector<CEntity>& Parts() const { return parts_; }
  std::string_view Preamble() const { return preamble_; }
  std::string_view Epilogue() const { return epilogue_; }
  // The message a message/rfc822 body holds, or none.
  const CEntity* Message() const { return message_.get(); }
  // True when this entity is a multipart or message below kMaxDepth, left unparsed.
  bool TooDeep() const { return too_deep_; }

  CBodyPartInfo Info() const;
  // Info() of part index; all six texts empty when there is no such part.
  CBodyPartInfo PartInfo(std::size_t index) const;

 private:
  void ParseMultipart(std::size_t depth);

  CHeaders headers_;
  CMediaType content_type_;
  std::string_view body_;
  std::vector<CEntity> parts_;
  std::string_view preamble_;
  std::string_view epilogue_;
  std::unique_ptr<CEntity> message_;
  bool too_deep_ = false;
};

// A whole message: its text and the entity parsed from it, kept together.
class CMessage {
 public:
  explicit CMessage(std::string text);

  const std::string& Text() const { return *text_; }
  const CEntity& Root() const { return root_; }

 private:
  std::unique_ptr<const std::string> text_;  // on the heap, so the entity's views survive a move
  CEntity root_;
};

}  // namespace tw::mime
