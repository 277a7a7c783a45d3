// Notification records: the custom rules, the default notification (which also keeps the
// Envelope Information window's settings) and the stay-connected sound, the list that holds
// them in matching order, their stored form and the repeat timer's bookkeeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings_record.h"
#include "settings_store.h"

namespace tw {

class CAccountList;
class CActivityLog;
class CMessageSummary;

enum class ConditionOperator : std::int32_t {
  None = 0,
  Equals = 1,
  StartsWith = 2,
  Contains = 3,
  DoesNotContain = 4
};
enum class NotificationActionType : std::int32_t { None = 0, Forward = 1, Reply = 2, Delete = 3, Print = 4 };
enum class UseDefaultMode : std::int32_t { Always = 0, WhenNoCustomMatches = 1, Never = 2 };

// The repeat timer lives on the main window; the list only decides when it runs.
constexpr unsigned kRepeatTimerId = 99;
constexpr unsigned kRepeatTimerPeriodMs = 60000;

class CRepeatTimerHost {
 public:
  virtual ~CRepeatTimerHost() = default;
  virtual void SetRepeatTimer(unsigned id, unsigned periodMs) = 0;
  virtual void KillRepeatTimer(unsigned id) = 0;
};

// The capacities of the record's texts (UTF-16 units, terminator included). A stored value
// longer than its capacity is not taken, so a damaged value never half-fills a condition.
struct CNotificationLimits {
  static constexpr std::size_t kStoredAccountId = 15;
  static constexpr std::size_t kAuthorText = 60;
  static constexpr std::size_t kSubjectText = 80;
  static constexpr std::size_t kTextText = 50;
  static constexpr std::size_t kToText = 60;
  static constexpr std::size_t kCCText = 60;
  static constexpr std::size_t kDisplayName = 60;
  static constexpr std::size_t kAccountName = 60;
  static constexpr std::size_t kMediaText = 260;
  static constexpr std::size_t kActionText = 1024;
};

class CNotificationCondition {
 public:
  virtual ~CNotificationCondition() = default;

  std::int32_t Enabled = 1;
  std::int32_t AccountCondition = 0;
  std::string AccountTextID;
  std::int32_t AuthorCondition = 0;  // a ConditionOperator
  std::string AuthorText;
  std::int32_t SubjectCondition = 0;
  std::string SubjectText;
  std::int32_t TextCondition = 0;
  std::string TextText;
  std::int32_t ToCondition = 0;
  std::string ToText;
  std::int32_t CCCondition = 0;
  std::string CCText;
  std::string DisplayName = "Custom Notification";
};

class CNotificationAction {
 public:
  virtual ~CNotificationAction() = default;

  std::int32_t ActionType = 0;  // a NotificationActionType
  std::optional<std::string> ActionText;
  std::optional<std::string> ActionTo;  // addresses separated by "," or ";"
  std::int32_t Hide = 0;
  std::int32_t IncludeOrigText = 1;
};

class CNotification {
 public:
  CNotification() = default;
  virtual ~CNotification() = default;
  // CopyFrom says what travels; the repeat counter never does.
  CNotification(const CNotification&) = delete;
  CNotification& operator=(const CNotification&) = delete;

  // Opens (creating it) the subkey and reads every value over the defaults. Older records name
  // accounts by display name; accounts turns those names into identifiers.
  virtual bool Load(CSettingsKey& parent, const std::string& subkey, const CAccountList& accounts);
  virtual bool Save(CSettingsKey& parent, const std::string& subkey) const;
  void CopyFrom(const CNotification& other);
  // The stored values, each once; what an older record named by display name is read beside.
  static CFieldTable<CNotification> Fields();

