// The certificate decision against the TLS servers of the test Dovecot, whose private CA the
// tests trust inside their own Wine prefix.
#include "tls_layer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "activity_log.h"
#include "dovecot_fixture.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "network.h"
#include "win_test_support.h"

namespace tw {

namespace {

using testing::CDovecot;

// Each test needs the Dovecot fixture from the environment, its CA trusted in the prefix, and
// networking started; without any of these the test stops in SetUp.
class TlsLayer : public ::testing::Test {
 protected:
  // Trusts the CA once for the whole suite. When the fixture is absent, s_caTrusted stays false
  // and every SetUp fails on it.
  static void SetUpTestSuite() {
    const auto dovecot = CDovecot::FromEnvironment();
    if (dovecot) s_caTrusted = testing::TrustTestAuthority(dovecot->caCertificate);
  }
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    // The fixture is looked up first, so a missing fixture is reported as such rather than as an
    // untrusted CA.
    ASSERT_TRUE(found) << "the Dovecot fixture is not running";
    dovecot = *found;
    ASSERT_TRUE(s_caTrusted) << "the test CA could not be trusted in this prefix";
    ASSERT_TRUE(StartNetworking(log));
  }
  void TearDown() override { StopNetworking(); }

  // The greeting through TLS, or the failure's exception.
  std::string Greeting(const std::string& typed, int port, const std::string& trusted = std::string()) {
    // An empty trusted string skips the fingerprint check in the certificate decision, so chain
    // and name are judged in full.
    auto tls = StartSystemTls(ConnectTcp("127.0.0.1", port, 10), CTlsOptions{typed, trusted});
    char buffer[512];
    std::string line;
    // Reads until the first line ends; a zero-byte receive stops early and returns what came.
    while (line.find('\n') == std::string::npos) {
      const std::size_t n = tls->Receive(buffer, sizeof buffer);
      if (n == 0) break;
      line.append(buffer, n);
    }
    return line;
  }
  CCertificateProblem Rejected(const std::string& typed, int port,
                               const std::string& trusted = std::string()) {
    // Only certificate rejections are caught here; any other exception leaves the test as an
    // error. An accepted connection is recorded as a failure and yields an empty problem, so a
    // loop over cases goes on.
    try {
      Greeting(typed, port, trusted);
    } catch (const CCertificateException& e) {
      EXPECT_EQ(e.Kind(), CSocketException::kConnect);
      // The message is checked against the problem's own parts, so each case only needs to compare
      // the problem text.
      EXPECT_EQ(e.Message(), "The certificate of " + typed + " is not accepted: " + e.Problem().problem +
                                 " (SHA-256 " + e.Problem().fingerprint + ")");
      return e.Problem();
    }
    ADD_FAILURE() << "accepted: " << typed << ":" << port;
    return CCertificateProblem();
  }

  // Static so that the suite-level trust result reaches every test's SetUp.
  static inline bool s_caTrusted = false;
  CDovecot dovecot;
  CGlobalSettings settings;
  CFakeClock clock;
  // Declared after settings and clock, so both are constructed before the log that takes them.
  CActivityLog log{settings, clock};
};

// The issuer of every fixture certificate signed by the test CA.
constexpr const char* kTestCa = "CN=Tidewatch Test CA";

}  // namespace

TEST_F(TlsLayer, CertificateOfTheTrustedAuthorityForTheTypedNamePasses) {
  EXPECT_EQ(Greeting(dovecot.tlsHost, dovecot.tls.pop3Port).substr(0, 3), "+OK");
  // POP3 greets with "+OK" and IMAP with "* OK", so a matching prefix shows that the handshake and
  // decryption both worked.
  EXPECT_EQ(Greeting(dovecot.tlsHost, dovecot.tls.imapPort).substr(0, 4), "* OK");
}

