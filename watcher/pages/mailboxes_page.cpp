/*
 * Keeps an editable copy of the mailbox icons, each with clones of the accounts it watches sorted
 * by name, and turns page actions into edits of that copy. Fill builds the copy from the working
 * copy. The edit methods change it and each returns the selection the tree should show next.
 * Commit checks every icon and only then replaces the working copy's icons and accounts. Two flags
 * are shared across these calls: m_changed drives the Cancel question, and m_pending stops Refresh
 * from overwriting edits that Commit has not yet taken.
 */
#include "mailboxes_page.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "properties_working_copy.h"

namespace tw {

namespace {

constexpr const char* kCaption = "Tidewatch";
constexpr const char* kInputErrorCaption = "Tidewatch Input Error";

// Orders accounts by name ignoring case, so "alpha" sorts before "Zed" even though 'Z' comes
// before 'a' in byte order. Each char is cast to unsigned char because std::tolower is undefined
// for negative values other than EOF.
bool NameBefore(const std::unique_ptr<CMailAccount>& a, const std::unique_ptr<CMailAccount>& b) {
  return std::lexicographical_compare(
      a->name.begin(), a->name.end(), b->name.begin(), b->name.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
      });
}

bool Ask(CPrompts& prompts, PromptOwner owner, const char* question) {
  return prompts.Message(owner, question, kCaption, PromptButtons::OkCancel, PromptIcon::Question) ==
         PromptAnswer::Ok;
}

// Replaces only the first "%s" in format with name; the messages built from it contain exactly
// one.
std::string WithName(const char* format, const std::string& name) {
  std::string text = format;
  text.replace(text.find("%s"), 2, name);
  return text;
}

}  // namespace

// Fields that mean nothing for a kind are ignored. Any two None selections are equal, and
// OfIcon(1) equals an Icon selection with index 1 whatever its account index holds.
bool operator==(const CMailboxSelection& a, const CMailboxSelection& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == CMailboxSelection::Kind::None) return true;
  return a.icon == b.icon && (a.kind == CMailboxSelection::Kind::Icon || a.account == b.account);
}

bool operator==(const CMailboxButtons& a, const CMailboxButtons& b) {
  return a.newIcon == b.newIcon && a.addAccount == b.addAccount && a.up == b.up && a.down == b.down &&
         a.remove == b.remove && a.properties == b.properties;
}

// Identifiers that name no account in the list are skipped, so the tree only shows accounts that
// exist. Each icon's accounts are sorted as soon as they are added, and both flags are cleared
// because the tree now matches the working copy.
void CMailboxTree::Fill(const CIconList& icons, const CAccountList& accounts) {
  m_items.clear();
  for (std::size_t i = 0; i < icons.Count(); ++i) {
    CIconItem item;
    item.icon = std::make_unique<CMailIcon>(*icons.At(i));
    for (const std::string& id : item.icon->accountIds) {
      if (CMailAccount* account = accounts.FindById(id)) item.accounts.push_back(account->Clone());
    }
    m_items.push_back(std::move(item));
    SortAccounts(m_items.size() - 1);
  }
  m_changed = m_pending = false;
}

// The selection is turned into a key before Fill because its indices refer to the old items.
// m_changed is saved and restored because Fill clears it, and a Cancel must still ask after a
// refresh.
CMailboxSelection CMailboxTree::Refresh(const CIconList& icons, const CAccountList& accounts,
                                        const CMailboxSelection& selection) {
  if (m_pending) return selection;
  const CMailboxKey key = KeyOf(selection);
  const bool changed = m_changed;
  Fill(icons, accounts);
  m_changed = changed;
  return Find(key);
}

