// The rules of the notification pages: the "Notification" page of the default notification, the
// "Custom Notifications" list of rules and the "Condition", "Notification" and "Action" pages of
// one rule. Each page's controls as plain values, which of them are enabled, the checks of OK
// (with the message, its box and the control to focus) and what OK stores.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notification.h"
#include "prompts.h"

namespace tw {

class CAccountList;

using MediaFileExists = std::function<bool(const std::string& path)>;

// A refusal of OK: what the box says and which control takes the focus. An empty text lets the
// page close.
template <typename Field>
struct CPageRefusal {
  std::string text;
  std::string caption;
  PromptIcon icon = PromptIcon::None;
  Field focus{};
  bool Refused() const { return !text.empty(); }
};

// The display names the "&Run Mail Program:" boxes offer: accounts with a name and a mail program.
std::vector<std::string> MailProgramAccountNames(const CAccountList& accounts);
// The display name of the account with this identifier; empty when there is none.
std::string AccountNameOf(const CAccountList& accounts, const std::string& id);

// ----- Condition page

// The operator boxes' entries; a stored operator is its position plus one, 0 for "off".
extern const char* const kConditionOperators[4];
constexpr int kContainsPosition = 2;

struct CConditionLine {
  bool checked = false;
  int op = kContainsPosition;  // position in the operator box; any other number shows none
  std::string text;
};

struct CConditionValues {
  std::string name;
  bool accountChecked = false;
  std::string accountName;  // the chosen entry of the account box; empty for none
  CConditionLine author, subject, text, to, cc;
};

enum class ConditionField { Name, Account, Author, Subject, Text, To, Cc };

CConditionValues OpenCondition(const CNotification& rule, const CAccountList& accounts);
// Stores nothing unless every check passes.
CPageRefusal<ConditionField> AcceptCondition(const CConditionValues& values, const CAccountList& accounts,
                                             CNotification& rule);

// ----- Notification page of a rule and of the default notification

struct CRuleNotificationValues {
  bool beep = false;
  bool noNotify = false;
  bool mediaFile = false;
  bool message = false;
  bool runMail = false;
  bool repeat = false;
  std::string mediaPath;  // shown only; "Select..." changes the record
  std::string messageText;
  std::string runMailName;  // empty for none chosen
  std::int32_t repeatMinutes = 0;
};

// What the page enables: each field follows its box, and nothing but the boxes "&Do not notify"
// leaves alone while it is checked.
struct CRuleNotificationEnabling {
  bool beep, mediaFile, mediaFields, message, messageFields, runMail, runMailChoice, repeat, repeatMinutes;
};
CRuleNotificationEnabling RuleNotificationEnabling(const CRuleNotificationValues& values);

enum class NotificationField { RunMail, MediaFile, Message };

CRuleNotificationValues OpenRuleNotification(const CNotification& rule, const CAccountList& accounts);
// The check boxes are stored before the checks, the other fields only when they pass.
CPageRefusal<NotificationField> AcceptRuleNotification(const CRuleNotificationValues& values,
                                                       const CAccountList& accounts,
                                                       const MediaFileExists& exists, CNotification& rule);

extern const char* const kUseDefaultChoices[3];

struct CDefaultNotificationValues {
  bool envelope = false;
  bool beep = false;
  bool runMail = false;
  bool mediaFile = false;
  bool repeat = false;
  std::string runMailName;
  std::string mediaPath;
  std::int32_t repeatMinutes = 0;
  int useDefault = -1;  // position in the choices, -1 for none
};

struct CDefaultNotificationEnabling {
  bool envelopeOptions, runMailChoice, mediaFields, repeatMinutes;
};
CDefaultNotificationEnabling DefaultNotificationEnabling(const CDefaultNotificationValues& values);

CDefaultNotificationValues OpenDefaultNotification(const CNotificationList& list,
                                                   const CAccountList& accounts);
CPageRefusal<NotificationField> AcceptDefaultNotification(const CDefaultNotificationValues& values,
                                                          const CAccountList& accounts,
                                                          const MediaFileExists& exists,
                                                          CNotificationList& list);

// ----- Action page

struct CActionValues {
  NotificationActionType type = NotificationActionType::None;
  std::string to;
  std::string text;
  bool includeOriginal = false;
  bool hide = false;
};

struct CActionEnabling {
  bool to, text, includeOriginal;
};
CActionEnabling ActionEnabling(NotificationActionType type);

enum class ActionField { To, Text };

CActionValues OpenAction(const CNotification& rule);
CPageRefusal<ActionField> AcceptAction(const CActionValues& values, CNotification& rule);

// ----- Custom Notifications page

// The page's own copies of the rules while it is active, each with its enable mark; the sheet's
// list changes only when they are written back.
class CRuleListEditor {
 public:
  struct CEntry {
    std::unique_ptr<CNotification> rule;
    bool enabled = true;
  };

  // Deep copies of the list's rules in order; the first selected, or none.
  void Open(const CNotificationList& list);
  // Replaces the list's rules by the copies in order, each enabled as its mark says.
  void WriteBack(CNotificationList& list);
  void Discard() { m_entries.clear(), m_selected = -1; }

  int Count() const { return static_cast<int>(m_entries.size()); }
  CEntry& At(int i) { return m_entries[static_cast<std::size_t>(i)]; }
  const CEntry& At(int i) const { return m_entries[static_cast<std::size_t>(i)]; }
  int Selected() const { return m_selected; }
  void Select(int i) { m_selected = i >= 0 && i < Count() ? i : -1; }

  bool CanEdit() const { return m_selected >= 0; }
  bool CanRemove() const { return m_selected >= 0; }
  bool CanMoveUp() const { return m_selected > 0; }
  bool CanMoveDown() const { return m_selected >= 0 && m_selected + 1 < Count(); }

  // A new rule with its defaults at the end, selected; its position.
  int Add();
  // Removes the selected entry; the one that took its place, or the new last one, is selected.
  void RemoveSelected();
  // The selected entry one place up or down with its mark; it stays selected. False when it
  // cannot move that way.
  bool MoveUp();
  bool MoveDown();

 private:
  std::vector<CEntry> m_entries;
  int m_selected = -1;
};

extern const char* const kDeleteRuleQuestion;

}  // namespace tw
