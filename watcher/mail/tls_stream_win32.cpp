#include "tls_stream_win32.h"

#include <algorithm>
#include <cstring>

#include "certificate_trust.h"
#include "mail_exceptions.h"
#include "utf.h"

namespace tw {

namespace {

// A handshake flight (a certificate chain) or one record with its header and trailer fits
// well inside this; a server that needs more is not speaking TLS to us.
constexpr std::size_t kMaxIncoming = std::size_t{1} << 17;
constexpr std::size_t kReadChunk = 16 * 1024 + 512;
// The content types of TLS records up to 1.2, which lead each record in clear.
constexpr unsigned char kAlertRecord = 21;
constexpr unsigned char kHandshakeRecord = 22;
// Records without data may stand between data records (an old defence of CBC ciphers sends
// one before each); a long run of them is a server that stalls on purpose.
constexpr int kMaxEmptyRecords = 64;

constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                ISC_REQ_MANUAL_CRED_VALIDATION;

const char* Reason(SECURITY_STATUS status) {
  switch (status) {
    case SEC_E_ILLEGAL_MESSAGE:
    case SEC_E_INVALID_TOKEN: return "the server's answer is not TLS or was damaged";
    case SEC_E_UNSUPPORTED_FUNCTION:
    case SEC_E_ALGORITHM_MISMATCH: return "the server and this system share no TLS version or cipher";
    case SEC_E_DECRYPT_FAILURE:
    case SEC_E_MESSAGE_ALTERED: return "a TLS record was damaged on the way";
    case SEC_E_CERT_EXPIRED: return "the server's certificate has expired";
    case SEC_E_UNTRUSTED_ROOT: return "the server's certificate is not trusted";
    case SEC_E_WRONG_PRINCIPAL: return "the server's certificate is for another name";
    case SEC_E_NO_CREDENTIALS:
    case SEC_E_INCOMPLETE_CREDENTIALS:
    case SEC_I_INCOMPLETE_CREDENTIALS: return "the server asks for a client certificate";
    case SEC_E_INTERNAL_ERROR: return "the security package failed";
    case SEC_E_SECPKG_NOT_FOUND: return "TLS is not available on this system";
    case SEC_I_RENEGOTIATE: return "the server asked to renegotiate, which this system cannot do";
    default: return "the security package refused it";
  }
}

std::string StatusText(SECURITY_STATUS status) {
  return FormatText("0x%08lX, %s", static_cast<unsigned long>(status), Reason(status));
}

// The name of a TLS alert's description, as the protocol's own lists spell it.
const char* AlertName(unsigned char description) {
  switch (description) {
    case 0: return "close notify";
    case 10: return "unexpected message";
    case 20: return "bad record MAC";
    case 21: return "decryption failed";
    case 22: return "record overflow";
    case 30: return "decompression failure";
    case 40: return "handshake failure";
    case 41: return "no certificate";
    case 42: return "bad certificate";
    case 43: return "unsupported certificate";
    case 44: return "certificate revoked";
    case 45: return "certificate expired";
    case 46: return "certificate unknown";
    case 47: return "illegal parameter";
    case 48: return "unknown CA";
    case 49: return "access denied";
    case 50: return "decode error";
    case 51: return "decrypt error";
    case 70: return "protocol version";
    case 71: return "insufficient security";
    case 80: return "internal error";
    case 86: return "inappropriate fallback";
    case 90: return "user canceled";
    case 100: return "no renegotiation";
    case 109: return "missing extension";
    case 110: return "unsupported extension";
    case 112: return "unrecognized name";
    case 113: return "bad certificate status response";
    case 115: return "unknown PSK identity";
    case 116: return "certificate required";
    case 120: return "no application protocol";
    default: return nullptr;
  }
}

// Why the server's alert record ended the connection. An alert is readable only when the
// server sent it in clear (two bytes: level and description); an encrypted one is named by
// the status the security package gave for it.
std::string AlertText(const char* record, std::size_t size, SECURITY_STATUS status) {
  const bool clear =
      size >= 7 && static_cast<unsigned char>(record[3]) == 0 && static_cast<unsigned char>(record[4]) == 2;
  if (!clear)
    return FormatText("the server ended the secure connection (0x%08lX)", static_cast<unsigned long>(status));
  const auto description = static_cast<unsigned char>(record[6]);
  const char* name = AlertName(description);
  return name ? FormatText("the server ended the secure connection with the alert \"%s\" (%u)", name,
                           static_cast<unsigned>(description))
              : FormatText("the server ended the secure connection with the alert %u",
                           static_cast<unsigned>(description));
}

struct CContextBuffer {
  void* data = nullptr;
  ~CContextBuffer() {
    if (data) FreeContextBuffer(data);
  }
};

// The buffer of a type among those DecryptMessage filled in: their order and sizes vary
// between implementations.
SecBuffer* FindBuffer(SecBuffer* buffers, int count, unsigned long type) {
  for (int i = 0; i < count; ++i)
    if (buffers[i].BufferType == type) return &buffers[i];
  return nullptr;
}

}  // namespace

std::string CertificateFingerprint(PCCERT_CONTEXT certificate) {
  if (!certificate) return std::string();
  CCertificateDigest digest{};
  DWORD size = static_cast<DWORD>(digest.size());
  if (!CryptHashCertificate2(L"SHA256", 0, nullptr, certificate->pbCertEncoded, certificate->cbCertEncoded,
                             digest.data(), &size) ||
      size != digest.size())
    return std::string();
  return FormatCertificateFingerprint(digest);
}

CTlsStream::CTlsStream(std::unique_ptr<CByteStream> inner, std::string serverName)
    : m_inner(std::move(inner)), m_serverName(std::move(serverName)), m_incoming(kReadChunk) {}

CTlsStream::~CTlsStream() {
  if (m_established && !m_closed) SendCloseNotify();
  if (m_haveContext) DeleteSecurityContext(&m_context);
  if (m_haveCredentials) FreeCredentialsHandle(&m_credentials);
}

void CTlsStream::SetReceiveTimeout(std::uint32_t ms) {
  m_inner->SetReceiveTimeout(ms);
}

std::size_t CTlsStream::ReadMore(std::int32_t kind) {
  if (m_incoming.size() - m_incomingSize < kReadChunk / 4) {
    if (m_incoming.size() >= kMaxIncoming)
      throw CSocketException(
          kind, "The mail server sent a TLS message longer than " + std::to_string(kMaxIncoming) + " bytes.");
    m_incoming.resize(std::min(kMaxIncoming, m_incoming.size() * 2));
  }
  const std::size_t n =
      m_inner->Receive(m_incoming.data() + m_incomingSize, m_incoming.size() - m_incomingSize);
  m_incomingSize += n;
  return n;
}

void CTlsStream::SendAll(const char* data, std::size_t length) {
  while (length > 0) {
    const std::size_t n = m_inner->Send(data, length);
    data += n;
    length -= n;
  }
}

void CTlsStream::Handshake() {
  const std::wstring wideName = Widen(m_serverName);
  auto fail = [this](SECURITY_STATUS status) -> CSocketException {
    return CSocketException(CSocketException::kConnect,
                            "TLS handshake with " + m_serverName + " failed: " + StatusText(status) + ".");
  };

  SCHANNEL_CRED cred{};
  cred.dwVersion = SCHANNEL_CRED_VERSION;
  // The certificate is judged by the caller, against the name as typed and the account's
  // trusted fingerprint; no client certificate is ever offered.
  cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  TimeStamp expiry;
  SECURITY_STATUS status =
      AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                &cred, nullptr, nullptr, &m_credentials, &expiry);
  if (status != SEC_E_OK) throw fail(status);
  m_haveCredentials = true;

