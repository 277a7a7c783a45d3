/*
 * Holds the mailbox setup page's rules without any controls. OpenMailboxSetup turns a server
 * account and the global settings into the texts and flags the page shows. ParsePortText reads
 * port texts. ChooseSecurity uses PortAfterSecurityChange to move an untouched default incoming
 * port along with the security choice. AcceptMailboxSetup parses both ports before touching the
 * account, then copies every field in and runs the account's own validation. No state is kept
 * between calls.
 */
#include "mailbox_setup.h"

#include <limits>

#include "global_settings.h"
#include "prompts.h"

namespace tw {

// The order must follow ConnectionSecurity, because a drop-down position is cast straight to it.
const char* const kSecurityChoices[kSecurityChoiceCount] = {"None", "STARTTLS", "SSL/TLS"};

namespace {

// Checks that a drop-down position can be cast to ConnectionSecurity; -1 (no selection) fails.
bool IsSecurityIndex(int index) {
  return index >= 0 && index < kSecurityChoiceCount;
}

// Only space and tab count, so a newline around a port rejects it.
bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

CMailboxSetupPage OpenMailboxSetup(const CServerAccount& account, const CGlobalSettings& settings) {
  CMailboxSetupPage page;
  const bool imap4 = account.Kind() == kMailSystemImap4;
  page.incomingServerLabel = imap4 ? "Incoming Mail Ser&ver (IMAP4):" : "Incoming Mail Ser&ver (POP3):";
  page.textsLocked = settings.lockMailboxSetup != 0;
  // The check box appears only for IMAP4.
  page.markPreviewedShown = imap4;

  CMailboxSetupFields& fields = page.fields;
  fields.incomingServer = account.mailServer;
  // The record keeps the ports as stored numbers; the page shows them unsigned.
  fields.incomingPort = std::to_string(static_cast<std::uint32_t>(account.port));
  fields.outgoingServer = account.mailSendServer;
  fields.outgoingPort = std::to_string(static_cast<std::uint32_t>(account.smtpPort));
  fields.userName = account.profile;
  fields.password = account.password;
  fields.emailAddress = account.emailAddress;
  fields.friendlyName = account.friendlyUserName;
  // A POP3 page always starts unchecked, whatever the record holds.
  fields.markPreviewedAsRead = imap4 && account.GetMarkPreviewedAsRead();
  fields.securityIndex = static_cast<int>(account.Security());
  return page;
}

std::size_t MailboxSetupTextLimit(MailboxSetupField field) {
  switch (field) {
    case MailboxSetupField::IncomingServer:
    case MailboxSetupField::OutgoingServer:
    case MailboxSetupField::EmailAddress:
    // The email address and friendly name share the server names' capacity.
    case MailboxSetupField::FriendlyName: return TextLimit(CMailAccount::kServerCapacity);
    case MailboxSetupField::UserName: return TextLimit(CMailAccount::kProfileCapacity);
    case MailboxSetupField::Password: return TextLimit(CMailAccount::kPasswordCapacity);
    // The ports, the check box and the security choice get no text limit.
    default: return 0;
  }
}

bool LockedByMailboxSetupLock(MailboxSetupField field) {
  switch (field) {
    case MailboxSetupField::IncomingServer:
    case MailboxSetupField::OutgoingServer:
    case MailboxSetupField::UserName:
    case MailboxSetupField::Password:
    case MailboxSetupField::EmailAddress:
    case MailboxSetupField::FriendlyName: return true;
    default: return false;
  }
}

// Trace for " 00143 ": the leading space is skipped, the digits build 143, the trailing space is
// skipped and the end is reached, so the result is 143.
std::optional<std::uint32_t> ParsePortText(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  const std::size_t digitsStart = at;
  std::uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // The value is 64 bits wide, so a digit added past the 32-bit maximum (at most about 4.3e10)
    // cannot overflow before the check stops the loop.
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  // No digits at all (empty, only spaces, a sign or a letter first) gives nothing.
  if (at == digitsStart) return std::nullopt;
  while (at < text.size() && IsSpace(text[at])) ++at;
  // Anything left after the trailing spaces rejects the text; "1 10" stops at the "1" after the
  // space.
  if (at != text.size()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Every kind other than IMAP4 gets the POP3 ports. Only SSL/TLS changes the port; STARTTLS keeps
// the plain one.
std::uint32_t DefaultIncomingPort(std::int32_t kind, ConnectionSecurity security) {
  const bool tls = security == ConnectionSecurity::Tls;
  if (kind == kMailSystemImap4) return tls ? 993 : 143;
  return tls ? 995 : 110;
}

std::string PortAfterSecurityChange(std::int32_t kind, int fromIndex, int toIndex,
                                    const std::string& portText) {
  // An index outside the choices, such as -1 when nothing was selected, leaves the text as it is.
  if (!IsSecurityIndex(fromIndex) || !IsSecurityIndex(toIndex)) return portText;
  const std::optional<std::uint32_t> port = ParsePortText(portText);
  // Only a text whose value equals the old default moves. For POP3 going from None to SSL/TLS,
  // "110" and " 110" become "995", while "1110" stays.
  if (!port || *port != DefaultIncomingPort(kind, static_cast<ConnectionSecurity>(fromIndex)))
    return portText;
  return std::to_string(DefaultIncomingPort(kind, static_cast<ConnectionSecurity>(toIndex)));
}

void ChooseSecurity(CMailboxSetupFields& fields, std::int32_t kind, int newIndex) {
  // The port is worked out from the old index, so it must run before securityIndex is overwritten.
  fields.incomingPort = PortAfterSecurityChange(kind, fields.securityIndex, newIndex, fields.incomingPort);
  fields.securityIndex = newIndex;
}

CMailboxSetupOutcome AcceptMailboxSetup(const CMailboxSetupFields& fields, CServerAccount& account,
                                        CAccountValidation& validation) {
  CMailboxSetupOutcome outcome;
  const std::optional<std::uint32_t> port = ParsePortText(fields.incomingPort);
  // The outgoing port is read only after the incoming one parsed, so when both are bad the
  // incoming one is reported.
  const std::optional<std::uint32_t> smtpPort = port ? ParsePortText(fields.outgoingPort) : std::nullopt;
  if (!port || !smtpPort) {
    outcome.invalidPort = port ? MailboxSetupField::OutgoingPort : MailboxSetupField::IncomingPort;
    validation.prompts.Message(validation.owner, "Invalid Integer Entered", "Tidewatch Input Error",
                               PromptButtons::Ok, PromptIcon::Error);
    return outcome;
  }

  account.mailServer = fields.incomingServer;
  account.mailSendServer = fields.outgoingServer;
  account.profile = fields.userName;
  account.password = fields.password;
  account.emailAddress = fields.emailAddress;
  account.friendlyUserName = fields.friendlyName;
  // Stored as the same 32 bits the settings keep.
  account.port = static_cast<std::int32_t>(*port);
  account.smtpPort = static_cast<std::int32_t>(*smtpPort);
  // The check box is stored only for IMAP4, since it is hidden on a POP3 page.
  if (account.Kind() == kMailSystemImap4) account.SetMarkPreviewedAsRead(fields.markPreviewedAsRead);
  // No choice selected leaves the account's security as it was.
  if (IsSecurityIndex(fields.securityIndex))
    account.SetSecurity(static_cast<ConnectionSecurity>(fields.securityIndex));

  // The fields are already in the account when validation runs, so a refusal leaves the account
  // holding the page's values.
  outcome.accepted = account.ValidateMailbox(validation);
  return outcome;
}

}  // namespace tw
