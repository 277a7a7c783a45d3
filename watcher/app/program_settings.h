// The settings the program reads at start-up and writes back at its end, kept under the
// instance's root of a settings store.
#pragma once

#include <string>

namespace tw {

class CAccountList;
class CActivityLog;
class CIconList;
class CNotificationList;
class CSchedule;
class CSettingsStore;
struct CGlobalSettings;

class CStoredSettings {
 public:
  virtual ~CStoredSettings() = default;
  // Accounts, global values, schedule, notifications and icons, in that order: each later
  // record may name an earlier one. Icon images are the platform's and are not loaded here.
  virtual void Load() = 0;
  virtual void SaveAccounts() = 0;
  // Once the accounts are active, every icon's default account is one the icon holds.
  virtual void FixDefaultAccounts() = 0;
};

class CProgramSettings : public CStoredSettings {
 public:
  // root is read at each call: the instance's identity is settled after this object is built.
  CProgramSettings(CSettingsStore& store, const std::string& root, CAccountList& accounts,
                   CGlobalSettings& settings, CSchedule& schedule, CNotificationList& notifications,
                   CIconList& icons, CActivityLog& log)
      : m_store(store),
        m_root(root),
        m_accounts(accounts),
        m_settings(settings),
        m_schedule(schedule),
        m_notifications(notifications),
        m_icons(icons),
        m_log(log) {}

  void Load() override;
  void SaveAccounts() override;
  void FixDefaultAccounts() override;

 private:
  CSettingsStore& m_store;
  const std::string& m_root;
  CAccountList& m_accounts;
  CGlobalSettings& m_settings;
  CSchedule& m_schedule;
  CNotificationList& m_notifications;
  CIconList& m_icons;
  CActivityLog& m_log;
};

}  // namespace tw