  bool first = true;
  bool needInput = false;
  bool serverSpoke = false;
  bool declinedCertificate = false;
  for (;;) {
    if (needInput) {
      std::size_t n = 0;
      try {
        n = ReadMore(CSocketException::kConnect);
      } catch (const CCancelledException&) {
        throw;  // the user stopped the wait: nothing failed
      } catch (const CSocketException& e) {
        // A server that accepts the connection and never answers the handshake is the usual
        // stall (a port that expects STARTTLS, a filtering firewall): say so, with the socket's text.
        const bool timedOut =
            e.Message() == FormatText("Socket Read Error %d.", static_cast<int>(WSAETIMEDOUT));
        throw CSocketException(
            CSocketException::kConnect,
            "TLS handshake with " + m_serverName + " failed: " +
                (timedOut ? "the server did not answer in time (" + e.Message() + ")" : e.Message()));
      }
      if (n == 0)
        throw CSocketException(CSocketException::kConnect, "TLS handshake with " + m_serverName +
                                                               " failed: the server closed the connection.");
      // Every answer to a client hello starts with a handshake or an alert record. Anything else
      // is a server speaking clear text (a plain port, or one that wants STARTTLS), which some
      // implementations would otherwise wait on as the start of an enormous record.
      if (!serverSpoke) {
        serverSpoke = true;
        const auto type = static_cast<unsigned char>(m_incoming[0]);
        if (type != kHandshakeRecord && type != kAlertRecord)
          throw CSocketException(CSocketException::kConnect,
                                 "TLS handshake with " + m_serverName +
                                     " failed: the server answered without TLS (a port for clear text?).");
      }
    }

    SecBuffer inBuffers[2] = {};
    inBuffers[0].BufferType = SECBUFFER_TOKEN;
    inBuffers[0].pvBuffer = m_incoming.data();
    inBuffers[0].cbBuffer = static_cast<unsigned long>(m_incomingSize);
    inBuffers[1].BufferType = SECBUFFER_EMPTY;
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, inBuffers};
    SecBuffer outBuffer{};
    outBuffer.BufferType = SECBUFFER_TOKEN;
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
    ULONG attributes = 0;
    status = InitializeSecurityContextW(
        &m_credentials, first ? nullptr : &m_context, const_cast<SEC_WCHAR*>(wideName.c_str()), kContextFlags,
        0, 0, first ? nullptr : &inDesc, 0, first ? &m_context : nullptr, &outDesc, &attributes, &expiry);
    CContextBuffer token{outBuffer.pvBuffer};
    if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) m_haveContext = true;
    first = false;

    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      needInput = true;
      continue;
    }
    // A failing step may still carry an alert for the server (extended error).
    if (token.data && outBuffer.cbBuffer > 0) {
      try {
        SendAll(static_cast<const char*>(token.data), outBuffer.cbBuffer);
      } catch (const CCancelledException&) {
        throw;
      } catch (const CSocketException& e) {
        if (!FAILED(status))
          throw CSocketException(CSocketException::kConnect,
                                 "TLS handshake with " + m_serverName + " failed: " + e.Message());
      }
    }
    if (FAILED(status)) throw fail(status);

    if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
      // The server asks for a client certificate. None is offered: the same input once more
      // makes Schannel answer without one.
      if (declinedCertificate) throw fail(status);
      declinedCertificate = true;
      needInput = false;
      continue;
    }

    // What the step did not consume is the start of the next message: during the handshake
    // the next token, after it the server's first records (its greeting).
    if (inBuffers[1].BufferType == SECBUFFER_EXTRA && inBuffers[1].cbBuffer > 0 &&
        inBuffers[1].cbBuffer <= m_incomingSize) {
      std::memmove(m_incoming.data(), m_incoming.data() + (m_incomingSize - inBuffers[1].cbBuffer),
                   inBuffers[1].cbBuffer);
      m_incomingSize = inBuffers[1].cbBuffer;
    } else {
      m_incomingSize = 0;
    }

    if (status == SEC_E_OK) break;
    if (status != SEC_I_CONTINUE_NEEDED) throw fail(status);
    needInput = m_incomingSize == 0;
  }

  status = QueryContextAttributesW(&m_context, SECPKG_ATTR_STREAM_SIZES, &m_sizes);
  if (status != SEC_E_OK) throw fail(status);
  m_established = true;
}

