#include "mail_account.h"

namespace tw {

CMailAccount* CAccountList::FindById(const std::string& id) const {
  for (const auto& a : m_items)
    if (a->id == id) return a.get();
  return nullptr;
}

CMailAccount* CAccountList::FindByName(const std::string& name) const {
  for (const auto& a : m_items)
    if (a->name == name) return a.get();
  return nullptr;
}

std::vector<std::string> CAccountList::AllIds() const {
  std::vector<std::string> ids;
  for (const auto& a : m_items) ids.push_back(a->id);
  return ids;
}

std::vector<std::string> CAccountList::CollectCheckOnStart() const {
  std::vector<std::string> ids;
  for (const auto& a : m_items)
    if (checkAllOnStart || a->checkOnStart) ids.push_back(a->id);
  return ids;
}

std::vector<std::string> CAccountList::CollectStayLoggedOnMapi() const {
  std::vector<std::string> ids;
  for (const auto& a : m_items)
    if (a->IsStayLoggedOnMapi()) ids.push_back(a->id);
  return ids;
}

void CAccountList::SetDialIfNeededAll(const std::vector<std::string>& ids) {
  for (const auto& id : ids)
    if (CMailAccount* a = FindById(id)) a->dialIfNeeded = true;
}

void CAccountList::SetDialIfNeededAll() {
  for (const auto& a : m_items) a->dialIfNeeded = true;
}

void CAccountList::ActivateAll() {
  for (const auto& a : m_items) a->Activate();
}

void CAccountList::DeactivateAll() {
  for (const auto& a : m_items) a->Deactivate();
}

}  // namespace tw
