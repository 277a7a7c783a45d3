/*
 * Builds the properties sheet's working copy from the program's lists, and keeps at most one
 * commit action per page, run in the order the pages first set them.
 */
#include "properties_working_copy.h"

namespace tw {

void CCommitActions::Set(const std::string& page, std::function<void()> action) {
  for (auto& entry : m_actions) {
    if (entry.first != page) continue;
    entry.second = std::move(action);
    return;
  }
  m_actions.emplace_back(page, std::move(action));
}

void CCommitActions::Run() {
  std::vector<std::pair<std::string, std::function<void()>>> actions;
  // Swapping the list out first empties it, so each action runs once per Run, and an action that
  // calls Set lands in the fresh list rather than the one being walked.
  actions.swap(m_actions);
  for (auto& entry : actions)
    if (entry.second) entry.second();
}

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
