// Checks over TLS run by the real program on the test Dovecot, whose private CA is trusted in
// this program's Wine prefix only; and the certificate question a check the user started puts.
#include <gtest/gtest.h>

#include "dovecot_fixture.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"
#include "win_test_support.h"

namespace tw {

using namespace tw::testing;

namespace {

// Users tw23 and tw24 belong to these tests.
std::string Message(const std::string& subject) {
  // Header and body are separated by an empty line, and every line ends in CRLF, as stored mail
  // requires.
  return "From: Ann <ann@example.com>\r\nTo: someone@example.com\r\nSubject: " + subject +
         "\r\nDate: Wed, 16 Dec 2026 08:00:00 +0000\r\n\r\nHello.\r\n";
}

}  // namespace

TEST(SecureCheckEndToEnd, CheckOverTlsCountsTheMail) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  // The fixture's CA must be trusted before the program checks, or the TLS handshake would refuse
  // the server's certificate and no count would be logged.
  ASSERT_TRUE(TrustTestAuthority(server->caCertificate));
  const char user[] = "tw23";
  // Emptying the mailbox first makes the expected count exactly the two messages delivered here.
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("One"));
  server->DeliverMessage(user, Message("Two"));

  const std::wstring root = InstanceRoot(L"E2eTls");
  ASSERT_TRUE(WriteInstanceWithAccount(root, {3, 0, L"Secure", server->tlsHost, server->tls.imapPort, user,
                                              StoredPassword(kDovecotPassword)}));
  // This is set before the program starts, since settings are read at start-up; the self-signed
  // test uses the same value.
  ASSERT_TRUE(SetNumber(root + L"\\Accounts\\Account0", L"Security", 2));

  CRunningWatcher watcher(L"mailbox=E2eTls", L"Tidewatch - E2eTls", false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(RequestCheckNow(L"E2eTls"));
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << LogText(log);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

// A self-signed certificate: Check Now asks, Trust keeps its fingerprint in the account's
// settings and the check goes on; the next check takes the certificate without asking.
TEST(SecureCheckEndToEnd, TrustingACertificateKeepsItForTheAccount) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const char user[] = "tw24";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("Self-signed"));

  const std::wstring root = InstanceRoot(L"E2eTrust");
  const std::wstring account = root + L"\\Accounts\\Account0";
  // This account points at the fixture's self-signed POP3 port, whose certificate no trusted CA
  // vouches for.
  ASSERT_TRUE(
      WriteInstanceWithAccount(root, {2, 0, L"Self-signed", server->tlsHost, server->selfSigned.pop3Port,
                                      user, StoredPassword(kDovecotPassword)}));
  ASSERT_TRUE(SetNumber(account, L"Security", 2));

  CRunningWatcher watcher(L"mailbox=E2eTrust", L"Tidewatch - E2eTrust", false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(RequestCheckNow(L"E2eTrust"));
  // The question is looked for only among the program's own dialogs, by its caption.
  HWND question = WaitForWindow(
      [&] { return FindProcessDialog(watcher.Program().processId, L"Tidewatch - Certificate"); },
      kStartTimeout);
  ASSERT_NE(question, nullptr) << LogText(log);
  EXPECT_EQ(WindowText(GetDlgItem(question, IDC_CERTIFICATE_SERVER)), Widen(server->tlsHost));
  // Only the fingerprint's first 47 characters need to appear in the dialog's text.
  EXPECT_NE(WindowText(GetDlgItem(question, IDC_CERTIFICATE_FINGERPRINT))
                .find(Widen(server->selfSigned.fingerprint.substr(0, 47))),
            std::wstring::npos);
  // Nothing is stored before the answer; ReadText gives "<missing>" for an absent value.
  EXPECT_EQ(ReadText(account, L"TrustedCertificate"), L"<missing>");
  // Carrying BN_CLICKED and the button's handle makes the message look like a real click on the
  // dialog's OK button, which trusts the certificate.
  PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(question, IDOK)));
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 1.", kStartTimeout))
      << LogText(log);
  // The whole fingerprint is kept, not just the prefix checked in the dialog.
  EXPECT_EQ(ReadText(account, L"TrustedCertificate"), Widen(server->selfSigned.fingerprint));

  // The count of lines already logged lets the wait below tell the second check's line from the
  // first's identical text.
  const std::size_t before = LogLines(log).size();
  EXPECT_TRUE(RequestCheckNow(L"E2eTrust"));
  EXPECT_TRUE(WaitForWindow(
      [&]() -> HWND {
        const std::vector<std::wstring> lines = LogLines(log);
        // The newest line comes first: if the log held 5 lines before, the wait ends only once
        // there are 6 or more with the completion on top.
        return lines.size() > before &&
                       WithoutStamp(lines[0]) == L"Check completed. Total New mail count now 1."
                   ? log
                   : nullptr;
      },
      kStartTimeout))
      << LogText(log);
  // The check completed and no dialog appeared, so the stored fingerprint was accepted without
  // asking.
  EXPECT_EQ(FindProcessDialog(watcher.Program().processId, L"Tidewatch - Certificate"), nullptr);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

}  // namespace tw
