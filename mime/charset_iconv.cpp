#include <errno.h>
#include <iconv.h>

#include "charset_platform.h"

namespace tw::mime {

bool PlatformToUtf8(std::string_view bytes, const CPlatformCharset& charset, std::string& text) {
  iconv_t converter = iconv_open("UTF-8", charset.iconvName);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  text.clear();
  text.reserve(bytes.size() * 2);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    text.append(buffer, static_cast<std::size_t>(out - buffer));
    if (done != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An invalid or cut sequence: one replacement character for its first byte, then on.
    text += "\xEF\xBF\xBD";
    ++in;
    --inLeft;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  // A stateful charset (ISO-2022-JP) may owe a last shift.
  char* out = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(converter, nullptr, nullptr, &out, &outLeft);
  text.append(buffer, static_cast<std::size_t>(out - buffer));
  iconv_close(converter);
  return true;
}

}  // namespace tw::mime
