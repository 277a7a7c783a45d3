// Text in a named character set to UTF-8: the one seam every decoded text passes through.
// Windows converts with its own code pages, the native build with iconv.
#pragma once

#include <string>
#include <string_view>

namespace tw::mime {

struct CConversion {
  std::string text;   // UTF-8; every invalid sequence became U+FFFD
  bool known = true;  // false: the charset was not recognised and Windows-1252 was used
};

// bytes in charset (a MIME charset name, matched without case and with its common aliases:
// "latin1", "utf8", "x-sjis", "cp1252", ...) as UTF-8. An empty or unknown name reads 7-bit
// bytes as they are and 8-bit bytes as Windows-1252. Never fails, never cuts the text.
CConversion ConvertToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace tw::mime
