#include "smtp_client.h"

namespace tw {

CSmtpClient::~CSmtpClient() {
  Quit();
}

void CSmtpClient::Open(const std::string&, const std::string&, int) {
  throw CSocketException(CSocketException::kGeneral, "SMTP Helo command failed");
}
void CSmtpClient::Open(std::unique_ptr<CSocketConnection>, const std::string&) {
  throw CSocketException(CSocketException::kGeneral, "SMTP Helo command failed");
}
void CSmtpClient::MailFrom(const std::string&) {
  throw CSocketException(CSocketException::kGeneral, "SMTP MAIL command failed");
}
bool CSmtpClient::RcptTo(const std::string&) {
  return false;
}
void CSmtpClient::SendData(const std::string&) {
  throw CSocketException(CSocketException::kGeneral, "SMTP DATA command failed");
}
void CSmtpClient::EndData() {
  throw CSocketException(CSocketException::kGeneral, "SMTP DATA command failed");
}
void CSmtpClient::Quit() {
  m_connection.reset();
}

}  // namespace tw
