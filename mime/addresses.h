// Address lists (RFC 5322 section 3.4): mailboxes, name-addrs, obsolete route addresses, groups,
// comments. A malformed entry gives what can be read of it, and the list goes on after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw::mime {

struct CAddress {
  // The display name's phrase as written, quotes removed and backslash escapes undone, words
  // joined by one blank where the text had blanks. Encoded words are still encoded: pass it
  // through the encoded-word decoder before a person sees it.
  std::string displayName;
  std::string address;  // "local@domain", without route, comments or blanks; may be malformed
  std::string group;    // the group's display name when the address is a member of one
};

// At most kMaxAddresses addresses are kept; the rest are read and dropped.
constexpr std::size_t kMaxAddresses = 1000;

std::vector<CAddress> ParseAddressList(std::string_view body);

}  // namespace tw::mime