std::size_t CTlsStream::Receive(char* buffer, std::size_t size) {
  if (!m_established)
    throw CSocketException(CSocketException::kRead, "TLS with " + m_serverName + " is not established.");
  for (;;) {
    if (m_plainBegin < m_plain.size()) {
      const std::size_t n = std::min(size, m_plain.size() - m_plainBegin);
      std::memcpy(buffer, m_plain.data() + m_plainBegin, n);
      m_plainBegin += n;
      return n;
    }
    if (m_closed) return 0;

    if (m_incomingSize > 0) {
      SecBuffer buffers[4] = {};
      buffers[0].BufferType = SECBUFFER_DATA;
      buffers[0].pvBuffer = m_incoming.data();
      buffers[0].cbBuffer = static_cast<unsigned long>(m_incomingSize);
      for (int i = 1; i < 4; ++i) buffers[i].BufferType = SECBUFFER_EMPTY;
      SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
      const bool alert = static_cast<unsigned char>(m_incoming[0]) == kAlertRecord;
      const SECURITY_STATUS status = DecryptMessage(&m_context, &desc, 0, nullptr);
      if (status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED || status == SEC_I_RENEGOTIATE) {
        // The plain bytes lie inside m_incoming, which the surplus ciphertext then replaces.
        m_plain.clear();
        m_plainBegin = 0;
        if (const SecBuffer* data = FindBuffer(buffers, 4, SECBUFFER_DATA); data && data->cbBuffer > 0) {
          const char* begin = static_cast<const char*>(data->pvBuffer);
          m_plain.assign(begin, begin + data->cbBuffer);
        }
        const SecBuffer* extra = FindBuffer(buffers, 4, SECBUFFER_EXTRA);
        if (extra && extra->cbBuffer > 0 && extra->cbBuffer <= m_incomingSize) {
          std::memmove(m_incoming.data(), m_incoming.data() + (m_incomingSize - extra->cbBuffer),
                       extra->cbBuffer);
          m_incomingSize = extra->cbBuffer;
        } else {
          m_incomingSize = 0;
        }
        // Windows reports the server's close_notify as an expired context; Wine decrypts the
        // alert to nothing and says no more.
        if (status == SEC_I_CONTEXT_EXPIRED || (alert && m_plain.empty())) m_closed = true;
        if (status == SEC_I_RENEGOTIATE)
          throw CSocketException(CSocketException::kRead, "TLS connection to " + m_serverName +
                                                              " failed: " + StatusText(status) + ".");
        if (!m_plain.empty() || m_closed) {
          m_emptyRecords = 0;
          continue;
        }
        // A record without data: the caller hears of it at once, so that its deadline holds
        // against a server that sends nothing else.
        if (++m_emptyRecords > kMaxEmptyRecords)
          throw CSocketException(
              CSocketException::kRead,
              FormatText("TLS connection to %s failed: the server sent more than %d records "
                         "in a row without any data.",
                         m_serverName.c_str(), kMaxEmptyRecords));
        return kNothingForTheCaller;
      }
      if (status != SEC_E_INCOMPLETE_MESSAGE) {
        if (alert)
          throw CSocketException(CSocketException::kRead,
                                 "TLS connection to " + m_serverName + " failed: " +
                                     AlertText(m_incoming.data(), m_incomingSize, status) + ".");
        throw CSocketException(CSocketException::kRead, "TLS decryption from " + m_serverName +
                                                            " failed: " + StatusText(status) + ".");
      }
    }

    if (ReadMore(CSocketException::kRead) == 0) {
      if (m_incomingSize == 0) return 0;
      throw CSocketException(CSocketException::kRead, "Socket Read Error - The connection to " +
                                                          m_serverName + " ended inside a TLS record.");
    }
  }
}

