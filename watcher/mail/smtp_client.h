// Sending mail: an SMTP client for one message at a time. Every reply is read as one line and
// is positive when it starts with "1", "2" or "3". Beyond the plain conversation it speaks what
// today's submission servers ask for: EHLO (HELO when refused), TLS on connect or STARTTLS with
// the mailboxes' certificate checks, and AUTH PLAIN or LOGIN with the account's login.
#pragma once

#include <cstdint>
#include <string>

#include "mail_source.h"
#include "protocol_client.h"
#include "tls_layer.h"

namespace tw {

class CSmtpClient : public CProtocolClient {
 public:
  explicit CSmtpClient(CActivityLog& log) : CProtocolClient(log) {}
  // Quits when still connected.
  ~CSmtpClient() override;

  // How the connection is kept private and whom to log in as; set before Open. With StartTls
  // or Tls nothing but the greeting and EHLO passes before TLS is in place, and a server that
  // cannot give it fails the open. AUTH is only sent over TLS, or in clear when security is
  // None; an empty user sends none.
  ConnectionSecurity security = ConnectionSecurity::None;
  CTlsOptions tls;
  CTlsStarter tlsStarter = StartSystemTls;
  std::string user;
  std::string password;
  std::int32_t timeoutSeconds = 60;

  // What the server offered in its EHLO reply (all false after HELO).
  bool EightBitMime() const { return m_eightBitMime; }

  // Connects, reads the greeting, greets with name; refusals throw CSocketException of kind
  // general ("SMTP Helo command failed"), as do a refused STARTTLS or login.
  virtual void Open(const std::string& server, const std::string& name, int port);
  // The same over a connection already open (tests, other transports).
  void Open(std::unique_ptr<CSocketConnection> connection, const std::string& name);
  // "MAIL FROM:<address>"; a refusal throws "SMTP MAIL command failed". Starts a new message.
  virtual void MailFrom(const std::string& address);
  // "RCPT TO:<address>": whether the server accepted it.
  virtual bool RcptTo(const std::string& address);
  // A piece of the message; the first sends DATA ("SMTP DATA command failed" when refused).
  // Lines starting with "." go out with one more in front. An empty piece does nothing.
  virtual void SendData(const std::string& text);
  // Ends the message with "." on a line of its own; a refusal throws "SMTP DATA command failed".
  virtual void EndData();
  // "QUIT" when connected, one reply read, failures ignored; the connection is gone afterwards.
  void Quit();

 private:
  bool m_dataStarted = false;
  bool m_eightBitMime = false;
};

}  // namespace tw
