#include "charset.h"
#include "media_type.h"

namespace tw::mime {
namespace {

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string CParameter::DecodedValue() const {
  // Without a charset, text that reads as UTF-8 is taken as such (the seam still replaces what
  // this quick check lets through); anything else gets the seam's fallback.
  return ConvertToUtf8(value, charset.empty() && IsUtf8(value) ? std::string_view("utf-8") : charset).text;
}

}  // namespace tw::mime
