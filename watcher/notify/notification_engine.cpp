/*
 * Matches messages against the ordered custom rules, gives their notifications and runs their
 * actions, then gives the default notification for the whole pass. NotifyNewMessages walks the
 * message list and passes each message it examines to MatchAndAct. MatchAndAct uses RuleMatches,
 * Notify and Act with the first enabled rule that matches. The counts collected feed the mail
 * icons and decide the default notification and acknowledgement. m_notifying keeps passes from
 * nesting, including the repeat passes RepeatTick starts. The %-code expansion and command-line
 * quoting serve message box texts and media parameters.
 */
#include "notification_engine.h"

#include <algorithm>

#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"
#include "notify_host.h"
#include "scoped_flag.h"
#include "text.h"

namespace tw {

namespace {

// Without the trailing backslashes doubled, since whether a quote follows is only known later.
std::string NeutraliseField(std::string_view field) {
  // Each byte is replaced by exactly one byte, so the length never changes: a quote becomes an
  // apostrophe, % and ! become underscores, and control bytes become spaces. UTF-8 bytes of 0x80
  // and above pass through.
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"')
      out += '\'';
    else if (c == '%' || c == '!')
      out += '_';
    else if (u < 0x20 || u == 0x7F)
      out += ' ';
    else
      out += c;
  }
  return out;
}

std::string WrapField(std::string text, bool insideQuotes) {
  std::size_t backslashes = 0;
  while (backslashes < text.size() && text[text.size() - 1 - backslashes] == '\\') ++backslashes;
  text.append(backslashes, '\\');
  return insideQuotes ? text : "\"" + text + "\"";
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  // Compares the first prefix.size() bytes, so an empty prefix matches every text.
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// An empty condition text is found in every text but an empty one.
bool ContainsText(const std::string& text, const std::string& needle) {
  if (needle.empty()) return !text.empty();
  return FindNoCase(text, needle) != std::string::npos;
}

// Only the positive operators are handled here; None and DoesNotContain are settled by the
// callers, and anything else fails.
bool TestOne(ConditionOperator op, const std::string& value, const std::string& wanted) {
  switch (op) {
    case ConditionOperator::Equals: return EqualsNoCase(value, wanted);
    case ConditionOperator::StartsWith: return StartsWithNoCase(value, wanted);
    case ConditionOperator::Contains: return ContainsText(value, wanted);
    default: return false;
  }
}

// Operators outside the table never hold: a damaged rule must not delete or forward mail.
bool KnownOperator(std::int32_t op) {
  // Accepts 0 to 4, None through DoesNotContain.
  return op >= 0 && op <= static_cast<std::int32_t>(ConditionOperator::DoesNotContain);
}

bool TestText(std::int32_t rawOp, const std::string& value, const std::string& wanted) {
  const auto op = static_cast<ConditionOperator>(rawOp);
  if (!KnownOperator(rawOp)) return false;
  if (op == ConditionOperator::None) return true;
  if (op == ConditionOperator::DoesNotContain) return !ContainsText(value, wanted);
  return TestOne(op, value, wanted);
}

// Addresses hold when the address or the display name does; "does not contain" needs neither.
bool TestAddresses(std::int32_t rawOp, const std::vector<const CMailAddress*>& addresses,
                   const std::string& wanted) {
  // With no addresses, every positive operator fails and DoesNotContain holds, so a Contains CC
  // condition never matches a message without CC recipients.
  const auto op = static_cast<ConditionOperator>(rawOp);
  if (!KnownOperator(rawOp)) return false;
  if (op == ConditionOperator::None) return true;
  if (op == ConditionOperator::DoesNotContain) {
    for (const CMailAddress* a : addresses)
      if (ContainsText(a->address, wanted) || ContainsText(a->name, wanted)) return false;
    return true;
  }
  for (const CMailAddress* a : addresses)
    if (TestOne(op, a->address, wanted) || TestOne(op, a->name, wanted)) return true;
  return false;
}

// The pointers refer into message.recipients and are valid only while that vector is unchanged.
std::vector<const CMailAddress*> RecipientsOfKind(const CMessageSummary& message, int kind) {
  std::vector<const CMailAddress*> found;
  for (const auto& r : message.recipients)
    if (r.kind == kind) found.push_back(&r);
  return found;
}

// Bytes 0x80 to 0xBF, which only continue a sequence, are taken one at a time.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string QuoteCommandField(std::string_view field, bool insideQuotes) {
  return WrapField(NeutraliseField(field), insideQuotes);
}

// bufferSize counts a terminator, so the output holds at most bufferSize - 1 bytes: 10 gives 9. An
// absent template or a size of 0 gives an empty string.
std::string ExpandSpecialParams(std::size_t bufferSize, const std::optional<std::string>& templ,
                                const CMessageSummary& message, const CAccountList& accounts,
                                ParamQuoting quoting) {
  std::string out;
  if (!templ || bufferSize == 0) return out;
  const std::size_t capacity = bufferSize - 1;
  const std::string& t = *templ;
  const bool quote = quoting == ParamQuoting::CommandLine;
  bool insideQuotes = false;  // opened by the template's own double quotes
  auto room = [&] { return capacity - out.size(); };
  auto substitute = [&](const std::string& field) {
    const std::string text = quote ? QuoteCommandField(field, insideQuotes) : field;
    // A substitution that does not fit is dropped whole, and later shorter text may still be
    // added.
    if (text.size() <= room()) out += text;
  };

  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == '%' && i + 1 < t.size()) {
      // Codes ignore case, so %S and %s both give the subject.
      const char code = ToLowerAscii(t[i + 1]);
      bool known = true;
      switch (code) {
        case 'n': {
          const CMailAccount* account = accounts.FindById(message.accountId);
          // An unknown account gives an empty field, which quoting turns into "".
          substitute(account ? account->name : std::string());
          break;
        }
        case 'a': substitute(message.from.address); break;
        case 'b': substitute(message.from.name.empty() ? message.from.address : message.from.name); break;
        case 'd': substitute(message.dateReceived); break;
        case 's': substitute(message.subject); break;
        case 't': {
          // A text that could not be fetched gives nothing.
          const auto body = message.text.GetBody();
          const std::string field(body ? *body : std::string_view());
          if (!quote) {
            // Unquoted, the body is cut to whatever room is left rather than dropped.
            out += CutBytes(field, room());
            break;
          }
          // The two added quotes are reserved first. Doubling trailing backslashes can still push
          // the result past the room, so the part shrinks one byte at a time. With room 10, part
          // "abcdefg\" wraps to 11 bytes; "abcdefg" wraps to 9 and fits.
          const std::size_t overhead = insideQuotes ? 0 : 2;
          if (room() < overhead) break;
          std::string part = CutBytes(NeutraliseField(field), room() - overhead);
          std::string wrapped = WrapField(part, insideQuotes);
          while (wrapped.size() > room() && !part.empty()) {
            part = CutBytes(part, part.size() - 1);
            wrapped = WrapField(part, insideQuotes);
          }
          if (wrapped.size() <= room()) out += wrapped;
          break;
        }
        case '%':
          // "%%" gives one literal %.
          if (room() >= 1) out += '%';
          break;
        // An unknown code is not consumed: the % is copied as plain text and the next character is
        // read on the next round, as is a % that ends the template.
        default: known = false; break;
      }
      if (known) {
        i += 2;
        continue;
      }
    }
    // A character is copied whole or not at all, so the output never ends in half a character.
    const std::size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(t[i])), t.size() - i);
    if (length <= room()) {
      out.append(t, i, length);
      // Only copied template quotes switch the state; substituted fields can hold no double quote,
      // and their added quotes never pass through here.
      if (t[i] == '"') insideQuotes = !insideQuotes;
    }
    i += length;
  }
  return out;
}

