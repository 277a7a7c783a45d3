#include "message_list.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tw {

namespace {

// The length prefix keeps ("1", "23") and ("12", "3") apart whatever bytes the texts hold.
void BuildIndexKey(std::string& key, const std::string& accountId, const std::string& identity) {
  key = std::to_string(accountId.size());
  key += ':';
  key += accountId;
  key += identity;
}

std::string IndexKey(const std::string& accountId, const std::string& identity) {
  std::string key;
  BuildIndexKey(key, accountId, identity);
  return key;
}

// Letter case is folded for ASCII only, so the order does not depend on the machine's locale.
std::string FoldCase(const std::string& text) {
  std::string folded = text;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

bool Counted(MessageState s) {
  return s == MessageState::Old || s == MessageState::New || s == MessageState::Notified;
}

bool IsNew(MessageState s) {
  return s == MessageState::New || s == MessageState::Notified;
}

}  // namespace

const std::string* CAccountListFacts::FindName(const std::string& accountId) const {
  const CMailAccount* account = m_accounts.FindById(accountId);
  return account ? &account->name : nullptr;
}

bool CAccountListFacts::IsPop3(const std::string& accountId) const {
  const CMailAccount* account = m_accounts.FindById(accountId);
  return account && account->IsPop3();
}

bool countsAsUnread(const CMessageSummary& message, const CAccountFacts& accounts) {
  return !(accounts.FindName(message.accountId) && accounts.IsPop3(message.accountId));
}

CMessageSummary* CMessageList::Append(std::unique_ptr<CMessageSummary> message) {
  if (!message) return nullptr;
  CMessageSummary* added = message.get();
  m_items.push_back(std::move(message));
  // An earlier record with the same key stays the one Find gives.
  if (!m_indexStale) m_index.emplace(IndexKey(added->accountId, added->identity), added);
  return added;
}

void CMessageList::DeleteAll() {
  while (!m_items.empty()) m_items.pop_back();
  m_index.clear();
  m_indexStale = false;
}

void CMessageList::RebuildIndex() const {
  m_index.clear();
  m_index.reserve(m_items.size());
  for (const auto& m : m_items) m_index.emplace(IndexKey(m->accountId, m->identity), m.get());
  m_indexStale = false;
}

CMessageSummary* CMessageList::Find(const std::string& accountId, const std::string& identity) const {
  if (m_indexStale) RebuildIndex();
  // A check looks up every message on the server: the key is built in a buffer kept for it.
  std::string& key = m_findKey;
  BuildIndexKey(key, accountId, identity);
  auto it = m_index.find(key);
  if (it == m_index.end()) return nullptr;
  if (it->second->accountId == accountId && it->second->identity == identity) return it->second;
  // A caller changed a listed record's key after all: look again from a fresh index.
  RebuildIndex();
  it = m_index.find(key);
  return it == m_index.end() ? nullptr : it->second;
}

CMessageCounts CMessageList::Recount(const CAccountFacts& accounts, CIconCounts* icons) const {
  CMessageCounts total;
  // Summed per account, so each icon's holding test runs once per account rather than per message.
  std::map<std::string, CMessageCounts> perAccount;
  std::map<std::string, bool> unreadByAccount;
  for (const auto& m : m_items) {
    if (!Counted(m->state)) continue;
    auto known = unreadByAccount.find(m->accountId);
    if (known == unreadByAccount.end())
      known = unreadByAccount.emplace(m->accountId, countsAsUnread(*m, accounts)).first;
    const int isNew = IsNew(m->state) ? 1 : 0;
    const int isUnread = known->second ? 1 : 0;
    total.newCount += isNew;
    total.unreadCount += isUnread;
    if (icons) {
      CMessageCounts& sums = perAccount[m->accountId];
      sums.newCount += isNew;
      sums.unreadCount += isUnread;
    }
  }
  if (icons) {
    icons->ResetCounts();
    for (const auto& entry : perAccount)
      icons->AddCounts(entry.first, entry.second.newCount, entry.second.unreadCount);
  }
  return total;
}

CAccountMessageCounts CMessageList::CountForAccount(const std::string& accountId,
                                                    const CAccountFacts& accounts) const {
  CAccountMessageCounts counts;
  for (const auto& m : m_items) {
    if (m->accountId != accountId) continue;
    if (Counted(m->state)) ++counts.unreadCount;
    if (m->state == MessageState::New) ++counts.newCount;
    if (m->state == MessageState::Notified) ++counts.notifiedCount;
  }
  if (accounts.FindName(accountId) && accounts.IsPop3(accountId)) counts.unreadCount = 0;
  return counts;
}

void CMessageList::PrepareForCheck(const std::string& accountId) {
  for (const auto& m : m_items) {
    // Hidden messages stay hidden, so no check ever reports them again.
    if (m->accountId != accountId || m->state == MessageState::Hidden) continue;
    m->savedState = m->state;
    m->state = MessageState::Unconfirmed;
  }
}

void CMessageList::RestoreUnconfirmed(const std::string& accountId) {
  for (const auto& m : m_items)
    if (m->accountId == accountId && m->state == MessageState::Unconfirmed) m->state = m->savedState;
}

template <typename Doomed>
void CMessageList::RemoveWhere(Doomed doomed) {
  bool removed = false;
  for (std::size_t i = m_items.size(); i-- > 0;) {
    if (!doomed(*m_items[i])) continue;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
    removed = true;
  }
  if (removed) m_indexStale = true;
}

void CMessageList::PurgeRemoved() {
  RemoveWhere([](const CMessageSummary& m) { return m.state == MessageState::Removed; });
}

void CMessageList::DropOrphans(const CAccountFacts& accounts) {
  RemoveWhere([&accounts](const CMessageSummary& m) { return accounts.FindName(m.accountId) == nullptr; });
}

void CMessageList::MarkNewNotified() {
  for (const auto& m : m_items)
    if (m->state == MessageState::New) m->state = MessageState::Notified;
}

void CMessageList::UnhideAll() {
  for (const auto& m : m_items)
    if (m->state == MessageState::Hidden) m->state = MessageState::Notified;
}

void CMessageList::Sort(int dataColumn, bool ascending, const CAccountFacts& accounts) {
  const std::size_t n = m_items.size();
  if (n < 2) return;

  // Each record's key becomes a number with the same order (texts by their rank among the distinct
  // folded texts), so the sort below compares numbers; -1 marks an account that does not exist,
  // which never moves.
  std::vector<std::int64_t> keys(n);
  if (dataColumn == 4) {
    for (std::size_t k = 0; k < n; ++k) keys[k] = m_items[k]->size;
  } else {
    std::vector<std::string> texts(n);
    std::vector<bool> present(n, true);
    for (std::size_t k = 0; k < n; ++k) {
      const CMessageSummary& m = *m_items[k];
      switch (dataColumn) {
        case 0:
          if (const std::string* name = accounts.FindName(m.accountId))
            texts[k] = FoldCase(*name);
          else
            present[k] = false;
          break;
        case 1: texts[k] = FoldCase(m.from.address); break;
        case 2: texts[k] = FoldCase(m.subject); break;
        default: texts[k] = FoldCase(m.dateReceived); break;
      }
    }
    std::vector<std::string> distinct = texts;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::size_t k = 0; k < n; ++k)
      keys[k] =
          present[k] ? std::lower_bound(distinct.begin(), distinct.end(), texts[k]) - distinct.begin() : -1;
  }
  // A stable sort, so messages with equal keys keep their order however often the user sorts;
  // a message whose account is gone keeps its place and the others sort around it.
  std::vector<std::size_t> slots;
  slots.reserve(n);
  for (std::size_t k = 0; k < n; ++k)
    if (keys[k] >= 0 || dataColumn != 0) slots.push_back(k);
  std::vector<std::size_t> sortedSlots = slots;
  std::stable_sort(sortedSlots.begin(), sortedSlots.end(), [&](std::size_t a, std::size_t b) {
    return ascending ? keys[a] < keys[b] : keys[a] > keys[b];
  });
  if (sortedSlots == slots) return;
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  for (std::size_t k = 0; k < slots.size(); ++k) order[slots[k]] = sortedSlots[k];

  std::vector<std::unique_ptr<CMessageSummary>> sorted;
  sorted.reserve(n);
  for (std::size_t k : order) sorted.push_back(std::move(m_items[k]));
  m_items = std::move(sorted);
  m_indexStale = true;
}

}  // namespace tw
