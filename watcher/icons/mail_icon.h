// The notification-area icons and the accounts each one watches: the icon record kept in the
// settings, the tooltip's status text and the acknowledge and flash state. The images and the
// tray calls live in the Windows layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "message_list.h"
#include "settings_record.h"

namespace tw {

class CAccountList;
class CActivityLog;
class CIconImages;
class CMailAccount;
class CSettingsKey;
class CSettingsStore;

// The six mouse gestures of an icon, in the order their actions are stored.
enum class MouseGesture { DoubleClick, ShiftDoubleClick, CtrlDoubleClick, Click, ShiftClick, CtrlClick };

// The command a stored mouse action posts; any value outside the table runs the mail program.
unsigned MouseActionCommand(std::int32_t action);

// A Windows colour value: red in the low byte, then green and blue.
constexpr std::uint32_t kIconSilver = 0x00C0C0C0;

// Layout numbers the icon record is read by: older records may watch "AllMailSystems", and
// "OverrideColor" was added after 201.
constexpr std::uint32_t kSchemaWithAccountList = 202;
constexpr std::uint32_t kSchemaWithOverrideColor = 201;

class CMailIcon;
// Shows the password prompt for the icon; true when it ended with OK.
using IconPasswordPrompt = std::function<bool(const CMailIcon&)>;

class CMailIcon {
 public:
  static constexpr std::size_t kNameCapacity = 30;
  static constexpr std::size_t kPasswordCapacity = 30;
  static constexpr std::size_t kTooltipCapacity = 100;
  static constexpr std::size_t kCustomIconFileCapacity = 260;
  static constexpr std::size_t kDefaultAccountIdCapacity = 16;
  // Stored identifiers are read with a capacity of 15, one less than the field holds.
  static constexpr std::size_t kStoredAccountIdCapacity = 15;
  static constexpr std::size_t kStoredAccountNameCapacity = 60;
  static constexpr std::int32_t kDefaultMouseActions[6] = {0, 1, 3, 2, 5, 4};

  CMailIcon();
  // A copy keeps the identity of its source, so the properties sheet's copies still name the
  // icons of the tray.
  CMailIcon(const CMailIcon&) = default;
  CMailIcon& operator=(const CMailIcon&) = default;

  std::int32_t id;
  std::string name = "New Icon";
  bool notInTray = true;
  bool hideIfNoNew = false;  // "HideIconIfNoNew"
  bool showUnread = false;   // "ShowUnread"
  std::string tooltip;
  std::string customIconFile;  // "CustomIconFile"
  bool showName = true;        // "ShowName"
  bool promptRunMailCompose = false;
  bool promptEnvelopeHeaders = false;
  bool promptEnvelopeActions = false;
  bool promptProperties = false;  // "PromptOptionsAccounts"
  bool overrideColor = false;
  bool customIcons = false;
  std::string password;  // in clear in memory only
  std::uint32_t iconColor = kIconSilver;
  std::uint32_t colorToReplace = kIconSilver;  // "IconColorToOverride"
  // Double-click, shift+double-click, ctrl+double-click, click, shift+click, ctrl+click.
  std::int32_t mouseActions[6] = {0, 1, 3, 2, 5, 4};
  std::vector<std::string> accountIds;
  std::string defaultAccountId;

  int newCount = 0;
  int unreadCount = 0;
  bool acknowledged = false;
  bool flashing = false;
  bool flashPhase = false;

  // The seven state images, built by the Windows layer. Loaded images never change, so copies
  // share them; loading again gives the icon a set of its own.
  std::shared_ptr<const CIconImages> images;
  // The state image (a TrayImage index) last put into the notification area; -1 makes the next
  // update send an image again.
  int currentImage = -1;
  // Set while the error badge is drawn over every image sent.
  bool errorOverlay = false;

  // The pages' copy: everything but what protects the icon (password, prompt flags and mouse
  // actions), which only the protected page may change.
  void CopyUnprotectedFrom(const CMailIcon& other);