// Gives a None key for a None selection or an icon index past the end. An account index past the
// end of that icon's accounts gives an Icon key instead.
CMailboxKey CMailboxTree::KeyOf(const CMailboxSelection& selection) const {
  CMailboxKey key;
  if (selection.kind == CMailboxSelection::Kind::None || selection.icon >= m_items.size()) return key;
  const CIconItem& item = m_items[selection.icon];
  key.icon = item.icon->id;
  key.kind = CMailboxSelection::Kind::Icon;
  if (selection.kind == CMailboxSelection::Kind::Account && selection.account < item.accounts.size()) {
    key.kind = CMailboxSelection::Kind::Account;
    key.account = item.accounts[selection.account]->id;
  }
  return key;
}

// The account is looked for only under icons whose id matches the key. When the account has gone,
// the result is Nothing, not a fallback to its icon.
CMailboxSelection CMailboxTree::Find(const CMailboxKey& key) const {
  if (key.kind == CMailboxSelection::Kind::None) return CMailboxSelection::Nothing();
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].icon->id != key.icon) continue;
    if (key.kind == CMailboxSelection::Kind::Icon) return CMailboxSelection::OfIcon(i);
    const auto& accounts = m_items[i].accounts;
    for (std::size_t a = 0; a < accounts.size(); ++a)
      if (accounts[a]->id == key.account) return CMailboxSelection::OfAccount(i, a);
  }
  return CMailboxSelection::Nothing();
}

void CMailboxTree::ShareAccounts(CAccountList& shared) const {
  for (const CIconItem& item : m_items)
    for (const auto& account : item.accounts) shared.AppendShared(account.get());
}

// An empty default identifier matches nothing, so an icon without a default shows no bold account.
bool CMailboxTree::IsDefault(std::size_t i, std::size_t a) const {
  return !m_items[i].icon->defaultAccountId.empty() &&
         m_items[i].accounts[a]->id == m_items[i].icon->defaultAccountId;
}

std::vector<CMailAccount*> CMailboxTree::AccountsOf(std::size_t i) const {
  std::vector<CMailAccount*> accounts;
  for (const auto& account : m_items[i].accounts) accounts.push_back(account.get());
  return accounts;
}

// Remove is enabled for an icon only when Remove would not refuse it: there is more than one icon
// and this icon has no accounts. For example, with three icons and OfIcon(2), hasBefore is true
// and hasAfter (3 < 3) is false.
CMailboxButtons CMailboxTree::ButtonsFor(const CMailboxSelection& selection) const {
  CMailboxButtons buttons;
  const bool hasBefore = selection.icon > 0;
  const bool hasAfter = selection.icon + 1 < m_items.size();
  switch (selection.kind) {
    case CMailboxSelection::Kind::None: buttons.newIcon = true; break;
    case CMailboxSelection::Kind::Icon:
      buttons = {
          true, true, hasBefore, hasAfter, m_items.size() > 1 && m_items[selection.icon].accounts.empty(),
          true};
      break;
    case CMailboxSelection::Kind::Account: buttons = {false, true, hasBefore, hasAfter, true, true}; break;
  }
  return buttons;
}

CMailboxSelection CMailboxTree::InsertIcon(const CMailboxSelection& selection,
                                           std::unique_ptr<CMailIcon> icon) {
  // The min keeps a stale index inside the vector. With three icons and OfIcon(0), the new icon
  // goes to index 1.
  const std::size_t at = selection.kind == CMailboxSelection::Kind::None
                             ? m_items.size()
                             : std::min(selection.icon + 1, m_items.size());
  CIconItem item;
  item.icon = std::move(icon);
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  MarkChanged();
  return CMailboxSelection::OfIcon(at);
}

CMailboxSelection CMailboxTree::InsertAccount(const CMailboxSelection& selection,
                                              std::unique_ptr<CMailAccount> account) {
  if (selection.kind == CMailboxSelection::Kind::None || selection.icon >= m_items.size()) return selection;
  // The raw pointer is kept because sorting moves the unique_ptr. The account object itself stays
  // put, so its new index can be found again by address.
  CMailAccount* added = account.get();
  m_items[selection.icon].accounts.push_back(std::move(account));
  SortAccounts(selection.icon);
  MarkChanged();
  const auto& accounts = m_items[selection.icon].accounts;
  const auto found =
      std::find_if(accounts.begin(), accounts.end(), [added](const auto& a) { return a.get() == added; });
  return CMailboxSelection::OfAccount(selection.icon, static_cast<std::size_t>(found - accounts.begin()));
}

