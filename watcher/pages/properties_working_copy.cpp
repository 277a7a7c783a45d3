#include "properties_working_copy.h"

namespace tw {

void CPropertiesWorkingCopy::MakeFrom(const CAccountList& programAccounts, const CIconList& programIcons,
                                      const CNotificationList& programNotifications,
                                      const CSchedule& programSchedule) {
  accounts.context = programAccounts.context;
  accounts.checkAllOnStart = programAccounts.checkAllOnStart;
  accounts.CopyFrom(programAccounts);
  icons.CopyFrom(programIcons);  // marks every copy not in the tray
  notifications.CopyFrom(programNotifications);
  schedule.CopyFrom(programSchedule);
}

}  // namespace tw
