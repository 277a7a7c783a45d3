#include "certificate_trust.h"

namespace tw {

namespace {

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
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0F];
  }
  return text;
}

std::optional<CCertificateDigest> ParseCertificateFingerprint(const std::string& text) {
  if (text.size() != kFingerprintTextLength) return std::nullopt;
  CCertificateDigest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const std::size_t at = i * 3;
    if (i && text[at - 1] != ':') return std::nullopt;
    const int high = HexValue(text[at]);
    const int low = HexValue(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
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

}  // namespace tw
