#include "schedule_page_win32.h"

#include "global_settings.h"

namespace tw {

namespace {

// Until the schedule is edited here: the page shows its caption and remembers itself.
class CSchedulePage : public CPropertyPageBase {
 public:
  explicit CSchedulePage(CGlobalSettings& settings) : CPropertyPageBase(0), m_settings(settings) {}

 protected:
  bool OnSetActive() override {
    m_settings.lastPropPage = kSchedulePageIndex;
    return true;
  }

 private:
  CGlobalSettings& m_settings;
};

}  // namespace

std::unique_ptr<CPropertyPageBase> MakeSchedulePage(CPropertiesWorkingCopy&, CPageServices& services) {
  return std::make_unique<CSchedulePage>(services.settings);
}

}  // namespace tw
