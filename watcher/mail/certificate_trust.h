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
#include <vector>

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

// What the check of a server's certificate found wrong, as bits: a certificate can have several
// faults at once.
enum CertificateFault : std::uint32_t {
  kCertificateMissing = 1u << 0,
  kCertificateRevoked = 1u << 1,
  kCertificateExpired = 1u << 2,
  kCertificateNotYetValid = 1u << 3,
  kCertificateSelfSigned = 1u << 4,
  kCertificateUntrustedIssuer = 1u << 5,
  kCertificateWrongName = 1u << 6,
  kCertificateOtherFault = 1u << 7,
};

// The one sentence the user reads about the faults. With several, the one that most changes
// the decision wins: a revoked or lapsed certificate matters more than who issued it, and who
// issued it more than the name (a self-signed certificate is seldom made for the right name
// alone). names: what the certificate is for (DNS names or common name), for the name fault;
// code: the system's error, for a fault without a sentence of its own.
std::string CertificateProblemText(std::uint32_t faults, const std::string& server,
                                   const std::vector<std::string>& names, std::uint32_t code);

// A certificate's time in UTC as the user reads it: "2026-01-31 12:00 UTC".
std::string FormatCertificateTime(int year, int month, int day, int hour, int minute);

}  // namespace tw
