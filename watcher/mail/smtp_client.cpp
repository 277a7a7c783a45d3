#include "smtp_client.h"

#include <cstddef>
#include <utility>

#include "activity_log.h"
#include "mail_exceptions.h"
#include "text.h"

namespace tw {

namespace {

constexpr const char* kHeloFailed = "SMTP Helo command failed";
constexpr const char* kMailFailed = "SMTP MAIL command failed";
constexpr const char* kDataFailed = "SMTP DATA command failed";
constexpr const char* kStartTlsNotOffered =
    "The SMTP server does not offer STARTTLS, which this account's security requires; nothing was sent.";
constexpr const char* kStartTlsRefused =
    "The SMTP server refused STARTTLS, which this account's security requires; nothing was sent. The server "
    "said: ";
constexpr const char* kNoLoginMethod =
    "The SMTP server offers neither AUTH PLAIN nor AUTH LOGIN: sending without logging in; the password was "
    "not sent.";
constexpr const char* kLoginFailed = "SMTP login failed: ";

// An EHLO reply lists one extension a line; a server that offers forty is broken or hostile.
constexpr std::size_t kMaxReplyLines = 100;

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

std::vector<std::string> CSmtpClient::Reply() {
  try {
    // The last line of a reply has a blank (or nothing) after its code, the others a "-".
    return ReadReply([](const std::string& line) { return line.size() < 4 || line[3] != '-'; },
                     kMaxReplyLines);
  } catch (const CCancelledException&) {
    throw;
  } catch (const CSocketException&) {
    return {};
  }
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
  if (security == ConnectionSecurity::Tls) StartTls();
  Reply();  // the greeting; its code is not enforced
  Greet(name);
  if (security == ConnectionSecurity::StartTls) {
    if (!m_startTls) throw CSocketException(CSocketException::kGeneral, kStartTlsNotOffered);
    SendCommand("STARTTLS");
    const auto reply = Reply();
    if (!Positive(reply))
      throw CSocketException(CSocketException::kGeneral,
                             kStartTlsRefused + (reply.empty() ? std::string("nothing") : reply.back()));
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
  SendCommand("EHLO " + name);
  auto reply = Reply();
  if (!Positive(reply)) {
    // A server of the plain conversation only: it offers nothing, so nothing above is used.
    if (reply.empty()) throw CSocketException(CSocketException::kGeneral, kHeloFailed);
    SendCommand("HELO " + name);
    if (!Positive(Reply())) throw CSocketException(CSocketException::kGeneral, kHeloFailed);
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
  if (m_authPlain) {
    SendSecret("AUTH PLAIN " + Base64(std::string(1, '\0') + user + '\0' + password), "AUTH PLAIN ****");
    reply = Reply();
  } else {
    SendCommand("AUTH LOGIN");
    reply = Reply();
    if (Positive(reply) && reply.back()[0] == '3') {
      SendSecret(Base64(user), "****");
      reply = Reply();
      if (Positive(reply) && reply.back()[0] == '3') {
        SendSecret(Base64(password), "****");
        reply = Reply();
      }
    }
  }
  // Only a "235" ends a login; a further question of the server's is no success.
  if (reply.empty() || reply.back().empty() || reply.back()[0] != '2')
    throw CSocketException(
        CSocketException::kGeneral,
        kLoginFailed + (reply.empty() ? std::string("the server did not answer.") : reply.back()));
}

void CSmtpClient::MailFrom(const std::string& address) {
  m_dataStarted = false;
  // Declared when offered: the text may then carry 8-bit characters as they are.
  SendCommand("MAIL FROM:<" + address + ">" + (m_eightBitMime ? " BODY=8BITMIME" : ""));
  if (!Positive(Reply())) throw CSocketException(CSocketException::kGeneral, kMailFailed);
}

bool CSmtpClient::RcptTo(const std::string& address) {
  SendCommand("RCPT TO:<" + address + ">");
  return Positive(Reply());
}

void CSmtpClient::StartDataOnce() {
  if (m_dataStarted) return;
  SendCommand("DATA");
  if (!Positive(Reply())) throw CSocketException(CSocketException::kGeneral, kDataFailed);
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
  // A text that does not end with a line end is ended first.
  Connection().WriteString(m_atLineStart ? ".\r\n" : "\r\n.\r\n");
  if (logConversation) Log().AddInformation(".");
  m_dataStarted = false;
  m_atLineStart = true;
  if (!Positive(Reply())) throw CSocketException(CSocketException::kGeneral, kDataFailed);
}

void CSmtpClient::Quit() {
  if (!m_connection) return;
  try {
    SendCommand("QUIT");
    Reply();
  } catch (...) {
    // The connection is dropped below all the same.
  }
  m_connection.reset();
}

}  // namespace tw
