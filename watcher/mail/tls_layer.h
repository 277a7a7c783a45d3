// TLS as the mail clients see it: how an account asks for it, the layer that puts it over a
// connected stream, and what the user is shown when a server's certificate does not pass.
// The layer is the system's own (Schannel on Windows); clients take it as a function so that
// tests can put their own in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mail_exceptions.h"
#include "network.h"
#include "prompts.h"

namespace tw {

// "Security": how the connection to the mailbox is kept private. Every setting but None refuses
// to send the password in clear.
enum class ConnectionSecurity : std::uint32_t {
  None = 0,
  StartTls = 1,  // the protocol's own command turns the plain connection into TLS
  Tls = 2,       // TLS from the first byte
};

// What the layer is told of the connection it protects.
struct CTlsOptions {
  // The server name as the user typed it: sent in the handshake and matched against the
  // certificate.
  std::string serverName;
  // The fingerprint of the one certificate the user accepted for this account
  // ("TrustedCertificate"), empty for none: that certificate passes whatever its chain or name.
  std::string trustedCertificate;
};

// Why a server's certificate did not pass, with what a user needs to decide whether to trust
// it all the same.
struct CCertificateProblem {
  std::string server;     // as typed
  std::string problem;    // one sentence: "The certificate has expired."
  std::string subject;    // the certificate's subject name, as the system writes it
  std::string issuer;     // its issuer's
  std::string validFrom;  // "2026-01-31 12:00 UTC"
  std::string validTo;
  std::string fingerprint;  // SHA-256, as FormatCertificateFingerprint writes it
};

// A certificate that did not pass: a failure to connect whose text the activity log shows
// ("The certificate of SERVER is not accepted: PROBLEM (SHA-256 FINGERPRINT)"), carrying the
// certificate's details for the question to the user.
class CCertificateException : public CSocketException {
 public:
  explicit CCertificateException(CCertificateProblem problem);
  const CCertificateProblem& Problem() const { return m_problem; }

 private:
  CCertificateProblem m_problem;
};

// Puts TLS over a connected stream: the handshake, then the check of the server's certificate
// (its chain reaches a trusted root, it is in force, and it names the server; or it is the one
// the account trusts). Returns the stream every later byte passes through. Failures throw
// CSocketException of kind connect naming the server and the reason; a certificate that does
// not pass throws CCertificateException.
using CTlsStarter = std::function<std::unique_ptr<CByteStream>(std::unique_ptr<CByteStream> stream,
                                                               const CTlsOptions& options)>;

// The system's own TLS. A build without one (the native build) throws CSocketException of kind
// connect: "TLS is not available in this build of Tidewatch."
std::unique_ptr<CByteStream> StartSystemTls(std::unique_ptr<CByteStream> stream, const CTlsOptions& options);

// Asks the user whether to trust a certificate that did not pass, for this account from now on.
// Only checks the user started ask; the others log the failure instead.
class CCertificatePrompt {
 public:
  virtual ~CCertificatePrompt() = default;
  // True when the user accepts the certificate.
  virtual bool TrustCertificate(PromptOwner owner, const CCertificateProblem& problem) = 0;
};

}  // namespace tw