// Spaces are dropped everywhere and empty pieces are skipped: "a@x; ,b@y" gives two To recipients.
std::vector<CMailAddress> ForwardRecipients(const std::string& actionTo) {
  std::vector<CMailAddress> recipients;
  std::string current;
  auto finish = [&] {
    if (!current.empty()) {
      CMailAddress to(CMailAddress::kTo);
      // Whole: a cut address would forward to another mailbox; sending refuses an overlong one.
      to.address = current;
      recipients.push_back(std::move(to));
    }
    current.clear();
  };
  for (char c : actionTo) {
    if (c == ' ') continue;
    if (c == ',' || c == ';')
      finish();
    else
      current += c;
  }
  finish();
  return recipients;
}

// Conditions must all hold and are tested in this order. The body is fetched only for a text
// condition, and a body that cannot be fetched fails the rule, even with DoesNotContain.
bool RuleMatches(const CNotification& rule, const CMessageSummary& message) {
  const CNotificationCondition& c = rule.condition;
  // Any nonzero AccountCondition requires the message's account identifier to equal the stored
  // one, ignoring case.
  if (c.AccountCondition && !EqualsNoCase(message.accountId, c.AccountTextID)) return false;
  if (!TestAddresses(c.AuthorCondition, {&message.from}, c.AuthorText)) return false;
  if (!TestText(c.SubjectCondition, message.subject, c.SubjectText)) return false;
  if (c.TextCondition != static_cast<std::int32_t>(ConditionOperator::None)) {
    const auto body = message.text.GetBody();
    if (!body || !TestText(c.TextCondition, std::string(*body), c.TextText)) return false;
  }
  if (!TestAddresses(c.ToCondition, RecipientsOfKind(message, CMailAddress::kTo), c.ToText)) return false;
  if (!TestAddresses(c.CCCondition, RecipientsOfKind(message, CMailAddress::kCc), c.CCText)) return false;
  return true;
}

