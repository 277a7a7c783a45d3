#include "certificate_trust.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tw {

namespace {

CCertificateDigest Counting() {
  CCertificateDigest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 9 + 0x0A);
  return digest;
}

// Counting() as openssl x509 -fingerprint -sha256 prints it after "=".
const std::string kCounting =
    "0A:13:1C:25:2E:37:40:49:52:5B:64:6D:76:7F:88:91:9A:A3:AC:B5:BE:C7:D0:D9:E2:EB:F4:FD:06:0F:18:21";

}  // namespace

TEST(CertificateTrust, FingerprintTextIsUpperCaseHexPairsJoinedByColons) {
  EXPECT_EQ(FormatCertificateFingerprint(Counting()), kCounting);
  CCertificateDigest zero{};
  CCertificateDigest full;
  full.fill(0xFF);
  EXPECT_EQ(
      FormatCertificateFingerprint(zero), "00" + [] {
        std::string rest;
        for (int i = 1; i < 32; ++i) rest += ":00";
        return rest;
      }());
  EXPECT_EQ(FormatCertificateFingerprint(full).size(), kFingerprintTextLength);
  EXPECT_EQ(FormatCertificateFingerprint(full).substr(0, 9), "FF:FF:FF:");
}

TEST(CertificateTrust, StoredTextsAreNormalisedOrTrustNothing) {
  std::string lower = kCounting;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string mixed = kCounting;
  mixed[1] = 'a';  // "0a:13:1C..."
  struct Case {
    std::string stored;
    std::string normalised;  // empty: malformed
  } cases[] = {
      {kCounting, kCounting},
      {lower, kCounting},
      {mixed, kCounting},
      {"", ""},
      {kCounting.substr(0, 94), ""},                             // a nibble short
      {kCounting + ":", ""},                                     // a colon too many
      {kCounting + ":00", ""},                                   // 33 pairs
      {" " + kCounting.substr(1), ""},                           // space for a digit
      {kCounting.substr(0, 94) + "G", ""},                       // not hex
      {kCounting.substr(0, 2) + "-" + kCounting.substr(3), ""},  // another separator
      {"SHA256 Fingerprint=" + kCounting, ""},                   // the whole line openssl prints
      {kCounting + "\r\n", ""},
      {std::string("0A13") + kCounting.substr(6) + "::", ""},  // right length, colons misplaced
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormaliseCertificateFingerprint(c.stored), c.normalised) << c.stored;
    EXPECT_EQ(ParseCertificateFingerprint(c.stored).has_value(), !c.normalised.empty()) << c.stored;
    EXPECT_EQ(IsTrustedCertificate(c.stored, Counting()), !c.normalised.empty()) << c.stored;
  }
}

TEST(CertificateTrust, OnlyTheStoredCertificateIsTrusted) {
  CCertificateDigest other = Counting();
  other[31] ^= 0x01;
  EXPECT_TRUE(IsTrustedCertificate(kCounting, Counting()));
  EXPECT_FALSE(IsTrustedCertificate(kCounting, other));
  EXPECT_FALSE(IsTrustedCertificate("", Counting()));
  EXPECT_EQ(ParseCertificateFingerprint(FormatCertificateFingerprint(other)), other);
}

}  // namespace tw
