#include "tls_stream_win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_exceptions.h"
#include "network.h"
#include "pop3_client.h"
#include "socket_connection.h"

namespace tw {

namespace {

// The servers of testing/tls/tls-fixture: an openssl server that sends each line back
// reversed, one that greets in clear text, one whose TLS greeting comes with the end of its
// handshake, and one that sends records without data or alerts when a line asks for them.
struct CTlsServers {
  int tlsPort = 0;
  int plainPort = 0;
  int greetingPort = 0;
  int craftedPort = 0;
  std::string fingerprint;
};

bool ReadServers(CTlsServers& servers) {
  const char* dir = std::getenv("TIDEWATCH_TLS_DIR");
  if (!dir || !*dir) return false;
  std::ifstream ports(std::string(dir) + "\\ports");
  std::string line;
  while (std::getline(ports, line)) {
    if (line.rfind("TLS_PORT=", 0) == 0) servers.tlsPort = std::atoi(line.c_str() + 9);
    if (line.rfind("PLAIN_PORT=", 0) == 0) servers.plainPort = std::atoi(line.c_str() + 11);
    if (line.rfind("GREETING_PORT=", 0) == 0) servers.greetingPort = std::atoi(line.c_str() + 14);
    if (line.rfind("CRAFTED_PORT=", 0) == 0) servers.craftedPort = std::atoi(line.c_str() + 13);
  }
  std::ifstream fingerprint(std::string(dir) + "\\fingerprint");
  std::getline(fingerprint, servers.fingerprint);
  return servers.tlsPort > 0 && servers.plainPort > 0 && servers.greetingPort > 0 &&
         servers.craftedPort > 0 && !servers.fingerprint.empty();
}

std::string Reversed(std::string text) {
  return std::string(text.rbegin(), text.rend());
}

}  // namespace

class TlsStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadServers(servers)) << "the TLS fixture is not running";
    ASSERT_TRUE(StartNetworking(log));
  }
  void TearDown() override { StopNetworking(); }
  std::unique_ptr<CTlsStream> Connected(int port) {
    return std::make_unique<CTlsStream>(ConnectTcp("127.0.0.1", port, 10), "localhost");
  }

  CTlsServers servers;
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
};

TEST_F(TlsStream, LinesGoThroughInBothDirectionsUnderTheConnection) {
  // The connection reads through TLS as through a socket: many records each way, so records
  // are split over receives and several arrive in one.
  CSocketConnection connection(ConnectTcp("127.0.0.1", servers.tlsPort, 10));
  connection.WrapStream([](std::unique_ptr<CByteStream> inner) {
    auto tls = std::make_unique<CTlsStream>(std::move(inner), "localhost");
    tls->Handshake();
    return tls;
  });
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "line " + std::to_string(10000 + i) + " of the test\n";
  ASSERT_GT(lines.size(), 3u * 16384u);
  connection.WriteString(lines);
  std::istringstream expected(lines);
  std::string line;
  int count = 0;
  while (std::getline(expected, line)) {
    ASSERT_EQ(connection.ReadLine(), Reversed(line)) << "line " << count;
    ++count;
  }
  EXPECT_EQ(count, 3000);
}

TEST_F(TlsStream, GreetingThatCameWithTheHandshakeIsKept) {
  auto tls = Connected(servers.greetingPort);
  tls->Handshake();
  char buffer[256];
  const std::size_t n = tls->Receive(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "* OK greeting\r\n");
}

TEST_F(TlsStream, ServerCertificateAndItsFingerprint) {
  auto tls = Connected(servers.tlsPort);
  EXPECT_EQ(tls->ServerCertificate(), nullptr);
  tls->Handshake();
  CCertificatePtr certificate = tls->ServerCertificate();
  ASSERT_NE(certificate, nullptr);
  EXPECT_EQ(CertificateFingerprint(certificate.get()), servers.fingerprint);
  EXPECT_EQ(CertificateFingerprint(nullptr), "");
}

TEST_F(TlsStream, ServerThatClosesGivesEndOfStream) {
  auto tls = Connected(servers.tlsPort);
  tls->Handshake();
  const std::string close = "CLOSE\n";
  ASSERT_EQ(tls->Send(close.data(), close.size()), close.size());
  char buffer[256];
  std::string received;
  std::size_t n;
  while ((n = tls->Receive(buffer, sizeof buffer)) > 0) received.append(buffer, n);
  EXPECT_EQ(received, "");
  EXPECT_EQ(tls->Receive(buffer, sizeof buffer), 0u);
}

TEST_F(TlsStream, ServerThatIsNotTlsFailsTheHandshakeClearly) {
  auto tls = Connected(servers.plainPort);
  try {
    tls->Handshake();
    FAIL() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Kind(), CSocketException::kConnect);
    EXPECT_EQ(
        e.Message(),
        "TLS handshake with localhost failed: the server answered without TLS (a port for clear text?).");
  }
}

TEST_F(TlsStream, RecordsWithoutDataAndAlertsFromTheServer) {
  struct Case {
    const char* ask;
    const char* line;   // the line read after asking, or
    const char* error;  // the start of the failure's text
  };
  const Case cases[] = {
      {"EMPTY 10", "+OK after 10", nullptr},
      {"EMPTY 100", nullptr,
       "TLS connection to localhost failed: the server sent more than 64 records in a row without any data."},
      // An encrypted alert cannot be read; the status the system gave for it stands instead.
      {"ALERT", nullptr, "TLS connection to localhost failed: the server ended the secure connection (0x"},
      {"CLEAR ALERT", nullptr,
       "TLS connection to localhost failed: the server ended the secure connection with the alert "
       "\"internal error\" (80)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ask);
    CSocketConnection connection(ConnectTcp("127.0.0.1", servers.craftedPort, 10));
    connection.WrapStream([](std::unique_ptr<CByteStream> inner) {
      auto tls = std::make_unique<CTlsStream>(std::move(inner), "localhost");
      tls->Handshake();
      return tls;
    });
    connection.SetDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(30));
    ASSERT_EQ(connection.ReadLine(), "+OK crafted");
    connection.WriteString(std::string(c.ask) + "\r\n");
    try {
      const std::string line = connection.ReadLine();
      EXPECT_EQ(line, c.line ? c.line : "(a failure)");
    } catch (const CSocketException& e) {
      ASSERT_NE(c.error, nullptr) << e.Message();
      EXPECT_EQ(e.Kind(), CSocketException::kRead);
      EXPECT_EQ(e.Message().substr(0, std::string(c.error).size()), c.error);
    }
  }
}

TEST_F(TlsStream, ServerSendingOnlyRecordsWithoutDataMeetsTheCheckDeadline) {
  // The server answers nothing but sends a record without data every 100 ms, for longer than
  // the deadline: the login fails at the deadline, not when the server gives up.
  CPop3Client pop(log);
  pop.security = ConnectionSecurity::Tls;
  pop.tls = CTlsOptions{"localhost", servers.fingerprint};
  pop.SetDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(2));
  try {
    pop.Login("127.0.0.1", servers.craftedPort, "user", "secret", 60);
    ADD_FAILURE() << "logged in";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Message(),
              "Socket Read Error - The mail server did not finish within the time a check may take.");
  }
}

}  // namespace tw
