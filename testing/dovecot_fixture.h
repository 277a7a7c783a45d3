// The private Dovecot that CTest starts for tests registered with the dovecot fixture
// (testing/dovecot/dovecot-fixture). Portable: native tests and Windows tests under Wine
// reach the same server and the same mail folders.
#pragma once

#include <optional>
#include <string>

namespace tw::testing {

// Users tw1 .. tw44 have the password "secret"; "blank" has kBlankUserPassword.
inline constexpr const char* kDovecotPassword = "secret";
inline constexpr const char* kBlankUserPassword = "pa ss\"wo\\rd x";

// A server that takes TLS at connect, and the SHA-256 fingerprint of its certificate as
// openssl prints it ("AB:CD:...", upper case).
struct CTlsServer {
  int pop3Port = 0;
  int imapPort = 0;
  std::string fingerprint;
};

struct CDovecot {
  std::string host = "127.0.0.1";
  // Clear text; STLS and STARTTLS are offered with the good certificate (tls.fingerprint).
  int pop3Port = 0;
  int imapPort = 0;

  // The TLS servers listen on 127.0.0.1 and on ::1 where the machine has it. Every
  // certificate but wrongName's names tlsHost (and both addresses).
  std::string tlsHost = "localhost";
  CTlsServer tls;         // the good certificate, issued by the test CA
  CTlsServer expired;     // issued by the test CA, expired in 2020
  CTlsServer wrongName;   // issued by the test CA to wrong.example only
  CTlsServer selfSigned;  // issued by no CA
  // The test CA's certificate (PEM), in the same form as dir.
  std::string caCertificate;

  // Clear text only: this server never offers STLS or STARTTLS.
  std::string noStarttlsHost = "127.0.0.2";
  int pop3NoStarttlsPort = 0;
  int imapNoStarttlsPort = 0;

  // The SMTP server that delivers into these mailboxes, on host (smtp-server.py): every
  // recipient whose local part is a user is taken, any other refused with 550.
  int smtpPort = 0;       // clear text, STARTTLS offered (good certificate), AUTH only after it
  int smtpsPort = 0;      // TLS on connect (good certificate), AUTH offered
  int smtpPlainPort = 0;  // clear text only: no STARTTLS, AUTH offered in clear

  // The fixture's folder, in the form the running program opens (Z:\tmp\... under Wine).
  std::string dir;

  // Empty when the test was not given a running server: TIDEWATCH_DOVECOT_DIR is unset or
  // the server has not written its ports.
  static std::optional<CDovecot> FromEnvironment();

  // Removes the user's messages and Dovecot's indexes and UID list, so the next session
  // numbers messages from 1 again. The UIDVALIDITY record stays, so the mailbox gets a new
  // UIDVALIDITY and no POP3 UIDL or IMAP UID of an earlier test comes back. Call it only
  // while no session of that user is open.
  void ClearMailbox(const std::string& user) const;

  // Puts rawMessage, byte for byte, into the user's mailbox as a new message and returns the
  // file's name. Messages delivered later get later UIDs.
  std::string DeliverMessage(const std::string& user, const std::string& rawMessage) const;
};

}  // namespace tw::testing
