// TLS over a connected byte stream with the system's own Schannel, so that the program ships
// no TLS library and follows the protocol and cipher policy of the machine. The stream is
// used from the first byte (TLS on connect) or after a plain conversation has agreed to
// start TLS (STARTTLS, STLS); either way the protocol clients above it see plain bytes.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "network.h"

namespace tw {

struct CCertificateFree {
  void operator()(PCCERT_CONTEXT certificate) const { CertFreeCertificateContext(certificate); }
};
using CCertificatePtr = std::unique_ptr<const CERT_CONTEXT, CCertificateFree>;

// The SHA-256 of the certificate's encoded bytes as upper-case hex pairs joined by colons
// ("AB:CD:..."), the form openssl prints and the user compares; empty when it cannot be
// computed.
std::string CertificateFingerprint(PCCERT_CONTEXT certificate);

class CTlsStream : public CByteStream {
 public:
  // The server name is the one the user typed: Schannel sends it in the handshake (SNI) and
  // the certificate check compares against it.
  CTlsStream(std::unique_ptr<CByteStream> inner, std::string serverName);
  ~CTlsStream() override;
  CTlsStream(const CTlsStream&) = delete;
  CTlsStream& operator=(const CTlsStream&) = delete;

  // Runs the handshake over the inner stream. The certificate is not judged here: that is
  // the caller's decision, with ServerCertificate. Failures throw CSocketException of kind
  // connect naming the server and the reason.
  void Handshake();

  // Plain bytes of one record at most; 0 once the server has closed (close_notify or the end
  // of the connection between records); kNothingForTheCaller after a record without data, so
  // that the caller's clock is looked at between any two records. A long run of such records
  // fails the connection, as does an alert from the server (named when it came in clear).
  std::size_t Receive(char* buffer, std::size_t size) override;
  std::size_t Send(const char* data, std::size_t length) override;
  void SetReceiveTimeout(std::uint32_t ms) override;
  // Plain bytes kept, ciphertext kept or arriving, or the server's close: it has sent something.
  bool Readable() override {
    return m_plainBegin < m_plain.size() || m_incomingSize > 0 || m_closed || m_inner->Readable();
  }

  // The certificate the server presented, or null when it sent none.
  CCertificatePtr ServerCertificate() const;

 private:
  // Reads more ciphertext after what is kept; returns the count read (0: the peer closed).
  std::size_t ReadMore(std::int32_t kind);
  void SendAll(const char* data, std::size_t length);
  // Sends the context's close_notify; failures are ignored, the connection is ending anyway.
  void SendCloseNotify();

  std::unique_ptr<CByteStream> m_inner;
  std::string m_serverName;
  CredHandle m_credentials{};
  CtxtHandle m_context{};
  bool m_haveCredentials = false;
  bool m_haveContext = false;
  bool m_established = false;
  bool m_closed = false;   // the server's close_notify has come
  int m_emptyRecords = 0;  // records without data since the last one with data
  SecPkgContext_StreamSizes m_sizes{};
  // Ciphertext received but not yet decrypted; m_incomingSize bytes of it are used.
  std::vector<char> m_incoming;
  std::size_t m_incomingSize = 0;
  // Plain bytes of the last record that the caller has not taken yet.
  std::vector<char> m_plain;
  std::size_t m_plainBegin = 0;
  std::vector<char> m_outgoing;
};

}  // namespace tw
