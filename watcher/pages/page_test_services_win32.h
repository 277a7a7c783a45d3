// The settings pages' services for tests of their windows: prompts that record what they show
// and answer as told, and a machine without mail program settings, MAPI profiles (unless a test
// lists some) or (unless a test brings its own) dial-up networking. Windows only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "activity_log.h"
#include "desktop.h"
#include "dialup_networking.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_program_detection.h"
#include "mapi_profiles.h"
#include "media_player.h"
#include "page_services_win32.h"
#include "recording_prompts.h"

namespace tw::testing {

// The MAPI profiles a test lists; none unless it says.
class CListedMapiProfiles : public CMapiProfiles {
 public:
  std::vector<std::string> names;
  std::vector<std::string> ListProfiles() override { return names; }
};

struct CTestPageServices {
  explicit CTestPageServices(CDialupNetworking* dialupNetworking = nullptr,
                             const std::string& instanceName = "",
                             std::function<bool(const CMailIcon&)> askIconPassword = nullptr)
      : services{GetModuleHandleW(nullptr),
                 prompts,
                 settings,
                 log,
                 mailPrograms,
                 dialupNetworking ? *dialupNetworking : noDialup,
                 mapiProfiles,
                 media,
                 instanceName,
                 std::move(askIconPassword)} {}

  CRecordingPrompts prompts;
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  CNoMailProgramDetection mailPrograms;
  CNoDialupNetworking noDialup;
  CListedMapiProfiles mapiProfiles;
  CNullDesktop desktop;
  CMediaPlayer media{desktop, prompts, settings};
  CPageServices services;
};

}  // namespace tw::testing
