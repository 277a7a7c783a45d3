/*
 * Puts an accepted properties working copy into force. EndPropertiesSheet first runs the actions
 * the pages registered, then calls each commit step on a CPropertiesCommitSteps in a fixed order.
 * CProgramCommitSteps carries out the portable steps against the lists and settings store named by
 * a CProgramState, and leaves RemoveIcons, UpdateIcons and AlignEnvelopeWindow to a subclass.
 * Accounts are deactivated before the lists are replaced, and are reactivated only after they have
 * been saved.
 */
#include "properties_sheet.h"

#include <memory>

#include "global_settings.h"

namespace tw {

void EndPropertiesSheet(bool accepted, CPropertiesWorkingCopy& copy, CPropertiesCommitSteps& steps) {
  // A declined sheet returns before onCommit runs, so nothing the pages left behind reaches the
  // program.
  if (!accepted) return;
  copy.onCommit.Run();
  steps.TakeNotificationsAndSchedule(copy);
  steps.StopAccounts();
  steps.RemoveIcons();
  steps.TakeAccountsAndIcons(copy);
  steps.SaveAccounts();
  steps.SaveIcons();
  steps.StartAccounts();
  steps.UpdateIcons();
  steps.AlignEnvelopeWindow();
  steps.SaveGlobalSettings();
  steps.SaveSchedule();
}

void CProgramCommitSteps::TakeNotificationsAndSchedule(CPropertiesWorkingCopy& copy) {
  m_program.notifications.CopyFrom(copy.notifications);
  m_program.schedule.CopyFrom(copy.schedule);
}

void CProgramCommitSteps::StopAccounts() {
  m_program.accounts.DeactivateAll();
}

void CProgramCommitSteps::TakeAccountsAndIcons(CPropertiesWorkingCopy& copy) {
  CAccountList& target = m_program.accounts;
  target.Clear();
  target.checkAllOnStart = copy.accounts.checkAllOnStart;
  // The very objects the pages edited move over, so nothing that points at them goes stale.
  const bool copyOwned = copy.accounts.ownsAccounts;
  copy.accounts.ownsAccounts = false;
  for (std::size_t i = 0; i < copy.accounts.Count(); ++i) {
    CMailAccount* account = copy.accounts.At(i);
    // If the copy owned its accounts, the same objects are wrapped and appended; otherwise the
    // target gets clones.
    if (copyOwned)
      target.Append(std::unique_ptr<CMailAccount>(account));
    else
      target.Append(account->Clone());
  }
  copy.accounts.Clear();
  copy.accounts.ownsAccounts = true;
  m_program.icons.CopyFrom(copy.icons);
}

void CProgramCommitSteps::SaveAccounts() {
  m_program.accounts.Save(m_program.store, m_program.root + "\\Accounts");
}

void CProgramCommitSteps::SaveIcons() {
  m_program.icons.Save(m_program.store, m_program.root + "\\Icons");
}

void CProgramCommitSteps::StartAccounts() {
  m_program.accounts.ActivateAll();
}

void CProgramCommitSteps::SaveGlobalSettings() {
  m_program.settings.Save(m_program.store, m_program.root);
  m_program.notifications.Save(m_program.store, m_program.root);
}

void CProgramCommitSteps::SaveSchedule() {
  m_program.schedule.Save(m_program.store, m_program.root + "\\Schedule");
}

}  // namespace tw
