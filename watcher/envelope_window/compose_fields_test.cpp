// The To and Cc fields of the Compose Message dialog: what they show and what they give back.
#include "compose_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {

namespace {

CMailAddress Address(int kind, const std::string& address, const std::string& name = std::string()) {
  CMailAddress a(kind);
  a.address = address;
  a.name = name;
  return a;
}

}  // namespace

// The Bcc address appears in neither field, and each field keeps the list's order, not the order
// of the kinds.
TEST(ComposeFields, ToShowsSenderAndToAddressesAndCcTheCcOnes) {
  // Reply All: the Cc recipient comes first in the received message's list.
  const std::vector<CMailAddress> recipients = {Address(CMailAddress::kCc, "cy@example.org", "Cy"),
                                                Address(CMailAddress::kSender, "ann@example.org", "Ann"),
                                                Address(CMailAddress::kBcc, "hid@example.org"),
                                                Address(CMailAddress::kTo, "bo@example.org", "Bo"),
                                                Address(CMailAddress::kCc, "di@example.org")};
  EXPECT_EQ(RecipientField(recipients, {CMailAddress::kSender, CMailAddress::kTo}),
            "ann@example.org; bo@example.org");
  EXPECT_EQ(RecipientField(recipients, {CMailAddress::kCc}), "cy@example.org; di@example.org");
  EXPECT_EQ(RecipientField({}, {CMailAddress::kTo}), "");
}

TEST(ComposeFields, TypedFieldSplitsOnCommaAndSemicolonDroppingBlanks) {
  // 80 characters before the domain, longer than any width shown.
  const std::string longAddress = std::string(80, 'a') + "@example.org";
  const struct {
    const char* field;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {" , ;", {}},
      {"ann@example.org", {"ann@example.org"}},
      {"ann@example.org,,bo@example.org", {"ann@example.org", "bo@example.org"}},
      {" ann @ example.org ; bo@example.org; ", {"ann@example.org", "bo@example.org"}},
      {"Ann Lee<ann@example.org>", {"AnnLee<ann@example.org>"}},
  };
  for (const auto& c : cases) {
    std::vector<CMailAddress> recipients;
    AppendRecipientField(recipients, c.field, CMailAddress::kTo);
    std::vector<std::string> addresses;
    for (const CMailAddress& r : recipients) {
      EXPECT_EQ(r.kind, CMailAddress::kTo) << c.field;
      EXPECT_TRUE(r.name.empty()) << c.field;
      addresses.push_back(r.address);
    }
    EXPECT_EQ(addresses, c.expected) << c.field;
  }
  std::vector<CMailAddress> recipients{Address(CMailAddress::kTo, "ann@example.org")};
  // Appended after the existing recipient with the kind given; ";x" adds a second, one-letter
  // address.
  AppendRecipientField(recipients, longAddress + ";x", CMailAddress::kCc);
  ASSERT_EQ(recipients.size(), 3u);
  EXPECT_EQ(recipients[1].address, longAddress);  // whole, never cut to a shown width
  EXPECT_EQ(recipients[1].kind, CMailAddress::kCc);
  EXPECT_EQ(recipients[2].address, "x");
}

}  // namespace tw
