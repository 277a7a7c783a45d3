// The one server certificate a user has accepted for an account although its chain or name did
// not pass: named by the SHA-256 of its encoded bytes, kept as text in the form openssl prints
// ("AB:CD:...", 32 upper-case hex pairs joined by colons), so that a user can compare it with
// what the server's administrator publishes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tw {

using CCertificateDigest = std::array<std::uint8_t, 32>;

// 32 pairs and 31 colons.
constexpr std::size_t kFingerprintTextLength = 95;

std::string FormatCertificateFingerprint(const CCertificateDigest& digest);
// The digest a stored text names; nothing for any text that is not exactly 32 hex pairs joined
// by colons (either case, no spaces), so that a damaged value trusts no certificate at all.
std::optional<CCertificateDigest> ParseCertificateFingerprint(const std::string& text);
// The stored text in its one form; empty (no certificate trusted) when it is malformed.
std::string NormaliseCertificateFingerprint(const std::string& text);
// Whether the certificate with this digest is the one the stored text trusts.
bool IsTrustedCertificate(const std::string& trusted, const CCertificateDigest& digest);

}  // namespace tw