TEST_F(TlsLayer, CertificatesThatDoNotPassNameTheirProblem) {
  const std::string expired = "The certificate has expired.";
  const std::string selfSigned = "The certificate is self-signed: no authority vouches for it.";
  struct Case {
    std::string typed;
    int port;
    std::string trusted;
    std::string problem;
    std::string fingerprint;
  };
  const Case cases[] = {
      {"localhost", dovecot.selfSigned.pop3Port, "", selfSigned, dovecot.selfSigned.fingerprint},
      {"localhost", dovecot.selfSigned.imapPort, "", selfSigned, dovecot.selfSigned.fingerprint},
      {"localhost", dovecot.expired.pop3Port, "", expired, dovecot.expired.fingerprint},
      {"localhost", dovecot.wrongName.imapPort, "",
       "The certificate is for wrong.example, not for localhost.", dovecot.wrongName.fingerprint},
      // The certificate names 127.0.0.1 as well, but this system ignores address entries.
      {"127.0.0.1", dovecot.tls.pop3Port, "", "The certificate is for localhost, not for 127.0.0.1.",
       dovecot.tls.fingerprint},
      // The trust in one certificate lets no other through.
      {"localhost", dovecot.selfSigned.pop3Port, dovecot.tls.fingerprint, selfSigned,
       dovecot.selfSigned.fingerprint},
  };
  // Labels any failure with host:port, since all cases run in one test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + ":" + std::to_string(c.port));
    const CCertificateProblem problem = Rejected(c.typed, c.port, c.trusted);
    EXPECT_EQ(problem.server, c.typed);
    EXPECT_EQ(problem.problem, c.problem);
    EXPECT_EQ(problem.fingerprint, c.fingerprint);
  }
}

TEST_F(TlsLayer, ProblemCarriesTheCertificatesDetails) {
  const CCertificateProblem expired = Rejected("localhost", dovecot.expired.imapPort);
  EXPECT_EQ(expired.subject, "CN=localhost");
  EXPECT_EQ(expired.issuer, kTestCa);
  EXPECT_EQ(expired.validFrom, "2020-01-01 00:00 UTC");
  EXPECT_EQ(expired.validTo, "2020-12-31 00:00 UTC");
  EXPECT_EQ(expired.fingerprint, dovecot.expired.fingerprint);

  const CCertificateProblem selfSigned = Rejected("localhost", dovecot.selfSigned.pop3Port);
  EXPECT_EQ(selfSigned.subject, "CN=localhost");
  EXPECT_EQ(selfSigned.issuer, "CN=localhost");

  const CCertificateProblem wrongName = Rejected("localhost", dovecot.wrongName.pop3Port);
  EXPECT_EQ(wrongName.subject, "CN=wrong.example");
  EXPECT_EQ(wrongName.issuer, kTestCa);
  // Made for ten years from the fixture's start.
  EXPECT_EQ(wrongName.validFrom.size(), 20u);
  // Times read "2020-12-31 00:00 UTC", 20 characters. In this fixed-width form, string order
  // equals time order, so the size check and this comparison need no date parsing.
  EXPECT_LT(wrongName.validFrom, wrongName.validTo);
}

TEST_F(TlsLayer, TrustedFingerprintPassesThatCertificateWhateverItsChainOrName) {
  EXPECT_EQ(Greeting("localhost", dovecot.selfSigned.pop3Port, dovecot.selfSigned.fingerprint).substr(0, 3),
            "+OK");
  // The expired certificate passes even under the name mail.example, which it does not carry.
  EXPECT_EQ(Greeting("mail.example", dovecot.expired.imapPort, dovecot.expired.fingerprint).substr(0, 4),
            "* OK");
}

TEST_F(TlsLayer, ServerThatNeverAnswersTheHandshakeEndsAtTheReceiveTimeOut) {
  // A listener that never accepts: the system completes the connection, nobody ever speaks.
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(listener, INVALID_SOCKET);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  // Port 0 lets the system choose a free port, and getsockname reads it back for the connect.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  auto stream = ConnectTcp("127.0.0.1", ntohs(address.sin_port), 10);
  // With 500 ms for each read, the handshake's first read times out. The 400 ms to 5 s bounds show
  // that this time-out ended the wait, rather than an early error or a longer default.
  stream->SetReceiveTimeout(500);
  const auto start = std::chrono::steady_clock::now();
  try {
    StartSystemTls(std::move(stream), CTlsOptions{"localhost", ""});
    ADD_FAILURE() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Kind(), CSocketException::kConnect);
    // The rest is the socket's own text for the time-out.
    EXPECT_EQ(
        e.Message(),
        "TLS handshake with localhost failed: the server did not answer in time (Socket Read Error 10060.)");
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_LT(waited, std::chrono::seconds(5));
  closesocket(listener);
}

}  // namespace tw
