#include "notification_pages_win32.h"

#include "global_settings.h"
#include "help_topics.h"

namespace tw {

namespace {

// Until notifications are edited here: a page shows its caption and remembers itself.
class CCaptionPage : public CPropertyPageBase {
 public:
  CCaptionPage(unsigned index, DWORD helpTopic, CGlobalSettings& settings)
      : CPropertyPageBase(helpTopic), m_index(index), m_settings(settings) {}

 protected:
  bool OnSetActive() override {
    m_settings.lastPropPage = m_index;
    return true;
  }

 private:
  unsigned m_index;
  CGlobalSettings& m_settings;
};

}  // namespace

std::unique_ptr<CPropertyPageBase> MakeNotificationPage(CPropertiesWorkingCopy&, CPageServices& services) {
  return std::make_unique<CCaptionPage>(kNotificationPageIndex, HELP_TOPIC_DEFAULT_NOTIFICATION,
                                        services.settings);
}

std::unique_ptr<CPropertyPageBase> MakeCustomNotificationsPage(CPropertiesWorkingCopy&,
                                                               CPageServices& services) {
  return std::make_unique<CCaptionPage>(kCustomNotificationsPageIndex, HELP_TOPIC_CUSTOM_NOTIFICATIONS,
                                        services.settings);
}

}  // namespace tw
