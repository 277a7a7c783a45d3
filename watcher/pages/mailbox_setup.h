// The rules of a POP3 or IMAP4 account's "Mailbox Setup" page, apart from its controls: what
// the page shows when it opens, how the security choice moves the port, and what OK checks and
// copies into the account. The Windows page only moves values between its controls and these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "mail_account.h"

namespace tw {

struct CGlobalSettings;

// The page's values as its controls hold them.
struct CMailboxSetupFields {
  std::string incomingServer;
  std::string incomingPort;
  std::string outgoingServer;
  std::string outgoingPort;
  std::string userName;
  std::string password;
  std::string emailAddress;
  std::string friendlyName;
  bool markPreviewedAsRead = false;
  // The position in the "Security" drop-down, which lists kSecurityChoices in the order of
  // ConnectionSecurity, so the position is the stored number.
  int securityIndex = 0;
};

enum class MailboxSetupField {
  IncomingServer,
  IncomingPort,
  OutgoingServer,
  OutgoingPort,
  UserName,
  Password,
  EmailAddress,
  FriendlyName,
  MarkPreviewedAsRead,
  Security
};

constexpr int kSecurityChoiceCount = 3;
extern const char* const kSecurityChoices[kSecurityChoiceCount];

// Everything the page shows when it opens.
struct CMailboxSetupPage {
  CMailboxSetupFields fields;
  std::string incomingServerLabel;
  // "LockMailboxSetup": the servers, the login and the sender's texts are read-only; the ports
  // and the security choice stay editable.
  bool textsLocked = false;
  // Only IMAP4 marks what was previewed; a POP3 page keeps the box unchecked, disabled and
  // hidden.
  bool markPreviewedShown = false;
};

CMailboxSetupPage OpenMailboxSetup(const CServerAccount& account, const CGlobalSettings& settings);

// The most UTF-16 units a text field takes: what the account's record keeps; 0 where the page
// sets no limit (the ports, and the fields that are not texts).
std::size_t MailboxSetupTextLimit(MailboxSetupField field);

// Whether LockMailboxSetup makes the field read-only.
bool LockedByMailboxSetupLock(MailboxSetupField field);

// A port as the page reads it: decimal digits only, surrounding spaces allowed, at most
// 4294967295; nothing otherwise (empty, a sign, letters, too big).
std::optional<std::uint32_t> ParsePortText(const std::string& text);

// The incoming port a protocol listens on by default with a security choice.
std::uint32_t DefaultIncomingPort(std::int32_t kind, ConnectionSecurity security);

// The incoming port text after the security choice changes from one choice to another: a text
// that still holds the old choice's default port takes the new one's; anything the user typed
// stays.
std::string PortAfterSecurityChange(std::int32_t kind, int fromIndex, int toIndex,
                                    const std::string& portText);

// Changes the security choice of the fields, moving an untouched default port with it.
void ChooseSecurity(CMailboxSetupFields& fields, std::int32_t kind, int newIndex);

// What OK decided.
struct CMailboxSetupOutcome {
  bool accepted = false;
  // The port that does not hold a number, when that kept the page.
  std::optional<MailboxSetupField> invalidPort;
};

// OK: reads both ports first (the incoming one, then the outgoing one); a port that is not a
// number shows "Invalid Integer Entered" and changes nothing in the account. Otherwise copies
// every field into the account and runs its mailbox validation, which asks its own questions
// and points at its own fields.
CMailboxSetupOutcome AcceptMailboxSetup(const CMailboxSetupFields& fields, CServerAccount& account,
                                        CAccountValidation& validation);

}  // namespace tw
