/*
 * Checks ParseAddressList against a table of header bodies and their expected results, then checks
 * that a long list is cut at kMaxAddresses. Show turns each result into one line of text, so every
 * case compares two strings.
 */
#include "addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::mime {

// Each address becomes "[group|displayName|address]", so "[||a@x]" is an address with no group and
// no name, and an empty list shows as an empty string.
std::string Show(const std::vector<CAddress>& list) {
  std::string out;
  for (const auto& a : list) out += "[" + a.group + "|" + a.displayName + "|" + a.address + "]";
  return out;
}

TEST(Addresses, ReadsEveryFormOfAnAddressList) {
  const struct {
    const char* body;
    const char* shown;
  } cases[] = {
      {"a@x", "[||a@x]"},
      {"John Smith <john@x.org>, b@y", "[|John Smith|john@x.org][||b@y]"},
      {"\"Doe, John\" <jd@x>, \"Q \\\"uoted\\\\\" <q@x>", "[|Doe, John|jd@x][|Q \"uoted\\|q@x]"},
      {"J. (middle) Smith <js@x>", "[|J. Smith|js@x]"},
      {"a@x (A (nested) comment), b @ y . z", "[||a@x][||b@y.z]"},
      {"Route <@relay1,@relay2:user@host>", "[|Route|user@host]"},
      {"Friends: a@x, Bob <b@y>;, c@z", "[Friends||a@x][Friends|Bob|b@y][||c@z]"},
      {"undisclosed-recipients:;", ""},
      {"=?UTF-8?B?R3LDvMOfZQ==?= <g@x>", "[|=?UTF-8?B?R3LDvMOfZQ==?=|g@x]"},
      {"\"john doe\"@x, user@[10.0.0.1]", "[||\"john doe\"@x][||user@[10.0.0.1]]"},
      // Malformed entries give what can be read, and the list goes on.
      {"Broken <a@x, b@y", "[|Broken|a@x][||b@y]"},
      {",, <c@z> ,", "[||c@z]"},
      {"\"unclosed <d@z>", "[||\"unclosed <d@z>\"]"},
      {"(unclosed comment a@x", ""},
  };
  // The body is streamed into the failure message, so a failing row names its input.
  for (const auto& c : cases) EXPECT_EQ(Show(ParseAddressList(c.body)), c.shown) << c.body;
}

TEST(Addresses, KeepsABoundedNumber) {
  std::string body;
  // Every entry is followed by ", ", so the body ends in an empty entry, which is dropped. Only
  // entries 0 to 999 are kept, which makes "a999@x" the last one.
  for (int i = 0; i < 3000; ++i) body += "a" + std::to_string(i) + "@x, ";
  const auto list = ParseAddressList(body);
  ASSERT_EQ(list.size(), kMaxAddresses);
  EXPECT_EQ(list.back().address, "a999@x");
}

}  // namespace tw::mime
