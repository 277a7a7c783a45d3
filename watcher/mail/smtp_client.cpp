#include "smtp_client.h"

#include <cerrno>
#include <cstddef>
#include <utility>

#include "activity_log.h"
#include "mail_exceptions.h"
#include "text.h"

namespace tw {

namespace {

constexpr const char* kHeloFailed = "SMTP Helo command failed";
constexpr const char* kMailFailed = "SMTP MAIL command failed";
constexpr const char* kRcptFailed = "SMTP RCPT command failed";
constexpr const char* kDataFailed = "SMTP DATA command failed";
constexpr const char* kQuitFailed = "SMTP QUIT command failed";
constexpr const char* kStartTlsNotOffered =
    "The SMTP server does not offer STARTTLS, which this account's security requires; nothing was sent.";
constexpr const char* kStartTlsRefused =
    "The SMTP server refused STARTTLS, which this account's security requires; nothing was sent. The server "
    "said: ";
constexpr const char* kNoLoginMethod =
    "The SMTP server offers neither AUTH PLAIN nor AUTH LOGIN: sending without logging in; the password was "
    "not sent.";
constexpr const char* kLoginFailed = "SMTP login failed";

// An EHLO reply lists one extension a line; a server that offers forty is broken or hostile.
constexpr std::size_t kMaxReplyLines = 100;

// How the connection and the sockets word a receive that found the peer gone or waited in
// vain; the Windows and the POSIX codes, since this client runs on both.
constexpr const char* kShutDown = "Socket Read Error - Connection has been shut down.";
constexpr int kWinsockTimedOut = 10060;
constexpr int kWinsockReset = 10054;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A server's line as a failure's text quotes it: control characters (a NUL would end the
// log's line) as "?", and not so long that the cause after it is lost.
std::string Shown(const std::string& line) {
  std::string shown = CutChars(line, 120);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

// Why no whole reply came, in the words the user reads: a time-out and a closed connection
// are named, the socket's own text kept beside them.
std::string ReadFailureCause(const CSocketException& e) {
  const std::string& text = e.Message();
  auto code = [&text](int n) { return text == FormatText("Socket Read Error %d.", n); };
  if (code(kWinsockTimedOut) || code(EAGAIN) || code(EWOULDBLOCK))
    return "the server did not answer in time (" + text + ")";
  if (text == kShutDown || code(kWinsockReset) || code(ECONNRESET))
    return "the server closed the connection (" + text + ")";
  return text;
}

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned long group = static_cast<unsigned char>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<unsigned long>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += n > 1 ? kDigits[(group >> 6) & 63] : '=';
    out += n > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

// The words of a line, separated by blanks.
std::vector<std::string> Words(const std::string& line, std::size_t from) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = from; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ' || line[i] == '=') {
      if (!word.empty()) words.push_back(ToLowerAscii(word));
      word.clear();
    } else {
      word += line[i];
    }
  }
  return words;
}

}  // namespace

CSmtpClient::~CSmtpClient() {
  Quit();
}

void CSmtpClient::Fail(const char* failed, const std::string& cause) {
  m_failed = true;
  throw CSocketException(CSocketException::kGeneral, std::string(failed) + ": " + cause);
}

std::vector<std::string> CSmtpClient::Reply(const char* failed) {
  std::vector<std::string> reply;
  std::string code;
  try {
    // Three digits, then a blank, a "-" or nothing; every line of a reply with the same code.
    // Anything else leaves no telling where this reply ends and the next begins.
    reply = ReadReply(
        [&code](const std::string& line) {
          const bool formed = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
                              (line.size() == 3 || line[3] == ' ' || line[3] == '-');
          if (!formed || (!code.empty() && line.compare(0, 3, code) != 0))
            throw CSocketException(CSocketException::kGeneral,
                                   "the server's reply is not well formed: " + Shown(line));
          code.assign(line, 0, 3);
          return line.size() == 3 || line[3] != '-';
        },
        kMaxReplyLines);
  } catch (const CCancelledException&) {
    m_failed = true;
    throw;
  } catch (const CSocketException& e) {
    Fail(failed, ReadFailureCause(e));
  }
  // The server is closing the channel, whatever the command.
  if (code == "421") Fail(failed, Shown(reply.back()));
  return reply;
}

void CSmtpClient::ExpectSilence(const char* failed) {
  if (!Connection().HasUnreadBytes()) return;
  std::string line;
  try {
    line = ReadReplyLine();
  } catch (const CCancelledException&) {
    m_failed = true;
    throw;
  } catch (const CSocketException& e) {
    Fail(failed, ReadFailureCause(e));
  }
  Fail(failed, "the server sent a line while no answer was due: " + Shown(line));
}

void CSmtpClient::Command(const std::string& command, const char* failed) {
  ExpectSilence(failed);
  SendCommand(command);
}

bool CSmtpClient::Completed(const std::vector<std::string>& reply) {
  return !reply.empty() && !reply.back().empty() && reply.back()[0] == '2';
}

bool CSmtpClient::Positive(const std::vector<std::string>& reply) {
  if (reply.empty() || reply.back().empty()) return false;
  const char code = reply.back()[0];
  return code == '1' || code == '2' || code == '3';
}

void CSmtpClient::StartTls() {
  Connection().WrapStream(
      [this](std::unique_ptr<CByteStream> stream) { return tlsStarter(std::move(stream), tls); });
}

void CSmtpClient::Open(const std::string& server, const std::string& name, int port) {
  Open(CSocketConnection::Connect(server, port, timeoutSeconds), name);
}