  CNotificationCondition condition;
  CNotificationAction action;
  std::int32_t NoNotify = 0;
  std::int32_t Beep = 1;
  std::int32_t Message = 0;
  std::int32_t MediaFile = 0;
  std::int32_t OneForEach = 1;
  std::int32_t RunMail = 0;
  std::string RunMailAccountID;
  std::int32_t Repeat = 0;
  std::int32_t RepeatMinutes = 0;
  std::optional<std::string> MessageBoxText;
  std::optional<std::string> MediaFilePath;
  std::optional<std::string> MediaFileParams;
  std::optional<std::string> MediaFileDir;
  std::int32_t repeatCounter = 0;  // minutes since the last repeat; never stored
};

constexpr int kEnvelopeColumnSlots = 5;

class CDefaultNotification : public CNotification {
 public:
  bool Load(CSettingsKey& parent, const std::string& subkey, const CAccountList& accounts) override;
  bool Save(CSettingsKey& parent, const std::string& subkey) const override;
  // The base record and every envelope setting.
  void CopyFrom(const CDefaultNotification& other);
  // The envelope values stored beside the base record's.
  static CFieldTable<CDefaultNotification> Fields();

  // The Envelope Information window's settings.
  std::int32_t Envelope = 1;
  std::int32_t EnvelopeOnTop = 1;
  CFontRecord envelopeFont;  // height 0: the dialog's own font
  std::int32_t EIShowUnread = 1;
  std::int32_t HideIcon = 0;
  std::int32_t ShowEnvelopePane = 0;
  std::int32_t EnvelopeColumn[kEnvelopeColumnSlots] = {1, 2, 3, 4, 0};  // data column per slot
  std::int32_t EnvelopeColumnVisible[kEnvelopeColumnSlots] = {1, 1, 1, 1, 1};
  std::int32_t EnvelopeWidth[kEnvelopeColumnSlots] = {-1, -1, -1, -1, -1};  // per data column
  std::int32_t SortColumn = 3;
  std::int32_t SortAscending = 0;
  std::int32_t EnvelopeX = -1;  // -1: never placed
  std::int32_t EnvelopeY = -1;
  std::int32_t EnvelopeW = -1;
  std::int32_t EnvelopeH = -1;
};

// The kinds of rule the Envelope Information window makes from a message.
enum class RuleFromMessage { IgnoreAuthor = 0, IgnoreSubject = 1, NotifyAuthorAndSubject = 2 };

class CNotificationList {
 public:
  CNotificationList() = default;
  CNotificationList(const CNotificationList&) = delete;
  CNotificationList& operator=(const CNotificationList&) = delete;

  std::size_t Count() const { return m_rules.size(); }
  CNotification* At(std::size_t i) const { return i < m_rules.size() ? m_rules[i].get() : nullptr; }
  CNotification& Append(std::unique_ptr<CNotification> rule);
  void RemoveAt(std::size_t i);
  void Clear() { m_rules.clear(); }
  CDefaultNotification* Default() const { return m_default.get(); }
  void SetDefault(std::unique_ptr<CDefaultNotification> record) { m_default = std::move(record); }

  // root is the instance's key path; the records live in root\Notifications. A default
  // notification always exists after a load.
  void Load(CSettingsStore& store, const std::string& root, const CAccountList& accounts,
            CActivityLog* log = nullptr);
  bool Save(CSettingsStore& store, const std::string& root) const;
  // The properties sheet edits a deep copy and copies it back on OK.
  void CopyFrom(const CNotificationList& other);

  // Whether some enabled rule reads message texts, so a check must fetch them.
  bool NeedsMessageText() const;

  void StartRepeatTimer(CRepeatTimerHost& host, const std::string& stamp);
  void StopRepeatTimer(CRepeatTimerHost& host);
  void ResetRepeatCounters();
  // One minute of the repeat timer; true when some period ended at this tick.
  bool RepeatTick();
  bool RepeatTimerActive() const { return m_timerActive; }
  const std::string& RepeatStamp() const { return m_repeatStamp; }

  // Appends a rule made from the message, ranking after every existing rule.
  CNotification& AddRuleFromMessage(RuleFromMessage kind, const CMessageSummary& message);

  std::int32_t UseDefault = 0;  // a UseDefaultMode
  CNotification stayConnected;  // only its media-file fields are used

 private:
  std::vector<std::unique_ptr<CNotification>> m_rules;
  std::unique_ptr<CDefaultNotification> m_default;
  bool m_timerActive = false;
  std::string m_repeatStamp;  // foundStamp of the earliest message of the batch that started the timer
};

}  // namespace tw