std::size_t CTlsStream::Send(const char* data, std::size_t length) {
  if (!m_established)
    throw CSocketException(CSocketException::kWrite, "TLS with " + m_serverName + " is not established.");
  const std::size_t chunk = std::min<std::size_t>(length, m_sizes.cbMaximumMessage);
  m_outgoing.resize(m_sizes.cbHeader + chunk + m_sizes.cbTrailer);
  std::memcpy(m_outgoing.data() + m_sizes.cbHeader, data, chunk);
  SecBuffer buffers[4] = {};
  buffers[0] = {m_sizes.cbHeader, SECBUFFER_STREAM_HEADER, m_outgoing.data()};
  buffers[1] = {static_cast<unsigned long>(chunk), SECBUFFER_DATA, m_outgoing.data() + m_sizes.cbHeader};
  buffers[2] = {m_sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, m_outgoing.data() + m_sizes.cbHeader + chunk};
  buffers[3].BufferType = SECBUFFER_EMPTY;
  SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
  const SECURITY_STATUS status = EncryptMessage(&m_context, 0, &desc, 0);
  if (status != SEC_E_OK)
    throw CSocketException(CSocketException::kWrite,
                           "TLS encryption to " + m_serverName + " failed: " + StatusText(status) + ".");
  // The trailer may come out shorter than its room, so the record is sent as the sizes say.
  SendAll(m_outgoing.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
  return chunk;
}

CCertificatePtr CTlsStream::ServerCertificate() const {
  if (!m_haveContext) return nullptr;
  PCCERT_CONTEXT certificate = nullptr;
  CtxtHandle context = m_context;
  if (QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK)
    return nullptr;
  return CCertificatePtr(certificate);
}

void CTlsStream::SendCloseNotify() {
  DWORD type = SCHANNEL_SHUTDOWN;
  SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
  SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
  if (ApplyControlToken(&m_context, &controlDesc) != SEC_E_OK) return;
  SecBuffer outBuffer{};
  outBuffer.BufferType = SECBUFFER_TOKEN;
  SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
  ULONG attributes = 0;
  TimeStamp expiry;
  const std::wstring wideName = Widen(m_serverName);
  const SECURITY_STATUS status =
      InitializeSecurityContextW(&m_credentials, &m_context, const_cast<SEC_WCHAR*>(wideName.c_str()),
                                 kContextFlags, 0, 0, nullptr, 0, nullptr, &outDesc, &attributes, &expiry);
  CContextBuffer token{outBuffer.pvBuffer};
  if (FAILED(status) || !token.data || outBuffer.cbBuffer == 0) return;
  try {
    SendAll(static_cast<const char*>(token.data), outBuffer.cbBuffer);
  } catch (const CSocketException&) {
  }
}

}  // namespace tw