CMailboxSelection CMailboxTree::Remove(const CMailboxSelection& selection, CPrompts& prompts,
                                       PromptOwner owner) {
  if (selection.kind == CMailboxSelection::Kind::Account) {
    // Removing an account needs no further checks. Afterwards its icon is selected.
    if (!Ask(prompts, owner, "Delete account?")) return selection;
    auto& accounts = m_items[selection.icon].accounts;
    accounts.erase(accounts.begin() + static_cast<std::ptrdiff_t>(selection.account));
    MarkChanged();
    return CMailboxSelection::OfIcon(selection.icon);
  }
  if (selection.kind != CMailboxSelection::Kind::Icon) return selection;
  // Both refusals come before the question, so the user sees exactly one message and the tree is
  // not changed.
  if (!m_items[selection.icon].accounts.empty()) {
    prompts.Message(owner, "Can't delete icon with accounts.", kCaption, PromptButtons::Ok, PromptIcon::None);
    return selection;
  }
  if (m_items.size() == 1) {
    prompts.Message(owner, "Can't delete last icon.", kCaption, PromptButtons::Ok, PromptIcon::None);
    return selection;
  }
  if (!Ask(prompts, owner, "Delete selected Icon?")) return selection;
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(selection.icon));
  MarkChanged();
  // Selects the icon before the removed one, or the new first icon when index 0 was removed.
  return CMailboxSelection::OfIcon(selection.icon > 0 ? selection.icon - 1 : 0);
}

CMailboxSelection CMailboxTree::MoveUp(const CMailboxSelection& selection) {
  // At an edge the selection comes back unchanged and nothing is marked changed. This is also true
  // for an account under the first icon.
  if (selection.kind == CMailboxSelection::Kind::None || selection.icon == 0) return selection;
  // An account moves to the neighbouring icon and takes its name-sorted place there, not a place
  // at the edge.
  if (selection.kind == CMailboxSelection::Kind::Account) return MoveAccount(selection, selection.icon - 1);
  // Swapping whole items moves an icon together with its accounts.
  std::swap(m_items[selection.icon], m_items[selection.icon - 1]);
  MarkChanged();
  return CMailboxSelection::OfIcon(selection.icon - 1);
}

CMailboxSelection CMailboxTree::MoveDown(const CMailboxSelection& selection) {
  if (selection.kind == CMailboxSelection::Kind::None || selection.icon + 1 >= m_items.size())
    return selection;
  if (selection.kind == CMailboxSelection::Kind::Account) return MoveAccount(selection, selection.icon + 1);
  std::swap(m_items[selection.icon], m_items[selection.icon + 1]);
  MarkChanged();
  return CMailboxSelection::OfIcon(selection.icon + 1);
}

// Callers have already checked that toIcon exists. InsertAccount then sorts the account into place
// and marks the change.
CMailboxSelection CMailboxTree::MoveAccount(const CMailboxSelection& selection, std::size_t toIcon) {
  auto& from = m_items[selection.icon].accounts;
  std::unique_ptr<CMailAccount> account = std::move(from[selection.account]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(selection.account));
  return InsertAccount(CMailboxSelection::OfIcon(toIcon), std::move(account));
}

CMailboxSelection CMailboxTree::Renamed(const CMailboxSelection& selection) {
  if (selection.kind != CMailboxSelection::Kind::Account) return selection;
  // stable_sort moves the unique_ptrs but not the accounts they point to, so this pointer still
  // identifies the renamed account after sorting.
  CMailAccount* renamed = m_items[selection.icon].accounts[selection.account].get();
  SortAccounts(selection.icon);
  MarkChanged();
  const auto& accounts = m_items[selection.icon].accounts;
  for (std::size_t a = 0; a < accounts.size(); ++a) {
    if (accounts[a].get() == renamed) return CMailboxSelection::OfAccount(selection.icon, a);
  }
  return selection;
}

