// The MIME fields that describe an entity: Content-Type, Content-Transfer-Encoding and
// Content-Disposition, with their parameters (quoted values, RFC 2231 continuations and
// charset/language parts), and the name-to-kind operations for types, subtypes and encodings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw::mime {

// kNone: no name at all (the entity has no such field); kUnknown: a name not listed here.
enum class EType {
  kNone,
  kUnknown,
  kText,
  kMultipart,
  kMessage,
  kApplication,
  kImage,
  kAudio,
  kVideo,
  kModel,
  kFont
};
enum class ESubtype {
  kNone,
  kUnknown,
  kPlain,
  kHtml,
  kEnriched,
  kRichtext,
  kCalendar,
  kMixed,
  kAlternative,
  kDigest,
  kParallel,
  kRelated,
  kReport,
  kSigned,
  kEncrypted,
  kRfc822,
  kPartial,
  kExternalBody,
  kDeliveryStatus,
  kOctetStream,
  kPdf,
  kJpeg,
  kGif,
  kPng,
};
enum class EEncoding { kNone, kUnknown, k7bit, k8bit, kBinary, kQuotedPrintable, kBase64 };

// Names to kinds, compared without case and without blanks around them.
EType TypeFromName(std::string_view name);
ESubtype SubtypeFromName(std::string_view name);
EEncoding EncodingFromName(std::string_view name);

struct CParameter {
  std::string name;  // lower case, without the RFC 2231 "*" and section number
  // The value's bytes: quotes removed, backslash escapes undone, RFC 2231 sections joined in
  // order and their %XX escapes decoded. Still in charset.
  std::string value;
  std::string charset;   // the RFC 2231 charset, or empty
  std::string language;  // the RFC 2231 language, or empty

  // The value as UTF-8: converted from charset when one is given; without one, valid UTF-8 is
  // kept and anything else is read as the conversion's fallback. An RFC 2047 encoded word in a
  // plain value (which some mailers send) is not decoded here: that is the caller's to do.
  std::string DecodedValue() const;
};

// A "token/token" or "token" field value followed by "; name=value" parameters, comments
// skipped. Malformed parameters are skipped; the rest are read.
class CParameterizedField {
 public:
  // At most this many parameters are kept and an RFC 2231 value joins at most kMaxSections.
  static constexpr std::size_t kMaxParameters = 100;
  static constexpr std::size_t kMaxSections = 100;

  const std::vector<CParameter>& Parameters() const { return m_parameters; }
  const CParameter* Find(std::string_view name) const;  // by name without case
  std::string_view Value(std::string_view name) const;  // its value, or empty

 protected:
  // Reads the parameters from text (what follows the value), replacing any kept.
  void ParseParameters(std::string_view text);

 private:
  std::vector<CParameter> m_parameters;
};

class CMediaType : public CParameterizedField {
 public:
  // A missing or unreadable type or subtype is left empty (kind kNone).
  static CMediaType Parse(std::string_view body);

  const std::string& TypeName() const { return m_type; }  // as written
  const std::string& SubtypeName() const { return m_subtype; }
  EType Type() const { return TypeFromName(m_type); }
  ESubtype Subtype() const { return SubtypeFromName(m_subtype); }
  std::string_view Boundary() const { return Value("boundary"); }
  std::string_view Charset() const { return Value("charset"); }

 private:
  std::string m_type;
  std::string m_subtype;
};

class CDisposition : public CParameterizedField {
 public:
  static CDisposition Parse(std::string_view body);

  const std::string& Type() const { return m_type; }  // "inline", "attachment", ... as written
  bool IsAttachment() const;
  const CParameter* Filename() const { return Find("filename"); }

 private:
  std::string m_type;
};

}  // namespace tw::mime
