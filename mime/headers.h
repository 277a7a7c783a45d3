// A header block: its fields in order, unfolded, found by name without case. The block comes from
// strangers, so what is kept is bounded: at most kMaxFields fields and kMaxFieldBytes bytes of
// each field's body; the rest is read and dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw::mime {

struct CHeaderField {
  std::string name;  // as written, without the colon and any blanks before it
  std::string body;  // unfolded (line breaks of the folds removed), blanks at both ends trimmed
};

class CHeaders {
 public:
  static constexpr std::size_t kMaxFields = 1000;
  static constexpr std::size_t kMaxFieldBytes = 64 * 1024;

  CHeaders() = default;

  // Reads a header block. Lines end with CR LF or a bare LF; a line that starts with a blank or a
  // tab continues the field before it; a line that is no field (no colon, or a name with blanks
  // or control characters in it, such as an mbox "From " line) is skipped together with its
  // continuations. An empty line ends the block; a block without one runs to the end.
  static CHeaders Parse(std::string_view block);

  // The offset of the body in an entity's text: just after the empty line that ends its header
  // block, or the text's size when there is none (the whole entity is header).
  static std::size_t BodyOffset(std::string_view entity);

  const std::vector<CHeaderField>& Fields() const { return m_fields; }
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  const CHeaderField* Find(std::string_view name) const;  // the first of that name, or none
  std::vector<const CHeaderField*> FindAll(std::string_view name) const;
  // The body of the first field of that name; empty when there is none.
  std::string_view Body(std::string_view name) const;

 private:
  std::vector<CHeaderField> m_fields;
};

// ASCII comparison without case, as field names, media types and parameter names are compared.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace tw::mime
