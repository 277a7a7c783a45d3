/*
 * Holds the settings and running state of one tray mail icon, and the list of such icons. Most
 * settings move through the kFields table, read by LoadFields and written by SaveFields. Load then
 * handles the colours, the old name-based default account and the account list by hand. It returns
 * true only for an old record that held all accounts by a flag, so that the list saves it again in
 * the current form. The list loads numbered subkeys, adds message counts into every icon that
 * holds an account, and applies acknowledgement and flash toggling to each icon.
 */
#include "mail_icon.h"

#include <algorithm>

#include <new>

#include "activity_log.h"
#include "command_ids.h"
#include "mail_account.h"
#include "settings_store.h"
#include "text.h"

namespace tw {

namespace {

// Each icon built by the default constructor takes the next id from here. ResetIdCounter sets
// where the numbering goes on.
std::int32_t g_nextIconId = 1;

using I = CMailIcon;

// A mouse action takes its gesture's default when the record has none.
template <int Gesture>
constexpr CSettingsField<I> MouseAction(const char* name) {
  // Reads slot Gesture of mouseActions, falls back to that gesture's default, and is marked
  // protected so that CopyUnprotectedFrom keeps it.
  return Field<&I::mouseActions, Gesture>(name)
      .ResetTo(I::kDefaultMouseActions[Gesture])
      .With(kFieldProtected);
}

// Fields marked kFieldProtected are the ones CopyUnprotectedFrom restores from the icon being
// overwritten: the prompt switches, the mouse actions, PromptOptionsAccounts and the password.
constexpr CSettingsField<I> kFields[] = {
    Field<&I::hideIfNoNew>("HideIconIfNoNew"),
    Field<&I::showUnread>("ShowUnread"),
    Field<&I::showName>("ShowName"),
    Field<&I::promptRunMailCompose>("PromptRunMailCompose").With(kFieldProtected),
    Field<&I::promptEnvelopeHeaders>("PromptEnvelopeHeaders").With(kFieldProtected),
    Field<&I::promptEnvelopeActions>("PromptEnvelopeActions").With(kFieldProtected),
    Field<&I::customIcons>("CustomIcons"),
    Field<&I::customIconFile>("CustomIconFile").Capacity(I::kCustomIconFileCapacity),
    MouseAction<static_cast<int>(MouseGesture::DoubleClick)>("DoubleClickCommand"),
    MouseAction<static_cast<int>(MouseGesture::ShiftDoubleClick)>("ShiftDoubleClickCommand"),
    MouseAction<static_cast<int>(MouseGesture::CtrlDoubleClick)>("CtrlDoubleClickCommand"),
    MouseAction<static_cast<int>(MouseGesture::Click)>("ClickCommand"),
    MouseAction<static_cast<int>(MouseGesture::ShiftClick)>("ShiftClickCommand"),
    MouseAction<static_cast<int>(MouseGesture::CtrlClick)>("CtrlClickCommand"),
    // Colours have a stored form of their own (see ReadColor).
    Field<&I::iconColor>("IconColor").With(kFieldLoadedByHand),
    // Older layouts had no switch; Load derives it from the colour.
    Field<&I::overrideColor>("OverrideColor").Since(kSchemaWithOverrideColor + 1),
    Field<&I::colorToReplace>("IconColorToOverride").With(kFieldLoadedByHand),
    Field<&I::promptProperties>("PromptOptionsAccounts").With(kFieldProtected),
    Field<&I::password>("Password").Secret(I::kPasswordCapacity).With(kFieldProtected),
    Field<&I::name>("Name").Capacity(I::kNameCapacity),
    Field<&I::defaultAccountId>("DefaultAccountID").Capacity(I::kStoredAccountIdCapacity),
};

// A missing colour and one stored with all bits set both mean silver.
std::uint32_t ReadColor(CSettingsKey& key, const char* name) {
  // The value starts with all bits set, so a failed read and a stored 0xFFFFFFFF both end up as
  // silver.
  std::uint32_t value = 0xFFFFFFFF;
  key.ReadNumber(name, value);
  return value == 0xFFFFFFFF ? kIconSilver : value;
}

// An empty name stands for no account, never for an account whose name happens to be empty.
const CMailAccount* FindNamed(const CAccountList& accounts, const std::string& name) {
  return name.empty() ? nullptr : accounts.FindByName(name);
}

// The identifier of the account with that name, or the name itself when none has it, so a
// record naming a deleted account keeps what it said.
std::string IdForName(const CAccountList& accounts, const std::string& name) {
  const CMailAccount* account = FindNamed(accounts, name);
  return account ? account->id : name;
}

std::string AccountSubkey(std::size_t index) {
  return "Account" + std::to_string(index);
}

}  // namespace

unsigned MouseActionCommand(std::int32_t action) {
  // Indexed by the stored action number 0 to 6. Any value outside that range falls back to
  // ID_RUN_MAIL, the same command as action 0.
  static const unsigned kCommands[] = {ID_RUN_MAIL, ID_COMPOSE,    ID_ENVELOPE, ID_CHECK_NOW,
                                       ID_SUSPEND,  ID_PROPERTIES, ID_VIEW_LOG};
  if (action < 0 || action > 6) return ID_RUN_MAIL;
  return kCommands[action];
}

CMailIcon::CMailIcon() : id(g_nextIconId++) {}

void CMailIcon::ResetIdCounter(std::int32_t next) {
  g_nextIconId = next;
}

CFieldTable<CMailIcon> CMailIcon::Fields() {
  return kFields;
}

void CMailIcon::CopyUnprotectedFrom(const CMailIcon& other) {
  // Keeps a copy of itself, takes everything from other, then copies the protected fields back
  // from that copy, so only the unprotected ones end up changed.
  const CMailIcon kept = *this;
  *this = other;
  CopyFields(Fields(), kept, *this, kFieldProtected);
}

bool CMailIcon::Load(CSettingsKey& parent, const std::string& subkey, std::uint32_t schema,
                     const CAccountList& accounts) {
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;

  LoadFields(Fields(), *key, *this, schema);
  // The colour fields are marked as loaded by hand, so they are set here through ReadColor rather
  // than by the table.
  iconColor = ReadColor(*key, "IconColor");
  // Older layouts had no switch: any colour but silver was meant to be painted.
  if (schema <= kSchemaWithOverrideColor) overrideColor = iconColor != kIconSilver;
  colorToReplace = ReadColor(*key, "IconColorToOverride");

  // This only runs when no identifier was stored. An older record named its default account
  // instead; the name becomes an identifier if an account still has it, and otherwise the default
  // stays empty.
  if (defaultAccountId.empty()) {
    std::string defaultName;
    if (ReadTextValue(*key, "DefaultAccount", defaultName, kStoredAccountNameCapacity))
      if (const CMailAccount* account = FindNamed(accounts, defaultName)) defaultAccountId = account->id;
  }

  accountIds.clear();
  std::uint32_t allMailSystems = 0;
  // An old layout could hold every account by a flag. The icon then takes all current ids,
  // defaults to the first, and returns true so that the caller rewrites the record. The
  // per-account subkeys are not read in that case.
  if (schema < kSchemaWithAccountList && key->ReadNumber("AllMailSystems", allMailSystems) &&
      allMailSystems != 0) {
    accountIds = accounts.AllIds();
    if (defaultAccountId.empty() && !accountIds.empty()) defaultAccountId = accountIds.front();
    return true;
  }

  std::int32_t count = 0;
  key->ReadInt("Accounts", count);
  count = BoundedSubkeyCount(*key, count, "Account");
  for (std::int32_t i = 0; i < count; ++i) {
    auto accountKey = key->OpenKey(AccountSubkey(static_cast<std::size_t>(i)), false);
    // A missing AccountN subkey is skipped, and the accounts after it are still read.
    if (!accountKey) continue;
    std::string accountId;
    ReadTextValue(*accountKey, "ID", accountId, kStoredAccountIdCapacity);
    // An empty ID means the record stored a name, which IdForName turns into an identifier or
    // keeps as it is.
    if (accountId.empty()) {
      std::string accountName;
      ReadTextValue(*accountKey, "Name", accountName, kStoredAccountNameCapacity);
      accountId = IdForName(accounts, accountName);
    }
    accountIds.push_back(accountId);
  }
  // False: a record read through its account subkeys needs no rewrite.
  return false;
}

bool CMailIcon::Save(CSettingsKey& parent, const std::string& subkey) const {
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  // Every write is attempted even after one fails; ok only reports whether all of them succeeded.
  bool ok = SaveFields(Fields(), *key, *this);
  ok &= key->WriteInt("Accounts", static_cast<std::int32_t>(accountIds.size()));
  for (std::size_t i = 0; i < accountIds.size(); ++i) {
    auto accountKey = key->OpenKey(AccountSubkey(i), true);
    ok &= accountKey && accountKey->WriteString("ID", accountIds[i]);
  }
  // A record of the current layout must not take every account again should the stored
  // layout number ever be an old one.
  if (key->ValueType("AllMailSystems") != SettingsValueType::None) key->DeleteValue("AllMailSystems");
  return ok;
}

bool CMailIcon::HoldsAccount(const std::string& accountId) const {
  // Ids are compared without regard to case, so AddCounts and AskPasswordForAccount match an
  // account however its id is cased.
  for (const auto& held : accountIds)
    if (EqualsNoCase(held, accountId)) return true;
  return false;
}

CMailAccount* CMailIcon::DefaultAccount(const CAccountList& accounts) const {
  return accounts.FindById(defaultAccountId);
}

void CMailIcon::CollectAccounts(const CAccountList& accounts, std::vector<CMailAccount*>& target) const {
  // Appends one entry per held id, whatever FindById gives for it, in accountIds order. The target
  // is not cleared first.
  for (const auto& held : accountIds) target.push_back(accounts.FindById(held));
}

bool CMailIcon::MakeSoleAccountDefault() {
  // Only an icon holding exactly one account takes it as its default; false tells the caller that
  // nothing changed.
  if (accountIds.size() != 1) return false;
  defaultAccountId = CutBytes(accountIds.front(), kDefaultAccountIdCapacity - 1);
  return true;
}

void CMailIcon::BuildStatusText(bool suspended, const std::string& displayName) {
  std::string status;
  if (suspended) {
    status = "Suspended.";
  } else if (showUnread) {
    // Example: with showUnread, 2 new and 0 unread give "2 new, No unread"; 0 new and 5 unread
    // give "No new mail, 5 unread".
    const std::string unread = unreadCount == 0 ? "No" : std::to_string(unreadCount);
    status = newCount <= 0 ? "No new mail, " + unread + " unread"
                           : std::to_string(newCount) + " new, " + unread + " unread";
  } else if (newCount == 1) {
    status = "You have 1 new message.";
  } else if (newCount <= 0) {
    status = "No new mail.";
  } else {
    status = "You have " + std::to_string(newCount) + " new messages.";
  }
  // Example: with showName, the name "mailbox", 1 new message and the display name "Home", the
  // result is "Home: [mailbox] You have 1 new message.", cut to fit the tooltip.
  std::string text = showName ? "[" + name + "] " + status : status;
  if (!displayName.empty()) text = displayName + ": " + text;
  tooltip = CutBytes(text, kTooltipCapacity - 1);
}

unsigned CMailIcon::ActionCommand(bool doubleClick, bool shift, bool ctrl) const {
  MouseGesture g;
  // Shift wins over Ctrl when both are held; there is no gesture for Shift and Ctrl together.
  if (doubleClick)
    g = shift  ? MouseGesture::ShiftDoubleClick
        : ctrl ? MouseGesture::CtrlDoubleClick
               : MouseGesture::DoubleClick;
  else
    g = shift ? MouseGesture::ShiftClick : ctrl ? MouseGesture::CtrlClick : MouseGesture::Click;
  // The stored number goes through MouseActionCommand, so an out-of-range value runs ID_RUN_MAIL.
  return MouseActionCommand(mouseActions[static_cast<int>(g)]);
}

void CMailIcon::Acknowledge(int value) {
  // A value of 0 un-acknowledges the icon and starts the flash, but only when there is new mail.
  // Any other value acknowledges it and stops the flash with the phase set back to off.
  if (value == 0) {
    if (newCount > 0) flashing = true;
    if (acknowledged) acknowledged = false;
  } else if (!acknowledged) {
    acknowledged = true;
    flashing = false;
    flashPhase = false;
  }
}

void CMailIcon::ToggleFlashPhase() {
  // An acknowledged icon keeps its phase, which Acknowledge leaves false.
  if (!acknowledged) flashPhase = !flashPhase;
}

std::unique_ptr<CMailIcon> MakeDefaultIcon(const CAccountList& accounts) {
  // The icon used when none is stored: it is named "mailbox" with the name hidden, holds all
  // current accounts, and takes the first one as its default.
  auto icon = std::make_unique<CMailIcon>();
  icon->name = "mailbox";
  icon->showName = false;
  icon->accountIds = accounts.AllIds();
  if (!icon->accountIds.empty()) icon->defaultAccountId = icon->accountIds.front();
  return icon;
}

CMailIcon* CIconList::FindById(std::int32_t id) const {
  for (const auto& i : m_items)
    if (i->id == id) return i.get();
  return nullptr;
}

void CIconList::RemoveAt(std::size_t i) {
  // An index past the end is ignored.
  if (i < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
}

void CIconList::Load(CSettingsStore& store, const std::string& path, std::uint32_t schema,
                     const CAccountList& accounts, const std::function<void()>& saveGlobalSettings,
                     CActivityLog* log) {
  auto key = store.OpenKey(path, true);
  if (!key) return;
  std::int32_t count = 0;
  key->ReadInt("Count", count);
  count = BoundedSubkeyCount(*key, count, "");
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string subkey = std::to_string(i);
    std::unique_ptr<CMailIcon> icon;
    // An allocation failure is logged and skips only this record; the remaining records still
    // load.
    try {
      icon = std::make_unique<CMailIcon>();
    } catch (const std::bad_alloc&) {
      if (log) log->AddError("Out of memory error");
      continue;
    }
    // A true result means an old all-accounts record. The global settings are saved first, then
    // the icon is rewritten under the same subkey in the current form.
    if (icon->Load(*key, subkey, schema, accounts)) {
      if (saveGlobalSettings) saveGlobalSettings();
      icon->Save(*key, subkey);
    }
    Append(std::move(icon));
  }
}

bool CIconList::Save(CSettingsStore& store, const std::string& path) const {
  auto key = store.OpenKey(path, true);
  if (!key) return false;
  bool ok = true;
  // Icons are saved under "0", "1" and so on in list order, the names that Load reads back, and
  // Count is written after them.
  for (std::size_t i = 0; i < m_items.size(); ++i) ok &= m_items[i]->Save(*key, std::to_string(i));
  ok &= key->WriteInt("Count", static_cast<std::int32_t>(m_items.size()));
  return ok;
}

void CIconList::CopyFrom(const CIconList& other) {
  if (&other == this) return;
  m_items.clear();
  for (const auto& icon : other.m_items) {
    auto copy = std::make_unique<CMailIcon>(*icon);
    // Every copy is marked notInTray, whatever the source had.
    copy->notInTray = true;
    m_items.push_back(std::move(copy));
  }
}

void CIconList::ResetCounts() {
  // Both counts are zeroed here, because AddCounts only adds; a fresh tally needs this call first.
  for (const auto& i : m_items) i->newCount = i->unreadCount = 0;
}

void CIconList::AddCounts(const std::string& accountId, int newMessages, int unreadMessages) {
  for (const auto& i : m_items) {
    // An account held by several icons adds its counts to each of them.
    if (!i->HoldsAccount(accountId)) continue;
    i->newCount += newMessages;
    i->unreadCount += unreadMessages;
  }
}

void CIconList::AcknowledgeAll(int value) {
  for (const auto& i : m_items) i->Acknowledge(value);
}

void CIconList::ToggleAllFlashPhases() {
  for (const auto& i : m_items) i->ToggleFlashPhase();
}

void CIconList::FixDefaultAccounts(const CAccountList& accounts) {
  for (const auto& i : m_items) {
    // An icon whose default resolves, or that holds no accounts, is left alone. Otherwise its
    // first account becomes the default, but only if that account exists.
    if (i->DefaultAccount(accounts) || i->accountIds.empty()) continue;
    if (accounts.FindById(i->accountIds.front())) i->defaultAccountId = i->accountIds.front();
  }
}

bool CIconList::AskPasswordForAccount(const std::string& accountId, const IconPasswordPrompt& prompt) const {
  for (const auto& i : m_items)
    if (i->HoldsAccount(accountId) && !i->AskRunMailPassword(prompt)) return false;
  return true;
}

}  // namespace tw