// The message box text is expanded without command-line quoting; only the media parameters get it.
void CNotificationEngine::Notify(const CNotification& rule, const CMessageSummary& message) {
  if (rule.Beep) m_host.Beep();
  if (rule.Message) {
    const std::string sender = message.from.name.empty() ? message.from.address : message.from.name;
    m_host.ShowNotificationMessage(
        sender, message.subject, message.dateReceived,
        ExpandSpecialParams(kExpandBufferSize, rule.MessageBoxText, message, m_accounts));
  }
  if (rule.MediaFile) {
    // Whatever the file is, its parameters end on some command line (a batch file's, a
    // program's, or that of the program a document opens with); sounds and videos ignore them.
    const std::string params = ExpandSpecialParams(kExpandBufferSize, rule.MediaFileParams, message,
                                                   m_accounts, ParamQuoting::CommandLine);
    m_host.PlayMediaFile(rule.MediaFilePath.value_or(""), params, rule.MediaFileDir.value_or(""));
  }
}

void CNotificationEngine::Act(const CNotification& rule, CMessageSummary& message, bool& notified) {
  if (rule.RunMail)
    if (CMailAccount* account = m_accounts.FindById(rule.RunMailAccountID)) account->RunMailProgram();
  if (rule.action.Hide) message.state = MessageState::Hidden;

  CMailAccount* account = m_accounts.FindById(message.accountId);
  // Without the message's account the actions are skipped, but the mail program and hiding above
  // have already run.
  if (!account) return;
  const CNotificationAction& a = rule.action;
  const std::string text = a.ActionText.value_or("");
  switch (static_cast<NotificationActionType>(a.ActionType)) {
    case NotificationActionType::Forward:
      m_host.ReplyOrForward(*account, message, ForwardRecipients(a.ActionTo.value_or("")), "FW: ", text,
                            a.IncludeOrigText != 0);
      break;
    case NotificationActionType::Reply: {
      // Replies go to Reply-To when the message has one, otherwise to the sender, always as a To
      // recipient.
      CMailAddress to = message.replyTo.kind == CMailAddress::kAbsent ? message.from : message.replyTo;
      to.kind = CMailAddress::kTo;
      m_host.ReplyOrForward(*account, message, {to}, "Re: ", text, a.IncludeOrigText != 0);
      break;
    }
    case NotificationActionType::Delete:
      m_host.DeleteOnServer(*account, message.identity);
      // A deleted message stops counting as notified and is marked Removed so the pass purges it.
      notified = false;
      message.state = MessageState::Removed;
      break;
    case NotificationActionType::Print:
      m_host.SetWaitCursor(true);
      m_host.PrintMessage(*account, message);
      m_host.SetWaitCursor(false);
      break;
    default: break;
  }
}

