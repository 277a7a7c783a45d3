// What the "Tidewatch Properties" sheet edits: copies of the program's accounts, icons,
// notifications and schedule, made when the sheet opens and put into force on its OK.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mail_account.h"
#include "mail_icon.h"
#include "notification.h"
#include "schedule.h"

namespace tw {

// What accepting pages change outside the copied lists (live settings, files on disk) is kept
// for the sheet's commit, so that a refusal on a later page followed by Cancel leaves it undone.
// A page that accepts again replaces its own action.
class CCommitActions {
 public:
  void Set(const std::string& page, std::function<void()> action);
  // Each action once, in the order the pages first set them.
  void Run();

 private:
  std::vector<std::pair<std::string, std::function<void()>>> m_actions;
};

struct CPropertiesWorkingCopy {
  CAccountList accounts;  // owns its copies
  CIconList icons;        // every icon marked not in the tray
  CNotificationList notifications;
  CSchedule schedule;
  CCommitActions onCommit;

  void MakeFrom(const CAccountList& programAccounts, const CIconList& programIcons,
                const CNotificationList& programNotifications, const CSchedule& programSchedule);
};

}  // namespace tw
