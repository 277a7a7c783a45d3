// One watched mailbox and the ordered list of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tw {

class CMailAccount {
 public:
  virtual ~CMailAccount() = default;

  std::string id;    // decimal text drawn from "NextID"
  std::string name;  // shown in menus and pages
  bool checkOnStart = false;
  bool dialIfNeeded = false;

  // Start and stop watching (networking is held while active).
  virtual void Activate() { m_active = true; }
  virtual void Deactivate() { m_active = false; }
  bool IsActive() const { return m_active; }
  // A Simple MAPI account that stays logged on between checks.
  virtual bool IsStayLoggedOnMapi() const { return false; }

 private:
  bool m_active = false;
};

class CAccountList {
 public:
  bool checkAllOnStart = false;  // "CheckAllOnStart"

  void Append(std::unique_ptr<CMailAccount> account) { m_items.push_back(std::move(account)); }
  std::size_t Count() const { return m_items.size(); }
  CMailAccount* At(std::size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }
  CMailAccount* FindById(const std::string& id) const;
  // The first account of that name, compared exactly.
  CMailAccount* FindByName(const std::string& name) const;
  void Clear() { m_items.clear(); }

  std::vector<std::string> AllIds() const;
  // Every account when "CheckAllOnStart" is set, otherwise those that ask for it.
  std::vector<std::string> CollectCheckOnStart() const;
  std::vector<std::string> CollectStayLoggedOnMapi() const;
  void SetDialIfNeededAll(const std::vector<std::string>& ids);
  void SetDialIfNeededAll();
  void ActivateAll();
  void DeactivateAll();

 private:
  std::vector<std::unique_ptr<CMailAccount>> m_items;
};

}  // namespace tw
