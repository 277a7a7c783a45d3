// What the "Tidewatch Properties" sheet edits: copies of the program's accounts, icons,
// notifications and schedule, made when the sheet opens and put into force on its OK.
#pragma once

#include "mail_account.h"
#include "mail_icon.h"
#include "notification.h"
#include "schedule.h"

namespace tw {

struct CPropertiesWorkingCopy {
  CAccountList accounts;  // owns its copies
  CIconList icons;        // every icon marked not in the tray
  CNotificationList notifications;
  CSchedule schedule;

  void MakeFrom(const CAccountList& programAccounts, const CIconList& programIcons,
                const CNotificationList& programNotifications, const CSchedule& programSchedule);
};

}  // namespace tw
