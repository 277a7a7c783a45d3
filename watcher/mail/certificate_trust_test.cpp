/*
 * Checks that fingerprints format as openssl-style text, that parsing accepts either case and
 * rejects every other layout, and that trust needs an exact digest match. Also checks which fault
 * the problem sentence names when several are set, and the time format.
 */
#include "certificate_trust.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace tw {

namespace {

// Byte i is 9i + 10 modulo 256. Byte 27 is 253 (0xFD) and byte 28 wraps to 6 (0x06), so the digest
// uses every hex letter and a wrapped value.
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
  // The all-zero digest is "00" followed by 31 ":00" groups.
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
  // Mixed case must also normalise to the upper-case form.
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
    // Normalise, Parse and IsTrusted must agree on every case.
    EXPECT_EQ(ParseCertificateFingerprint(c.stored).has_value(), !c.normalised.empty()) << c.stored;
    EXPECT_EQ(IsTrustedCertificate(c.stored, Counting()), !c.normalised.empty()) << c.stored;
  }
}

TEST(CertificateTrust, OnlyTheStoredCertificateIsTrusted) {
  CCertificateDigest other = Counting();
  // Flipping the lowest bit of the last byte must be enough to lose trust; the round trip confirms
  // that the changed digest still parses back to itself.
  other[31] ^= 0x01;
  EXPECT_TRUE(IsTrustedCertificate(kCounting, Counting()));
  EXPECT_FALSE(IsTrustedCertificate(kCounting, other));
  EXPECT_FALSE(IsTrustedCertificate("", Counting()));
  EXPECT_EQ(ParseCertificateFingerprint(FormatCertificateFingerprint(other)), other);
}

TEST(CertificateTrust, ProblemSentenceNamesTheFaultThatMattersMost) {
  const std::vector<std::string> none;
  const std::vector<std::string> six = {"a.example", "b.example", "c.example",
                                        "d.example", "e.example", "f.example"};
  struct Case {
    std::uint32_t faults;
    std::vector<std::string> names;
    std::string text;
  };
  // Each case sets a fault together with lower-ranked ones, so only the highest-ranked fault's
  // sentence may appear.
  const Case cases[] = {
      {kCertificateMissing | kCertificateOtherFault, none, "The server sent no certificate."},
      {kCertificateRevoked | kCertificateExpired, none, "The certificate has been revoked by its issuer."},
      {kCertificateExpired | kCertificateSelfSigned | kCertificateWrongName, none,
       "The certificate has expired."},
      {kCertificateNotYetValid | kCertificateUntrustedIssuer, none, "The certificate is not valid yet."},
      {kCertificateSelfSigned | kCertificateUntrustedIssuer | kCertificateWrongName, none,
       "The certificate is self-signed: no authority vouches for it."},
      {kCertificateUntrustedIssuer | kCertificateWrongName, none,
       "The certificate is not issued by an authority this computer trusts."},
      {kCertificateWrongName,
       {"wrong.example"},
       "The certificate is for wrong.example, not for mail.example."},
      {kCertificateWrongName, none, "The certificate is for another name than mail.example."},
      {kCertificateWrongName, six,
       "The certificate is for a.example, b.example, c.example, d.example and 2 more, not for mail.example."},
      {kCertificateOtherFault, none, "The certificate could not be verified (error 0x800B0110)."},
  };
  // The same code is passed every time; only the last case's fault has no sentence of its own, so
  // only that case prints the code.
  for (const auto& c : cases)
    EXPECT_EQ(CertificateProblemText(c.faults, "mail.example", c.names, 0x800B0110u), c.text) << c.faults;
}

TEST(CertificateTrust, TimesAreWrittenInUtcToTheMinute) {
  // Single-digit fields are zero-padded.
  EXPECT_EQ(FormatCertificateTime(2020, 1, 1, 0, 0), "2020-01-01 00:00 UTC");
  EXPECT_EQ(FormatCertificateTime(2036, 12, 31, 23, 59), "2036-12-31 23:59 UTC");
}

}  // namespace tw
