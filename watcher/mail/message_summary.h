// One message as the watcher knows it: sender, recipients, subject, date, size, identity on
// the server, owning account, watch state and, once fetched, the full text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct CMailAddress {
  static constexpr int kSender = 0;
  static constexpr int kTo = 1;
  static constexpr int kCc = 2;
  static constexpr int kBcc = 3;
  // An empty Reply-To: replies then go to the sender.
  static constexpr int kAbsent = 4;

  // An address is never cut to a width shown on screen: cut, it names another mailbox (or
  // none), and a reply would go there. Mail servers take at most kMaxSendableAddressBytes
  // (RFC 5321's path less its angle brackets); what a header gives is kept up to the length of
  // a header line, so a longer address stays longer than that and is refused when sent.
  static constexpr std::size_t kMaxSendableAddressBytes = 254;
  static constexpr std::size_t kMaxAddressBytes = 998;
  static constexpr std::size_t kMaxNameChars = 60;

  CMailAddress() = default;
  explicit CMailAddress(int k) : kind(k) {}

  int kind = kSender;
  std::string address;  // the mailbox, as between angle brackets
  std::string name;     // empty when the header gave none

  // "\"name\" <address>", or "<address>" without a name (never a pair of empty quotes).
  std::string Display() const;

  bool operator==(const CMailAddress& o) const {
    return kind == o.kind && address == o.address && name == o.name;
  }
  bool operator!=(const CMailAddress& o) const { return !(*this == o); }
};

// The whole message as received (header and body, CR LF line ends), or none before it is fetched.
class CMessageText {
 public:
  // Replaces the text; pass an rvalue to hand the buffer over. A negative body offset asks
  // for the body to be found: just after the first CR LF CR LF, or 0 when there is none. An
  // offset past the end is taken as the end.
  void SetText(std::string text, std::ptrdiff_t bodyOffset);
  void Clear();

  bool HasText() const { return m_text.has_value(); }
  const std::optional<std::string>& Text() const { return m_text; }
  // The text from the body offset on; none when there is no text.
  std::optional<std::string_view> GetBody() const;
  std::size_t BodyOffset() const { return m_bodyOffset; }
  std::size_t Length() const { return m_text ? m_text->size() : 0; }

 private:
  std::optional<std::string> m_text;
  std::size_t m_bodyOffset = 0;
};

enum class MessageState : int { Unconfirmed = 0, Old = 1, New = 2, Notified = 3, Hidden = 4, Removed = 5 };

class CMessageSummary {
 public:
  static constexpr std::size_t kMaxSubjectChars = 80;
  static constexpr std::size_t kMaxStampChars = 20;
  static constexpr std::size_t kMaxAccountIdChars = 15;
  // A fetched text keeps at most this much, whatever size the server claims: the program is
  // 32-bit, and rules and the preview need the message's beginning, not all of a huge one.
  static constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;

  CMessageSummary() = default;
  // A plain copy would also carry the text and the saved state; CopyFrom says what travels.
  CMessageSummary(const CMessageSummary&) = delete;
  CMessageSummary& operator=(const CMessageSummary&) = delete;
  CMessageSummary(CMessageSummary&&) = default;
  CMessageSummary& operator=(CMessageSummary&&) = default;

  std::string subject;       // leading white space removed, at most 80 characters
  std::string dateReceived;  // local "%Y/%m/%d %H:%M:%S"; empty without a Date header
  std::uint16_t attachmentCount = 0;
  // The identity on the server; with accountId it recognises the message in later checks.
  std::string identity;
  std::string foundStamp;  // local "%Y/%m/%d %H:%M:%S" of the first sighting
  MessageState state = MessageState::New;
  MessageState savedState = MessageState::Unconfirmed;  // the state before the current check
  bool previewed = false;
  std::int64_t size = 0;  // octets, as the server reports them
  std::string accountId;
  std::optional<std::string> contentType;  // leading white space removed
  std::optional<std::string> mimeVersion;  // leading white space removed
  CMailAddress from{CMailAddress::kSender};
  CMailAddress replyTo{CMailAddress::kAbsent};
  std::vector<CMailAddress> recipients;  // To, Cc and Bcc in header order
  // "Message-ID" and "References" as the header gives them (angle brackets kept), for the
  // threading headers of a reply; empty when absent.
  std::string messageId;
  std::string references;
  CMessageText text;

  // Every field but savedState and text.
  void CopyFrom(const CMessageSummary& other);
  // What a mailbox walk resets before it reads the next message's header.
  void ClearHeaderFields();

  void SetContentType(std::optional<std::string> value) { contentType = std::move(value); }
  void SetMimeVersion(std::optional<std::string> value) { mimeVersion = std::move(value); }
  // The Subject header value without its leading white space, cut to its capacity.
  void SetSubject(std::string_view value);

  int CountTo() const;
  int CountCc() const;
};

}  // namespace tw