  // The stored values, each once; the account list is stored beside them.
  static CFieldTable<CMailIcon> Fields();

  // Reads the record below parent over the defaults. schema is the stored layout number;
  // accounts resolve names of older layouts. Returns true when the record was of an older
  // layout and must be saved again.
  bool Load(CSettingsKey& parent, const std::string& subkey, std::uint32_t schema,
            const CAccountList& accounts);
  bool Save(CSettingsKey& parent, const std::string& subkey) const;

  // Compared without regard to case.
  bool HoldsAccount(const std::string& accountId) const;
  // Compared exactly; nullptr when the identifier names no account.
  CMailAccount* DefaultAccount(const CAccountList& accounts) const;
  void AddAccountId(const std::string& accountId) { accountIds.push_back(accountId); }
  // One entry per identifier, in order; nullptr for an identifier that names no account.
  void CollectAccounts(const CAccountList& accounts, std::vector<CMailAccount*>& target) const;
  bool MakeSoleAccountDefault();

  // Fills the tooltip; displayName is the instance's display name, empty for none.
  void BuildStatusText(bool suspended, const std::string& displayName);

  // The command of a gesture; shift is tested before ctrl.
  unsigned ActionCommand(bool doubleClick, bool shift, bool ctrl) const;

  // True at once when the icon does not ask, otherwise what the prompt answers.
  bool AskRunMailPassword(const IconPasswordPrompt& prompt) const {
    return !promptRunMailCompose || prompt(*this);
  }
  bool AskPropertiesPassword(const IconPasswordPrompt& prompt) const {
    return !promptProperties || prompt(*this);
  }

  // 0: new mail has arrived (flash when there is some); 1: the user has seen it.
  void Acknowledge(int value);
  void ToggleFlashPhase();

  // Identities come from a process-wide counter starting at 1.
  static void ResetIdCounter(std::int32_t next = 1);
};

// The icon of a first start: every account, the first one as default, no name in the tooltip.
std::unique_ptr<CMailIcon> MakeDefaultIcon(const CAccountList& accounts);

// Also the icons' side of a recount of the message list.
class CIconList : public CIconCounts {
 public:
  CIconList() = default;
  CIconList(const CIconList&) = delete;
  CIconList& operator=(const CIconList&) = delete;

  void Append(std::unique_ptr<CMailIcon> icon) { m_items.push_back(std::move(icon)); }
  std::size_t Count() const { return m_items.size(); }
  CMailIcon* At(std::size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }
  CMailIcon* First() const { return At(0); }
  CMailIcon* FindById(std::int32_t id) const;
  void RemoveAt(std::size_t i);
  void Clear() { m_items.clear(); }

  // Appends the icons stored at path ("...\Icons"). A record of an older layout
  // is saved again at once, after saveGlobalSettings has written the current layout number.
  // log, when given, receives the allocation failures.
  void Load(CSettingsStore& store, const std::string& path, std::uint32_t schema,
            const CAccountList& accounts, const std::function<void()>& saveGlobalSettings,
            CActivityLog* log = nullptr);
  // Records beyond the count stay in the store; "Count" keeps them from loading again.
  bool Save(CSettingsStore& store, const std::string& path) const;

  // Deep copies of the other list's icons, none of them in the tray.
  void CopyFrom(const CIconList& other);

  void ResetCounts() override;
  // Every icon holding the account counts the messages.
  void AddCounts(const std::string& accountId, int newMessages, int unreadMessages) override;
  void AcknowledgeAll(int value);
  void ToggleAllFlashPhases();
  // An icon whose default names no account takes its first account, when that one exists.
  void FixDefaultAccounts(const CAccountList& accounts);
  // Asks the run-mail password of every icon holding the account, in order; false at the
  // first refusal.
  bool AskPasswordForAccount(const std::string& accountId, const IconPasswordPrompt& prompt) const;

 private:
  std::vector<std::unique_ptr<CMailIcon>> m_items;
};

}  // namespace tw
