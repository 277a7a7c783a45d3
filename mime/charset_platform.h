// The platform half of the charset seam: one converter per build.
#pragma once

#include <string>
#include <string_view>

namespace tw::mime {

struct CPlatformCharset {
  const char* iconvName = nullptr;  // as glibc's iconv knows it
  unsigned codePage = 0;            // as Windows knows it
};

// bytes in charset as UTF-8 into text, every invalid sequence as U+FFFD; false when the
// platform cannot convert that charset at all.
bool PlatformToUtf8(std::string_view bytes, const CPlatformCharset& charset, std::string& text);

}  // namespace tw::mime