void CSmtpClient::Open(std::unique_ptr<CSocketConnection> connection, const std::string& name) {
  m_connection = std::move(connection);
  m_dataStarted = false;
  m_failed = false;
  if (security == ConnectionSecurity::Tls) StartTls();
  Reply(kHeloFailed);  // the greeting; its code is not enforced
  Greet(name);
  if (security == ConnectionSecurity::StartTls) {
    if (!m_startTls) throw CSocketException(CSocketException::kGeneral, kStartTlsNotOffered);
    Command("STARTTLS", kHeloFailed);
    const auto reply = Reply(kHeloFailed);
    if (!Completed(reply))
      throw CSocketException(CSocketException::kGeneral, kStartTlsRefused + Shown(reply.back()));
    StartTls();
    // What the server offered in clear text could have been put there by anyone on the way.
    Greet(name);
  }
  if (!m_authOffered || user.empty()) return;
  // Many servers relay for their own users without a login, or let them log in some other way
  // first: a method we cannot speak is no reason to send nothing.
  if (m_authPlain || m_authLogin)
    Authenticate();
  else
    Log().AddInformation(kNoLoginMethod);
}

void CSmtpClient::Greet(const std::string& name) {
  m_eightBitMime = m_startTls = m_authOffered = m_authPlain = m_authLogin = false;
  Command("EHLO " + name, kHeloFailed);
  auto reply = Reply(kHeloFailed);
  if (!Completed(reply)) {
    // A server of the plain conversation only: it offers nothing, so nothing above is used.
    Command("HELO " + name, kHeloFailed);
    const auto helo = Reply(kHeloFailed);
    if (!Completed(helo))
      throw CSocketException(CSocketException::kGeneral,
                             std::string(kHeloFailed) + ": " + Shown(helo.back()));
    return;
  }
  // The first line names the server; each later one an extension.
  for (std::size_t i = 1; i < reply.size(); ++i) {
    const auto words = Words(reply[i], 4);
    if (words.empty()) continue;
    if (words[0] == "8bitmime") m_eightBitMime = true;
    if (words[0] == "starttls") m_startTls = true;
    if (words[0] == "auth") {
      m_authOffered = true;
      for (std::size_t w = 1; w < words.size(); ++w) {
        if (words[w] == "plain") m_authPlain = true;
        if (words[w] == "login") m_authLogin = true;
      }
    }
  }
}

void CSmtpClient::Authenticate() {
  std::vector<std::string> reply;
  auto secret = [this](const std::string& command, const std::string& shown) {
    ExpectSilence(kLoginFailed);
    SendSecret(command, shown);
    return Reply(kLoginFailed);
  };
  if (m_authPlain) {
    reply = secret("AUTH PLAIN " + Base64(std::string(1, '\0') + user + '\0' + password), "AUTH PLAIN ****");
  } else {
    Command("AUTH LOGIN", kLoginFailed);
    reply = Reply(kLoginFailed);
    if (Positive(reply) && reply.back()[0] == '3') {
      reply = secret(Base64(user), "****");
      if (Positive(reply) && reply.back()[0] == '3') reply = secret(Base64(password), "****");
    }
  }
  // Only a "235" ends a login; a further question of the server's is no success.
  if (reply.back()[0] != '2')
    throw CSocketException(CSocketException::kGeneral,
                           std::string(kLoginFailed) + ": " + Shown(reply.back()));
}

void CSmtpClient::MailFrom(const std::string& address) {
  m_dataStarted = false;
  // Declared when offered: the text may then carry 8-bit characters as they are.
  Command("MAIL FROM:<" + address + ">" + (m_eightBitMime ? " BODY=8BITMIME" : ""), kMailFailed);
  if (!Completed(Reply(kMailFailed))) throw CSocketException(CSocketException::kGeneral, kMailFailed);
}

bool CSmtpClient::RcptTo(const std::string& address) {
  Command("RCPT TO:<" + address + ">", kRcptFailed);
  return Completed(Reply(kRcptFailed));
}

void CSmtpClient::StartDataOnce() {
  if (m_dataStarted) return;
  Command("DATA", kDataFailed);
  // Only the go-ahead (354) lets the text follow: after any other answer the server would read
  // the text as commands.
  const auto reply = Reply(kDataFailed);
  if (reply.back()[0] != '3') throw CSocketException(CSocketException::kGeneral, kDataFailed);
  // An answer already there now (a "250" with the "354") would be taken for the end of data's.
  ExpectSilence(kDataFailed);
  m_dataStarted = true;
  m_atLineStart = true;
}

void CSmtpClient::SendData(const std::string& text) {
  if (text.empty()) return;
  StartDataOnce();
  std::string out;
  out.reserve(text.size() + text.size() / 64 + 2);
  for (const char c : text) {
    // A line "." would end the data early: every line that starts with one gets another.
    if (m_atLineStart && c == '.') out += '.';
    out += c;
    m_atLineStart = c == '\n';
  }
  Connection().WriteString(out);
}

void CSmtpClient::EndData() {
  StartDataOnce();
  // A server that answered while the text went out has refused it or taken something else for
  // its end: the text must not be committed with the final dot.
  ExpectSilence(kDataFailed);
  // A text that does not end with a line end is ended first.
  Connection().WriteString(m_atLineStart ? ".\r\n" : "\r\n.\r\n");
  if (logConversation) Log().AddInformation(".");
  m_dataStarted = false;
  m_atLineStart = true;
  if (!Completed(Reply(kDataFailed))) throw CSocketException(CSocketException::kGeneral, kDataFailed);
}

void CSmtpClient::Quit() {
  if (!m_connection) return;
  try {
    SendCommand("QUIT");
    // After a failure the server owes no answer worth a wait (a second time-out, say).
    if (!m_failed) Reply(kQuitFailed);
  } catch (...) {
    // The connection is dropped below all the same.
  }
  m_connection.reset();
}

}  // namespace tw
