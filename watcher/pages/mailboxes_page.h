// The rules of the "Mailboxes" page apart from its tree control: the icons in order, under each
// the accounts it watches (alphabetically), the buttons each selection enables, the edits and
// their questions, and what leaving the page checks and puts into the working copy. The Windows
// page shows this model in its tree and runs the dialogs the edits need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mail_account.h"
#include "mail_icon.h"
#include "prompts.h"

namespace tw {

struct CPropertiesWorkingCopy;

// What the tree has selected; account is meaningful only for an account item.
struct CMailboxSelection {
  enum class Kind { None, Icon, Account };
  Kind kind = Kind::None;
  std::size_t icon = 0;
  std::size_t account = 0;

  static CMailboxSelection Nothing() { return {}; }
  static CMailboxSelection OfIcon(std::size_t i) { return {Kind::Icon, i, 0}; }
  static CMailboxSelection OfAccount(std::size_t i, std::size_t a) { return {Kind::Account, i, a}; }
};
bool operator==(const CMailboxSelection& a, const CMailboxSelection& b);

// An item named by what it holds rather than by its place, so that it can be found again after
// the tree has been rebuilt: the icon's identity and, for an account item, the account's.
struct CMailboxKey {
  CMailboxSelection::Kind kind = CMailboxSelection::Kind::None;
  std::int32_t icon = 0;
  std::string account;
};

struct CMailboxButtons {
  bool newIcon = false;
  bool addAccount = false;
  bool up = false;
  bool down = false;
  bool remove = false;
  bool properties = false;
};
bool operator==(const CMailboxButtons& a, const CMailboxButtons& b);

class CMailboxTree {
 public:
  // One root: a page-owned copy of a working icon and a clone of each of its accounts.
  struct CIconItem {
    std::unique_ptr<CMailIcon> icon;
    std::vector<std::unique_ptr<CMailAccount>> accounts;
  };

  // Copies of the icons in order, each with clones of the accounts its identifiers name.
  void Fill(const CIconList& icons, const CAccountList& accounts);
  // Fills the tree again from the working copy, which other pages may have changed since the
  // last commit (the start-up check marks of the accounts), keeping whether anything changed;
  // the item selected before stays selected. Only without edits still to commit.
  CMailboxSelection Refresh(const CIconList& icons, const CAccountList& accounts,
                            const CMailboxSelection& selection);

  std::size_t IconCount() const { return m_items.size(); }
  CMailIcon& Icon(std::size_t i) const { return *m_items[i].icon; }
  std::size_t AccountCount(std::size_t i) const { return m_items[i].accounts.size(); }
  CMailAccount& Account(std::size_t i, std::size_t a) const { return *m_items[i].accounts[a]; }
  // Shown in bold.
  bool IsDefault(std::size_t i, std::size_t a) const;
  // The accounts under an icon, in their order (what its property sheet chooses a default from).
  std::vector<CMailAccount*> AccountsOf(std::size_t i) const;

  // Something changed since the tree was filled: the sheet's Cancel asks first.
  bool Changed() const { return m_changed; }
  // Edits that are not in the working copy yet: leaving the page commits them.
  bool Pending() const { return m_pending; }
  void MarkChanged() { m_changed = m_pending = true; }

  CMailboxKey KeyOf(const CMailboxSelection& selection) const;
  // The item that holds what the key names; nothing when none does any more.
  CMailboxSelection Find(const CMailboxKey& key) const;
  // Every account of the tree, renamed or not yet committed ones included, as a list that does
  // not own them: the names a new or renamed account must differ from.
  void ShareAccounts(CAccountList& shared) const;

  CMailboxButtons ButtonsFor(const CMailboxSelection& selection) const;

  // Each returns the selection after the edit.
  // A new icon goes after the selected icon (at the end with nothing selected).
  CMailboxSelection InsertIcon(const CMailboxSelection& selection, std::unique_ptr<CMailIcon> icon);
  // Under the selected icon, or under the selected account's icon.
  CMailboxSelection InsertAccount(const CMailboxSelection& selection, std::unique_ptr<CMailAccount> account);
  // Asks first; refusals and "Cancel" leave the tree and the selection as they were.
  CMailboxSelection Remove(const CMailboxSelection& selection, CPrompts& prompts, PromptOwner owner);
  CMailboxSelection MoveUp(const CMailboxSelection& selection);
  CMailboxSelection MoveDown(const CMailboxSelection& selection);
  // After an account's properties: its place follows its new name.
  CMailboxSelection Renamed(const CMailboxSelection& selection);
  // An account's properties are edited on a copy of it, so that a sheet cancelled after a
  // refused OK leaves nothing half copied: the confirmed copy takes the account's place, which
  // follows its new name.
  CMailboxSelection Edited(const CMailboxSelection& selection, std::unique_ptr<CMailAccount> edited);

  // Cancel of the sheet: false when the user wants to keep the changes.
  bool ConfirmCancel(CPrompts& prompts, PromptOwner owner) const;

  // Leaving the page: checks every icon in order and, when all hold, gives the working copy the
  // icons of the tree and exactly the accounts under them. A refusal changes nothing there. Once
  // committed, nothing is pending: the working copy is what later pages change, and committing
  // these clones again would undo what they did.
  bool Commit(CPropertiesWorkingCopy& copy, CPrompts& prompts, PromptOwner owner);

 private:
  void SortAccounts(std::size_t i);
  CMailboxSelection MoveAccount(const CMailboxSelection& selection, std::size_t toIcon);

  std::vector<CIconItem> m_items;
  bool m_changed = false;
  bool m_pending = false;
};

}  // namespace tw
