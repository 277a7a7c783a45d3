#include "compose_fields.h"

#include <algorithm>

namespace tw {

std::string RecipientField(const std::vector<CMailAddress>& recipients, std::initializer_list<int> kinds) {
  std::string joined;
  for (const CMailAddress& recipient : recipients) {
    if (std::find(kinds.begin(), kinds.end(), recipient.kind) == kinds.end()) continue;
    // Joining only what is shown keeps a leading Cc recipient from leaving "; " in front.
    if (!joined.empty()) joined += "; ";
    joined += recipient.address;
  }
  return joined;
}

void AppendRecipientField(std::vector<CMailAddress>& recipients, const std::string& field, int kind) {
  std::string address;
  auto flush = [&] {
    if (address.empty()) return;
    CMailAddress recipient(kind);
    // Whole: a cut address would send to another mailbox; sending refuses an overlong one.
    recipient.address = address;
    recipients.push_back(std::move(recipient));
    address.clear();
  };
  for (const char c : field) {
    if (c == ' ') continue;
    if (c == ',' || c == ';') {
      flush();
      continue;
    }
    address += c;
  }
  flush();
}

}  // namespace tw