// The first enabled rule that matches decides, so rule order is priority. The result is true even
// for a NoNotify rule, which keeps the message from the default notification.
bool CNotificationEngine::MatchAndAct(CMessageSummary& message, bool& notified, bool repeat) {
  notified = false;
  for (std::size_t i = 0; i < m_notifications.Count(); ++i) {
    const CNotification& rule = *m_notifications.At(i);
    if (!rule.condition.Enabled || !RuleMatches(rule, message)) continue;
    if (!rule.NoNotify) {
      notified = true;
      // On a repeat pass only a repeating rule whose counter has just come round to 0 gives its
      // notification again.
      if (!repeat || (rule.Repeat && rule.repeatCounter == 0)) Notify(rule, message);
    }
    // Actions run once, when the message is first notified.
    if (!repeat && message.state != MessageState::Notified) Act(rule, message, notified);
    return true;
  }
  return false;
}

void CNotificationEngine::NotifyAgain() {
  // Forces a re-examination of notified messages; their actions do not run again, and the pass
  // does not acknowledge.
  NotifyNewMessages(true, false);
}

void CNotificationEngine::RepeatTick() {
  // A tick that lands during a pass is dropped, and the counters do not advance.
  if (m_notifying) return;
  if (m_notifications.RepeatTick()) NotifyNewMessages(false, true);
}

void CNotificationEngine::StopRepeatTimer() {
  m_notifications.StopRepeatTimer(m_host);
}

void CNotificationEngine::MarkNewMessagesNotified() {
  m_messages.MarkNewNotified();
}

int CNotificationEngine::TotalNewCount() {
  // Recounts across all accounts and returns only the new count.
  return m_messages.Recount(CAccountListFacts(m_accounts)).newCount;
}

