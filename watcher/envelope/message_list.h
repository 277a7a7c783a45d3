// The watcher's memory of the messages waiting on the servers: one ordered list of owned summaries,
// kept from check to check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mail_account.h"
#include "message_summary.h"

namespace tw {

// What the list needs to know about the accounts its messages name; CAccountListFacts answers from
// the account list itself.
class CAccountFacts {
 public:
  virtual ~CAccountFacts() = default;
  // The account's display name, or null when no account has that identity.
  virtual const std::string* FindName(const std::string& accountId) const = 0;
  // False for an account that does not exist.
  virtual bool IsPop3(const std::string& accountId) const = 0;
};

class CAccountListFacts : public CAccountFacts {
 public:
  explicit CAccountListFacts(const CAccountList& accounts) : m_accounts(accounts) {}
  const std::string* FindName(const std::string& accountId) const override;
  bool IsPop3(const std::string& accountId) const override;

 private:
  const CAccountList& m_accounts;
};

// The icons' side of a recount: the icon list's "reset counts" and "add counts", where an icon
// counts for every account id it holds.
class CIconCounts {
 public:
  virtual ~CIconCounts() = default;
  virtual void ResetCounts() = 0;
  virtual void AddCounts(const std::string& accountId, int newCount, int unreadCount) = 0;
};

// POP3 mailboxes say nothing about read or unread, so their messages never count as unread; an
// account that no longer exists counts as not POP3.
bool countsAsUnread(const CMessageSummary& message, const CAccountFacts& accounts);

struct CMessageCounts {
  int newCount = 0;
  int unreadCount = 0;
};

// A message by its account and identity: what anything that outlives a message loop keeps
// instead of a pointer, since a check running in that loop may destroy the record.
struct CMessageKey {
  std::string accountId;
  std::string identity;
  bool Empty() const { return accountId.empty() && identity.empty(); }
  bool Matches(const CMessageSummary& message) const {
    return message.accountId == accountId && message.identity == identity;
  }
  static CMessageKey Of(const CMessageSummary& message) { return {message.accountId, message.identity}; }
};

struct CAccountMessageCounts {
  int newCount = 0;
  int unreadCount = 0;
  int notifiedCount = 0;
};

class CMessageList {
 public:
  CMessageList() = default;
  CMessageList(const CMessageList&) = delete;
  CMessageList& operator=(const CMessageList&) = delete;
  ~CMessageList() { DeleteAll(); }

  std::size_t Count() const { return m_items.size(); }
  CMessageSummary* At(std::size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }

  // Takes the record over and returns it. Its accountId and identity must be final by now: Find
  // relies on an index built from them.
  CMessageSummary* Append(std::unique_ptr<CMessageSummary> message);

  void DeleteAll();
  // The first record of that account and identity, both compared exactly, or null.
  CMessageSummary* Find(const std::string& accountId, const std::string& identity) const;
  CMessageSummary* Find(const CMessageKey& key) const { return Find(key.accountId, key.identity); }
  // Totals over the whole list; with icons, also refills every icon's counts.
  CMessageCounts Recount(const CAccountFacts& accounts, CIconCounts* icons = nullptr) const;
  CAccountMessageCounts CountForAccount(const std::string& accountId, const CAccountFacts& accounts) const;
  void PrepareForCheck(const std::string& accountId);
  // After a check of the account failed part-way: the records its walk did not reach go back to
  // the state PrepareForCheck saved, so the notification pass neither drops nor re-announces
  // them. Records the walk reached keep their new state.
  void RestoreUnconfirmed(const std::string& accountId);
  void PurgeRemoved();
  void MarkNewNotified();
  void UnhideAll();
  // Data columns: 0 account name, 1 sender address, 2 subject, 3 date received, 4 size; any other
  // number sorts by date received. Stable: equal keys keep their order. By account name, a message
  // whose account is gone keeps its position.
  void Sort(int dataColumn, bool ascending, const CAccountFacts& accounts);
  void DropOrphans(const CAccountFacts& accounts);

 private:
  template <typename Doomed>
  void RemoveWhere(Doomed doomed);
  void RebuildIndex() const;

  std::vector<std::unique_ptr<CMessageSummary>> m_items;
  // First record in list order per account and identity; rebuilt on the next Find after anything
  // but an append changed the order.
  mutable std::unordered_map<std::string, CMessageSummary*> m_index;
  mutable bool m_indexStale = false;
  mutable std::string m_findKey;
};

}  // namespace tw
