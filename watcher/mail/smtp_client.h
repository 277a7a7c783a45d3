// Sending mail: an SMTP client for one message at a time. A reply is read whole, all its
// "250-" lines up to the "250 " one. A command is done on a "2xx" only, and DATA lets the text
// follow on a "3xx" only (the "354" go-ahead). The conversation never guesses: a read failure, an over-long
// line, a reply that is not well formed, a "421" or anything the server sends while no answer is due ends the
// session with a failure, so no answer is ever taken for another command's. Beyond the plain
// conversation it speaks what today's submission servers ask for:
// EHLO (HELO when refused), TLS on connect or STARTTLS with the mailboxes' certificate checks,
// and AUTH PLAIN or LOGIN with the account's login when the server offers one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // None; an empty user sends none, and so does a server that offers no AUTH or only methods
  // other than PLAIN and LOGIN (the message then goes without a login).
  ConnectionSecurity security = ConnectionSecurity::None;
  CTlsOptions tls;
  CTlsStarter tlsStarter = StartSystemTls;
  std::string user;
  std::string password;
  std::int32_t timeoutSeconds = 60;

  // What the server offered in its EHLO reply (all false after HELO).
  bool EightBitMime() const { return m_eightBitMime; }

  // Connects, reads the greeting, greets with name; refusals throw CSocketException of kind
  // general ("SMTP Helo command failed: " and the cause: the server's line, or why no reply
  // came), as do a refused STARTTLS or login.
  virtual void Open(const std::string& server, const std::string& name, int port);
  // The same over a connection already open (tests, other transports).
  void Open(std::unique_ptr<CSocketConnection> connection, const std::string& name);
  // "MAIL FROM:<address>"; a refusal throws "SMTP MAIL command failed". Starts a new message.
  virtual void MailFrom(const std::string& address);
  // "RCPT TO:<address>": whether the server accepted it. A session that ended (no reply, or
  // "421") throws "SMTP RCPT command failed: " and the cause.
  virtual bool RcptTo(const std::string& address);
  // A piece of the message; the first sends DATA ("SMTP DATA command failed" when refused).
  // Lines starting with "." go out with one more in front. An empty piece does nothing.
  virtual void SendData(const std::string& text);
  // Ends the message with "." on a line of its own; a refusal throws "SMTP DATA command failed".
  virtual void EndData();
  // "QUIT" when connected, failures ignored; the connection is gone afterwards. Its reply is
  // waited for only while the session stands: after a failure nothing more is expected of it.
  void Quit();

 private:
  // A command, after making sure the server has sent nothing since its last reply; what it
  // did send ends the session with failed and the line.
  void Command(const std::string& command, const char* failed);
  // Ends the session with failed, ": " and cause.
  [[noreturn]] void Fail(const char* failed, const std::string& cause);
  // Fails when the server has sent anything while no answer is due.
  void ExpectSilence(const char* failed);
  // The lines of one whole, well-formed reply. Anything else (a read failure, an over-long
  // line, a reply of another form) and a "421" end the session with failed and the cause.
  std::vector<std::string> Reply(const char* failed);
  static bool Positive(const std::vector<std::string>& reply);
  // A 2xx: the command is done (a 3xx to MAIL, RCPT or the final dot is no success).
  static bool Completed(const std::vector<std::string>& reply);
  // EHLO, or HELO when the server does not know it; learns what the server offers.
  void Greet(const std::string& name);
  void Authenticate();
  void StartDataOnce();
  // Puts TLS under the connection: every later byte goes through it.
  void StartTls();

  bool m_failed = false;  // the session ended: nothing the server sends counts any more
  bool m_dataStarted = false;
  bool m_atLineStart = true;  // the data sent so far ends with a line end (or is empty)
  bool m_eightBitMime = false;
  bool m_startTls = false;
  bool m_authOffered = false;
  bool m_authPlain = false;
  bool m_authLogin = false;
};

}  // namespace tw
