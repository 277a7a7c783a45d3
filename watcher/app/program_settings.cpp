#include "program_settings.h"

#include "global_settings.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "notification.h"
#include "schedule.h"

namespace tw {

void CProgramSettings::Load() {
  const std::string root = m_root;
  const std::uint32_t schema = ReadSchema(m_store, root);
  m_accounts.Load(m_store, root + "\\Accounts", schema, &m_log);
  // Records of an older layout are written again at once: the global values may soon carry
  // the current layout number, and an account read again after that must not be renumbered.
  if (schema <= kSchemaWithOldDialOption && m_accounts.Count() > 0) SaveAccounts();
  m_settings.Load(m_store, root);
  m_schedule.Load(m_store, root + "\\Schedule", m_accounts);
  m_notifications.Load(m_store, root, m_accounts, &m_log);
  m_icons.Load(
      m_store, root + "\\Icons", m_settings.schema, m_accounts,
      [this, root] { m_settings.Save(m_store, root); }, &m_log);
}

void CProgramSettings::SaveAccounts() {
  m_accounts.Save(m_store, m_root + "\\Accounts");
}

void CProgramSettings::FixDefaultAccounts() {
  m_icons.FixDefaultAccounts(m_accounts);
}

}  // namespace tw
