// Feeds arbitrary bytes to the viewer's document as a message file a stranger wrote, and stops
// on a page that carries an element that could run or load something, before or after the remote
// content is let in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "message_page.h"
#include "tideread_doc.h"

namespace {

void CheckPage(const std::string& page) {
  std::string lower = page.substr(sizeof(tw::viewer::kPageCharsetLine) - 1);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string name : {"script", "iframe", "object", "embed", "applet", "base", "form", "meta",
                                 "frame", "frameset", "input"}) {
    const std::string tag = "<" + name;
    for (std::size_t at = lower.find(tag); at != std::string::npos; at = lower.find(tag, at + 1)) {
      const char next = at + tag.size() < lower.size() ? lower[at + tag.size()] : ' ';
      const bool nameGoesOn = (next >= 'a' && next <= 'z') || (next >= '0' && next <= '9') || next == '-' ||
                              next == '_' || next == ':' || next == '.';
      if (!nameGoesOn) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tw::viewer::CTidereadDoc doc;
  doc.OpenText(std::string(reinterpret_cast<const char*>(data), size), "+0");
  CheckPage(doc.Page());
  doc.ShowRemoteContent();
  CheckPage(doc.Page());
  return 0;
}