void CNotificationEngine::NotifyNewMessages(bool force, bool repeat) {
  const CDefaultNotification* defaults = m_notifications.Default();
  if (!defaults || m_notifying) return;
  // Released however the pass ends, a throwing host call included.
  CScopedFlag pass(m_notifying);
  // Icon counts are rebuilt from zero on every pass.
  m_icons.ResetCounts();
  // Each pass starts a new window cascade.
  m_host.ResetMessageWindowPosition();

  const CAccountListFacts facts(m_accounts);
  const auto useDefault = static_cast<UseDefaultMode>(m_notifications.UseDefault);
  int total = 0;
  int ruleNotified = 0;
  int defaultNotified = 0;
  // New messages to list, or records that leave (the purge below destroys them).
  bool listChanged = false;
  for (std::size_t i = 0; i < m_messages.Count(); ++i) {
    CMessageSummary& m = *m_messages.At(i);
    if (m.state == MessageState::New || m.state == MessageState::Unconfirmed) listChanged = true;
    int notifyCount = 0;
    int unreadCount = 0;
    if (m.state == MessageState::Old && countsAsUnread(m, facts)) unreadCount = 1;
    // New messages are always examined; notified ones only when forced, or on a repeat pass when
    // found at or after the stamp of the batch that started the timer.
    const bool examined =
        m.state == MessageState::New || (m.state == MessageState::Notified && force) ||
        (m.state == MessageState::Notified && repeat && m.foundStamp >= m_notifications.RepeatStamp());
    // A message notified earlier still counts once, so the icon keeps showing it until
    // acknowledged.
    if (m.state == MessageState::Notified && !examined) {
      notifyCount = 1;
      unreadCount = countsAsUnread(m, facts) ? 1 : 0;
    } else if (examined) {
      unreadCount = countsAsUnread(m, facts) ? 1 : 0;
      bool notified = false;
      const bool matched = MatchAndAct(m, notified, repeat);
      // A matched or unmatched message becomes Notified unless an action hid or removed it.
      if (m.state != MessageState::Hidden && m.state != MessageState::Removed)
        m.state = MessageState::Notified;
      if (matched) {
        notifyCount = notified ? 1 : 0;
        if (notified) {
          ++ruleNotified;
          if (useDefault == UseDefaultMode::Always) ++defaultNotified;
        }
      } else {
        // A message no rule matched counts as a notification and falls to the default, unless the
        // mode is Never.
        notifyCount = 1;
        if (useDefault != UseDefaultMode::Never) ++defaultNotified;
      }
    }
    if (notifyCount || unreadCount) m_icons.AddCounts(m.accountId, notifyCount, unreadCount);
    total += notifyCount;
    // Unconfirmed messages are counted in this pass and then removed by the purge below.
    if (m.state == MessageState::Unconfirmed) m.state = MessageState::Removed;
  }
  m_messages.PurgeRemoved();

  bool envelopeReloaded = false;
  // The default notification runs on a normal pass, or on a repeat pass only when it repeats and
  // its own counter has just come round to 0.
  if ((!repeat || (defaults->Repeat && defaults->repeatCounter == 0)) &&
      useDefault != UseDefaultMode::Never && defaultNotified > 0) {
    if (defaults->Beep) m_host.Beep();
    // The default notification's parameters are passed as stored: it expands no fields.
    if (defaults->MediaFile)
      m_host.PlayMediaFile(defaults->MediaFilePath.value_or(""), defaults->MediaFileParams.value_or(""),
                           defaults->MediaFileDir.value_or(""));
    // An open envelope window is reloaded even when the default does not ask for the envelope.
    if (m_host.IsEnvelopeWindowOpen() || defaults->Envelope) {
      m_host.ShowEnvelope();
      envelopeReloaded = true;
    }
    if (defaults->RunMail)
      if (CMailAccount* account = m_accounts.FindById(defaults->RunMailAccountID)) account->RunMailProgram();
  }
  // An open window lists keys of records the purge may have destroyed and misses the new ones,
  // whatever the notifications said.
  if (listChanged && !envelopeReloaded && m_host.IsEnvelopeWindowOpen()) m_host.RefreshEnvelope();
  // A forced pass does not acknowledge, so repeating an alert leaves the icons as they are.
  if ((defaultNotified > 0 || ruleNotified > 0) && !force) Acknowledge(0);
  // With nothing outstanding, the icons are cleared, the timer stops and new messages are marked
  // notified.
  if (total <= 0) Acknowledge(1);
}

void CNotificationEngine::Acknowledge(int clear) {
  m_icons.AcknowledgeAll(clear);
  // Only 1 also stops the repeat timer and marks the new messages notified; other values only
  // acknowledge the icons.
  if (clear == 1) {
    m_notifications.StopRepeatTimer(m_host);
    m_messages.MarkNewNotified();
  }
}

bool CNotificationEngine::ShowEnvelopeOnNewMail() const {
  // False while there is no default record.
  return m_notifications.Default() && m_notifications.Default()->Envelope;
}

// Returns whether a sound was started; its parameters go out as stored, with no expansion.
bool CNotificationEngine::PlayStayConnectedSound() {
  const CNotification& sound = m_notifications.stayConnected;
  if (!sound.MediaFile) return false;
  m_host.PlayMediaFile(sound.MediaFilePath.value_or(""), sound.MediaFileParams.value_or(""),
                       sound.MediaFileDir.value_or(""));
  return true;
}

}  // namespace tw
