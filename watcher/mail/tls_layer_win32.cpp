// TLS for the mail clients with Schannel, and the decision on the server's certificate, which
// Schannel leaves to us (manual validation): the account's trusted certificate, else the
// system's chain engine and SSL policy with the name as typed.

// The chain parameters with their URL retrieval time-out; must come before wincrypt.h.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include "tls_layer.h"

#include <utility>
#include <vector>

#include "certificate_trust.h"
#include "tls_stream_win32.h"
#include "utf.h"

namespace tw {

namespace {

// A revocation list or OCSP answer that does not come within this fails nothing (the status
// stays unknown) but must not hold a check much longer than the handshake did.
constexpr DWORD kRevocationRetrievalMs = 5000;
// SECURITY_FLAG_IGNORE_REVOCATION of wininet.h, for the SSL policy's checks.
constexpr DWORD kPolicyIgnoresRevocation = 0x00000080;

struct CChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};
using CChainPtr = std::unique_ptr<const CERT_CHAIN_CONTEXT, CChainFree>;

std::string NameText(const CERT_NAME_BLOB& name) {
  CERT_NAME_BLOB copy = name;
  const DWORD flags = CERT_X500_NAME_STR;
  const DWORD length = CertNameToStrW(X509_ASN_ENCODING, &copy, flags, nullptr, 0);
  if (length <= 1) return std::string();
  std::wstring text(length, L'\0');
  CertNameToStrW(X509_ASN_ENCODING, &copy, flags, text.data(), length);
  text.resize(length - 1);
  return Narrow(text);
}

std::string TimeText(const FILETIME& time) {
  SYSTEMTIME utc{};
  if (!FileTimeToSystemTime(&time, &utc)) return std::string();
  return FormatCertificateTime(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute);
}

// The names the certificate is for: its DNS names, or its common name when it has none.
std::vector<std::string> NamesOf(PCCERT_CONTEXT certificate) {
  std::vector<std::string> names;
  const CERT_INFO* info = certificate->pCertInfo;
  if (const CERT_EXTENSION* extension =
          CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension)) {
    CERT_ALT_NAME_INFO* alt = nullptr;
    DWORD size = 0;
    if (CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                            extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &alt, &size) &&
        alt) {
      for (DWORD i = 0; i < alt->cAltEntry; ++i)
        if (alt->rgAltEntry[i].dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && alt->rgAltEntry[i].pwszDNSName)
          names.push_back(Narrow(alt->rgAltEntry[i].pwszDNSName));
      LocalFree(alt);
    }
  }
  if (names.empty()) {
    wchar_t common[256] = {};
    if (CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), common,
                           256) > 1)
      names.push_back(Narrow(common));
  }
  return names;
}

CCertificateProblem Describe(const std::string& server, PCCERT_CONTEXT certificate) {
  CCertificateProblem problem;
  problem.server = server;
  if (!certificate) return problem;
  const CERT_INFO* info = certificate->pCertInfo;
  problem.subject = NameText(info->Subject);
  problem.issuer = NameText(info->Issuer);
  problem.validFrom = TimeText(info->NotBefore);
  problem.validTo = TimeText(info->NotAfter);
  problem.fingerprint = CertificateFingerprint(certificate);
  return problem;
}

// The faults of the chain's own status. Revocation that could not be learned (no list, no
// answer, offline) fails nothing: most private and many public servers publish none, and a
// check must not depend on reaching a third server. A certificate known to be revoked fails.
std::uint32_t ChainFaults(PCCERT_CHAIN_CONTEXT chain, PCCERT_CONTEXT leaf) {
  const DWORD ignored = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
  DWORD errors = chain->TrustStatus.dwErrorStatus & ~ignored;
  std::uint32_t faults = 0;
  if (errors & CERT_TRUST_IS_REVOKED) faults |= kCertificateRevoked;
  if (errors & CERT_TRUST_IS_NOT_TIME_VALID)
    faults |=
        CertVerifyTimeValidity(nullptr, leaf->pCertInfo) < 0 ? kCertificateNotYetValid : kCertificateExpired;
  if (errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) {
    const bool selfSigned =
        CertCompareCertificateName(X509_ASN_ENCODING, &leaf->pCertInfo->Subject, &leaf->pCertInfo->Issuer);
    faults |= selfSigned ? kCertificateSelfSigned : kCertificateUntrustedIssuer;
  }
  errors &= ~(CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_UNTRUSTED_ROOT |
              CERT_TRUST_IS_PARTIAL_CHAIN);
  if (errors) faults |= kCertificateOtherFault;
  return faults;
}

std::uint32_t PolicyFault(DWORD error) {
  switch (error) {
    case 0: return 0;
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return kCertificateWrongName;
    case static_cast<DWORD>(CERT_E_EXPIRED): return kCertificateExpired;
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING): return kCertificateUntrustedIssuer;
    case static_cast<DWORD>(CRYPT_E_REVOKED): return kCertificateRevoked;
    default: return kCertificateOtherFault;
  }
}

[[noreturn]] void Reject(const std::string& server, PCCERT_CONTEXT certificate, std::uint32_t faults,
                         std::uint32_t code) {
  CCertificateProblem problem = Describe(server, certificate);
  problem.problem = CertificateProblemText(
      faults, server, certificate ? NamesOf(certificate) : std::vector<std::string>(), code);
  throw CCertificateException(std::move(problem));
}

void CheckCertificate(const CTlsStream& tls, const CTlsOptions& options) {
  CCertificatePtr certificate = tls.ServerCertificate();
  if (!certificate) Reject(options.serverName, nullptr, kCertificateMissing, 0);

  // The one certificate the user accepted passes whatever its chain or name; any other
  // certificate is judged in full.
  if (!options.trustedCertificate.empty()) {
    const auto digest = ParseCertificateFingerprint(CertificateFingerprint(certificate.get()));
    if (digest && IsTrustedCertificate(options.trustedCertificate, *digest)) return;
  }

  LPSTR serverAuth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = serverAuth;
  para.dwUrlRetrievalTimeout = kRevocationRetrievalMs;
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  // The certificate's own store holds what the server sent beside it, so that intermediates
  // are found without fetching them.
  if (!CertGetCertificateChain(nullptr, certificate.get(), nullptr, certificate->hCertStore, &para,
                               CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, nullptr, &rawChain) ||
      !rawChain)
    Reject(options.serverName, certificate.get(), kCertificateOtherFault, GetLastError());
  CChainPtr chain(rawChain);

  std::wstring wideName = Widen(options.serverName);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // Revocation is judged from the chain's own status below (revoked fails, unknown does not);
  // the policy would fail an unknown status before it looks at the name.
  ssl.fdwChecks = kPolicyIgnoresRevocation;
  ssl.pwszServerName = wideName.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  DWORD policyError = 0;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status))
    policyError = GetLastError() ? GetLastError() : static_cast<DWORD>(E_FAIL);
  else
    policyError = status.dwError;

  // Wine passes a chain of the leaf alone through the SSL policy, so the chain's own status
  // counts as well.
  const std::uint32_t faults = ChainFaults(chain.get(), certificate.get()) | PolicyFault(policyError);
  if (faults)
    Reject(options.serverName, certificate.get(), faults,
           policyError ? policyError : chain->TrustStatus.dwErrorStatus);
}

}  // namespace

std::unique_ptr<CByteStream> StartSystemTls(std::unique_ptr<CByteStream> stream, const CTlsOptions& options) {
  auto tls = std::make_unique<CTlsStream>(std::move(stream), options.serverName);
  tls->Handshake();
  CheckCertificate(*tls, options);
  return tls;
}

}  // namespace tw
