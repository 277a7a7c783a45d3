/*
 * Converts SHA-256 certificate digests to and from colon-joined hex text, checks a stored text
 * against a digest, and words certificate faults and times for the user. Normalise and IsTrusted
 * both go through Parse, so a malformed stored value gives empty text and trusts nothing.
 * CertificateProblemText picks a single fault by the order of its tests.
 */
#include "certificate_trust.h"

#include <cstdio>

namespace tw {

namespace {

// -1 marks any character that is not a hex digit; Parse treats it as malformed.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string FormatCertificateFingerprint(const CCertificateDigest& digest) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kFingerprintTextLength);
  for (std::size_t i = 0; i < digest.size(); ++i) {
    if (i) text += ':';
    // High nibble first: 0x0A gives "0A", 0xFD gives "FD".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}

std::optional<CCertificateDigest> ParseCertificateFingerprint(const std::string& text) {
  // The fixed length of 95 keeps every index below in range: the last pair sits at positions 93
  // and 94.
  if (text.size() != kFingerprintTextLength) return std::nullopt;
  CCertificateDigest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const std::size_t at = i * 3;
    // Colons are checked at positions 2, 5, ..., 92. With the length fixed, any added or missing
    // colon moves a digit or colon into the wrong place and is rejected.
    if (i && text[at - 1] != ':') return std::nullopt;
    const int high = HexValue(text[at]);
    const int low = HexValue(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, 'a' and 'B' give 0xAB; either case is accepted.
    digest[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return digest;
}

std::string NormaliseCertificateFingerprint(const std::string& text) {
  const auto digest = ParseCertificateFingerprint(text);
  return digest ? FormatCertificateFingerprint(*digest) : std::string();
}

bool IsTrustedCertificate(const std::string& trusted, const CCertificateDigest& digest) {
  const auto stored = ParseCertificateFingerprint(trusted);
  return stored && *stored == digest;
}

std::string CertificateProblemText(std::uint32_t faults, const std::string& server,
                                   const std::vector<std::string>& names, std::uint32_t code) {
  // The order of these tests is the precedence: the first fault set wins, and lower bits are
  // examined first.
  if (faults & kCertificateMissing) return "The server sent no certificate.";
  if (faults & kCertificateRevoked) return "The certificate has been revoked by its issuer.";
  if (faults & kCertificateExpired) return "The certificate has expired.";
  if (faults & kCertificateNotYetValid) return "The certificate is not valid yet.";
  if (faults & kCertificateSelfSigned) return "The certificate is self-signed: no authority vouches for it.";
  if (faults & kCertificateUntrustedIssuer)
    return "The certificate is not issued by an authority this computer trusts.";
  if (faults & kCertificateWrongName) {
    if (names.empty()) return "The certificate is for another name than " + server + ".";
    // A certificate may name hundreds of hosts; a few tell the user enough.
    constexpr std::size_t kShown = 4;
    std::string list;
    // With six names this gives "a, b, c, d and 2 more".
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) list += (i ? ", " : "") + names[i];
    if (names.size() > kShown) list += " and " + std::to_string(names.size() - kShown) + " more";
    return "The certificate is for " + list + ", not for " + server + ".";
  }
  // Any fault not tested above falls through to the system error code, printed as eight upper-case
  // hex digits.
  char text[80];
  std::snprintf(text, sizeof text, "The certificate could not be verified (error 0x%08lX).",
                static_cast<unsigned long>(code));
  return text;
}

std::string FormatCertificateTime(int year, int month, int day, int hour, int minute) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d UTC", year, month, day, hour, minute);
  return text;
}

}  // namespace tw
