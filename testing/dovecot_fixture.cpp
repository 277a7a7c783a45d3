#include "dovecot_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tw::testing {

namespace {

fs::path MaildirOf(const CDovecot& dovecot, const std::string& user) {
  return fs::path(dovecot.dir) / "mail" / user / "Maildir";
}

long CurrentProcessId() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

// Seconds, microseconds and a counter, zero-padded: Dovecot numbers new files in the order of
// their names, and equal clock readings (Windows' clock is coarse) still sort by delivery.
std::string UniqueMessageName() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - seconds);
  char name[96];
  std::snprintf(name, sizeof name, "%lld.M%06lldP%ldQ%06u.tidewatch", static_cast<long long>(seconds.count()),
                static_cast<long long>(micros.count()), CurrentProcessId(), ++counter);
  return name;
}

void RemoveEntries(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

}  // namespace

std::optional<CDovecot> CDovecot::FromEnvironment() {
  const char* dir = std::getenv("TIDEWATCH_DOVECOT_DIR");
  if (!dir || !*dir) return std::nullopt;
  std::ifstream ports(fs::path(dir) / "ports");
  if (!ports) return std::nullopt;
  CDovecot dovecot;
  dovecot.dir = dir;
  std::string line;
  while (std::getline(ports, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string text = line.substr(equals + 1);
    const int value = std::atoi(text.c_str());
    if (key == "POP3_PORT") dovecot.pop3Port = value;
    if (key == "IMAP_PORT") dovecot.imapPort = value;
    if (key == "POP3S_PORT") dovecot.tls.pop3Port = value;
    if (key == "IMAPS_PORT") dovecot.tls.imapPort = value;
    if (key == "GOOD_SHA256") dovecot.tls.fingerprint = text;
    if (key == "EXPIRED_POP3S_PORT") dovecot.expired.pop3Port = value;
    if (key == "EXPIRED_IMAPS_PORT") dovecot.expired.imapPort = value;
    if (key == "EXPIRED_SHA256") dovecot.expired.fingerprint = text;
    if (key == "WRONG_NAME_POP3S_PORT") dovecot.wrongName.pop3Port = value;
    if (key == "WRONG_NAME_IMAPS_PORT") dovecot.wrongName.imapPort = value;
    if (key == "WRONG_NAME_SHA256") dovecot.wrongName.fingerprint = text;
    if (key == "SELF_SIGNED_POP3S_PORT") dovecot.selfSigned.pop3Port = value;
    if (key == "SELF_SIGNED_IMAPS_PORT") dovecot.selfSigned.imapPort = value;
    if (key == "SELF_SIGNED_SHA256") dovecot.selfSigned.fingerprint = text;
    // Relative to the folder, so it comes out in the folder's form (Z:\... under Wine).
    if (key == "CA_CERT") dovecot.caCertificate = (fs::path(dir) / fs::path(text)).make_preferred().string();
    if (key == "NO_STARTTLS_HOST") dovecot.noStarttlsHost = text;
    if (key == "POP3_NO_STARTTLS_PORT") dovecot.pop3NoStarttlsPort = value;
    if (key == "IMAP_NO_STARTTLS_PORT") dovecot.imapNoStarttlsPort = value;
    if (key == "SMTP_PORT") dovecot.smtpPort = value;
    if (key == "SMTPS_PORT") dovecot.smtpsPort = value;
    if (key == "SMTP_PLAIN_PORT") dovecot.smtpPlainPort = value;
  }
  if (dovecot.pop3Port <= 0 || dovecot.imapPort <= 0) return std::nullopt;
  return dovecot;
}

void CDovecot::ClearMailbox(const std::string& user) const {
  // A client that hangs up without waiting for the answer to its last command (CLOSE, QUIT)
  // leaves Dovecot finishing that session for a moment; wiping the mailbox under it would let
  // it write its old state back. Real mailboxes are never wiped under a session.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const fs::path maildir = MaildirOf(*this, user);
  for (const auto& entry : fs::directory_iterator(maildir)) {
    const std::string name = entry.path().filename().string();
    if (name == "cur" || name == "new" || name == "tmp") {
      RemoveEntries(entry.path());
    } else if (name.rfind("dovecot-uidvalidity", 0) != 0) {
      fs::remove_all(entry.path());
    }
  }
}

std::string CDovecot::DeliverMessage(const std::string& user, const std::string& rawMessage) const {
  const fs::path maildir = MaildirOf(*this, user);
  const std::string name = UniqueMessageName();
  // Written in tmp/ and then moved, so Dovecot never sees half a message in new/.
  const fs::path draft = maildir / "tmp" / name;
  {
    std::ofstream out(draft, std::ios::binary);
    out.write(rawMessage.data(), static_cast<std::streamsize>(rawMessage.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + draft.string());
  }
  // Dovecot's mail processes run as another user and must read what a test wrote as root.
  std::error_code ignored;
  fs::permissions(
      draft, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
      ignored);
  fs::rename(draft, maildir / "new" / name);
  return name;
}

}  // namespace tw::testing