CMailboxSelection CMailboxTree::Edited(const CMailboxSelection& selection,
                                       std::unique_ptr<CMailAccount> edited) {
  if (selection.kind != CMailboxSelection::Kind::Account || !edited) return selection;
  // Assigning destroys the old account object. The edited copy takes its index, and Renamed then
  // moves it to its sorted place.
  m_items[selection.icon].accounts[selection.account] = std::move(edited);
  return Renamed(selection);
}

bool CMailboxTree::ConfirmCancel(CPrompts& prompts, PromptOwner owner) const {
  // Short-circuit: when nothing has changed, no question is shown.
  return !m_changed || Ask(prompts, owner, "Discard changes?.");
}

// Builds the new lists completely before checking them, so a refusal returns before the working
// copy is touched.
bool CMailboxTree::Commit(CPropertiesWorkingCopy& copy, CPrompts& prompts, PromptOwner owner) {
  CIconList newIcons;
  CAccountList newAccounts;
  for (const CIconItem& item : m_items) {
    auto icon = std::make_unique<CMailIcon>(*item.icon);
    // Every committed icon is given notInTray = true, whatever value the working copy had before.
    icon->notInTray = true;
    icon->accountIds.clear();
    for (const auto& account : item.accounts) {
      // An account shown under two icons joins the list once, so the list never holds two
      // records of one identifier.
      if (!newAccounts.FindById(account->id)) newAccounts.Append(account->Clone());
      icon->AddAccountId(account->id);
    }
    newIcons.Append(std::move(icon));
  }

  // Icons are checked in tree order and the first failure ends the commit. The test shows that
  // MakeSoleAccountDefault turns an icon with one account into a valid one, while an icon with two
  // or more accounts and no valid default is refused.
  for (std::size_t i = 0; i < newIcons.Count(); ++i) {
    CMailIcon& icon = *newIcons.At(i);
    const char* error = nullptr;
    if (icon.accountIds.empty()) {
      error = "Icon '%s' does not have any accounts.";
    } else {
      const bool valid = std::find(icon.accountIds.begin(), icon.accountIds.end(), icon.defaultAccountId) !=
                             icon.accountIds.end() &&
                         icon.DefaultAccount(newAccounts) != nullptr;
      if (!valid && !icon.MakeSoleAccountDefault())
        error = "Icon '%s' does not have a valid default account.";
    }
    if (error) {
      prompts.Message(owner, WithName(error, icon.name), kInputErrorCaption, PromptButtons::Ok,
                      PromptIcon::Error);
      return false;
    }
  }

  // newIcons was built one entry per item in the same order, so index i matches. Writing the
  // default back makes IsDefault show a default that was chosen during the commit.
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    m_items[i].icon->accountIds = newIcons.At(i)->accountIds;
    m_items[i].icon->defaultAccountId = newIcons.At(i)->defaultAccountId;
  }
  copy.icons.CopyFrom(newIcons);
  copy.accounts.Clear();
  // Accounts go to the working copy in the order they first appear in the tree. Accounts that are
  // under no icon are left out.
  while (newAccounts.Count() > 0) {
    copy.accounts.Append(newAccounts.At(0)->Clone());
    newAccounts.RemoveAt(0);
  }
  // The changed flag stays set: a Cancel later still discards these changes with the sheet.
  m_pending = false;
  return true;
}

void CMailboxTree::SortAccounts(std::size_t i) {
  // A stable sort keeps accounts whose names differ only in case in their current relative order.
  std::stable_sort(m_items[i].accounts.begin(), m_items[i].accounts.end(), NameBefore);
}

}  // namespace tw
