// Sending from a POP3 or IMAP4 account through its SMTP server.
#include <chrono>
#include <functional>
#include <random>
#include <utility>

#include "activity_log.h"
#include "clock.h"
#include "global_settings.h"
#include "mail_account.h"
#include "mail_exceptions.h"
#include "network.h"
#include "outgoing_message.h"
#include "smtp_client.h"

namespace tw {

namespace {

constexpr const char* kCaption = "Tidewatch";
constexpr const char* kSendError = "Error sending message. Check Activity log for reason";

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Local time minus UTC at now, as the clock's zone has it.
std::int32_t UtcOffsetMinutes(CClock& clock, std::time_t now) {
  const std::tm local = clock.LocalTime(now);
  const long long localSeconds =
      DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_mday)) *
          86400 +
      local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  return static_cast<std::int32_t>((localSeconds - static_cast<long long>(now)) / 60);
}

// What makes a Message-ID unique: the moment and random digits, so two sends in one second,
// from this program or another copy of it, still differ.
std::string UniquePart(std::time_t now) {
  static std::mt19937 random{std::random_device{}()};
  return FormatText("%lld.%08lx%08lx", static_cast<long long>(now), static_cast<unsigned long>(random()),
                    static_cast<unsigned long>(random()));
}

// Hides the wait cursor however the attempt ends.
class CWaitCursor {
 public:
  explicit CWaitCursor(const std::function<void(bool)>& show) : m_show(show) {
    if (m_show) m_show(true);
  }
  ~CWaitCursor() { Hide(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Hide() {
    if (m_show && m_shown) m_show(false);
    m_shown = false;
  }

 private:
  const std::function<void(bool)>& m_show;
  bool m_shown = true;
};

// The sockets layer for one attempt: a message written while the program was suspended (which
// takes the accounts' networking down) still goes when the user sends it.
class CNetworkingScope {
 public:
  explicit CNetworkingScope(CActivityLog& log) : m_started(StartNetworking(log)) {}
  ~CNetworkingScope() {
    if (m_started) StopNetworking();
  }
  CNetworkingScope(const CNetworkingScope&) = delete;
  CNetworkingScope& operator=(const CNetworkingScope&) = delete;

 private:
  bool m_started;
};

}  // namespace

std::unique_ptr<CSmtpClient> CServerAccount::CreateSmtpClient() {
  return std::make_unique<CSmtpClient>(Context()->log);
}

CServerAccount::SendOutcome CServerAccount::SendOnce(const CComposeMessage& message, bool automatic,
                                                     bool mayAsk) {
  CAccountContext& context = *Context();
  auto show = [&](const std::string& text) {
    if (automatic || !context.prompts) {
      LogError(text);
    } else {
      context.prompts->Message(message.owner, text, kCaption, PromptButtons::Ok, PromptIcon::Error);
    }
  };
  CNetworkingScope networking(context.log);
  CWaitCursor waitCursor(context.setWaitCursor);
  std::unique_ptr<CSmtpClient> client = CreateSmtpClient();
  client->logConversation = context.log.Troubleshooting();
  client->SetDeadline(std::chrono::steady_clock::now() + context.checkDeadline);
  client->timeoutSeconds = static_cast<std::int32_t>(context.settings.socketTimeout);
  // The submission ports say how they are spoken whatever the account's setting; on any
  // other port the mailbox's setting holds for sending too.
  client->security = smtpPort == 465   ? ConnectionSecurity::Tls
                     : smtpPort == 587 ? ConnectionSecurity::StartTls
                                       : Security();
  client->tls = CTlsOptions{mailSendServer, trustedSendCertificate};
  client->user = profile;
  client->password = password;
  // A failure is logged and, for a send the user started, pointed at, even after refused
  // recipients were shown: a session that ended on a recipient is not one more refusal.
  auto fail = [&](const CSocketException& e) {
    LogError(e.Message());
    if (!automatic && context.prompts)
      context.prompts->Message(message.owner, kSendError, kCaption, PromptButtons::Ok, PromptIcon::Error);
  };
  try {
    client->Open(mailSendServer, "Tidewatch", smtpPort);
    client->MailFrom(emailAddress);
    bool refused = false;
    // Bcc recipients too: they are only left out of the text. A session that ends here
    // throws, so the addresses after it are not named as refused.
    for (const CMailAddress& recipient : message.recipients) {
      if (client->RcptTo(recipient.address)) continue;
      refused = true;
      show(FormatText("Recipient Address %s not accepted by mail server.", recipient.address.c_str()));
    }
    if (refused && !automatic) {
      waitCursor.Hide();
      client->Quit();
      return SendOutcome::kRefusedRecipient;
    }
    COutgoingMessage outgoing{emailAddress,    friendlyUserName, message.recipients,
                              message.subject, message.text,     message.thread};
    COutgoingOptions options;
    options.now = context.clock.Now();
    options.utcOffsetMinutes = UtcOffsetMinutes(context.clock, options.now);
    options.uniquePart = UniquePart(options.now);
    options.eightBitMime = client->EightBitMime();
    client->SendData(FormatOutgoingMessage(outgoing, options));
    client->EndData();
    waitCursor.Hide();
    client->Quit();
    return SendOutcome::kSent;
  } catch (const CCertificateException& e) {
    waitCursor.Hide();
    client->Quit();
    if (mayAsk && AcceptCertificate(message.owner, e.Problem(), trustedSendCertificate))
      return SendOutcome::kTrusted;
    fail(e);
  } catch (const CSocketException& e) {
    waitCursor.Hide();
    client->Quit();
    fail(e);
  }
  return SendOutcome::kFailed;
}

bool CServerAccount::SendMessage(PromptOwner owner, const std::vector<CMailAddress>& recipients,
                                 const std::string& subject, const std::string& text, bool automatic,
                                 const CReplyThread& thread) {
  CAccountContext* context = Context();
  if (!context) return false;
  if (!automatic && (!context->composeDialog || !context->prompts)) {
    LogError("Unable to send from " + name + ": nobody can be asked to compose the message.");
    return false;
  }
  CComposeMessage message;
  message.owner = owner;
  message.recipients = recipients;
  message.SetSubject(subject);
  message.SetText(text);
  message.thread = thread;
  bool askedCertificate = false;
  for (;;) {
    if (!automatic && !context->composeDialog->Run(message)) return true;
    // A line break in a header value would start a header line, or a command, of its own.
    const std::string refusal = CheckOutgoingMessage(COutgoingMessage{
        emailAddress, friendlyUserName, message.recipients, message.subject, message.text, message.thread});
    if (!refusal.empty()) {
      if (automatic) {
        LogError(refusal);
        return false;
      }
      context->prompts->Message(owner, refusal, kCaption, PromptButtons::Ok, PromptIcon::Error);
      continue;
    }
    SendOutcome outcome = SendOnce(message, automatic, !automatic && !askedCertificate);
    if (outcome == SendOutcome::kTrusted) {
      // The user trusts the certificate now: the same message goes again at once.
      askedCertificate = true;
      outcome = SendOnce(message, automatic, false);
    }
    if (outcome == SendOutcome::kSent) return true;
    if (automatic) return false;
  }
}

}  // namespace tw
