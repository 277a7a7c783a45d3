#include "message_page.h"

namespace tw::viewer {

std::string PlainTextToHtml(const std::string& text) {
  return text;
}
std::string LinkUrls(const std::string& html) {
  return html;
}
std::string PlainTextPage(const std::string& text, const std::string&) {
  return text;
}
std::string SafeHtml(const std::string&, bool, bool& remoteFound) {
  remoteFound = false;
  return std::string();
}
bool IsOpenableLink(const std::string&) {
  return false;
}

}  // namespace tw::viewer
