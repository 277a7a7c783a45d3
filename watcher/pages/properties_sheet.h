// Putting the properties sheet's working copy into force when the sheet is closed with OK.
#pragma once

#include <string>

#include "properties_working_copy.h"

namespace tw {

class CSettingsStore;
struct CGlobalSettings;

// The steps of the commit, in the order CommitWorkingCopy takes them: running accounts must be
// stopped and their icons out of the tray before the lists they live in are replaced.
class CPropertiesCommitSteps {
 public:
  virtual ~CPropertiesCommitSteps() = default;
  virtual void TakeNotificationsAndSchedule(CPropertiesWorkingCopy& copy) = 0;
  virtual void StopAccounts() = 0;
  virtual void RemoveIcons() = 0;
  virtual void TakeAccountsAndIcons(CPropertiesWorkingCopy& copy) = 0;
  virtual void SaveAccounts() = 0;
  virtual void SaveIcons() = 0;
  virtual void StartAccounts() = 0;
  virtual void UpdateIcons() = 0;
  // The Envelope Information window follows the new accounts and recounts.
  virtual void AlignEnvelopeWindow() = 0;
  // With the notifications.
  virtual void SaveGlobalSettings() = 0;
  virtual void SaveSchedule() = 0;
};

// The sheet's end: OK runs what the pages left for the commit, then every step; anything else
// runs none.
void EndPropertiesSheet(bool accepted, CPropertiesWorkingCopy& copy, CPropertiesCommitSteps& steps);

// The program's own lists and store; the tray and the envelope window are the platform's.
struct CProgramState {
  CAccountList& accounts;
  CIconList& icons;
  CNotificationList& notifications;
  CSchedule& schedule;
  CGlobalSettings& settings;
  CSettingsStore& store;
  std::string root;  // the instance's key path
};

class CProgramCommitSteps : public CPropertiesCommitSteps {
 public:
  explicit CProgramCommitSteps(CProgramState program) : m_program(program) {}

  void TakeNotificationsAndSchedule(CPropertiesWorkingCopy& copy) override;
  void StopAccounts() override;
  // The copy's accounts move over and join the program's account context.
  void TakeAccountsAndIcons(CPropertiesWorkingCopy& copy) override;
  void SaveAccounts() override;
  void SaveIcons() override;
  void StartAccounts() override;
  void SaveGlobalSettings() override;
  void SaveSchedule() override;

 protected:
  CProgramState m_program;
};

}  // namespace tw
