// What the settings pages and their dialogs use of the running program. Windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tw {

class CActivityLog;
class CDialupNetworking;
class CMailIcon;
class CMailProgramDetection;
class CMapiProfiles;
class CMediaPlayer;
class CPrompts;
struct CGlobalSettings;

struct CPageServices {
  HINSTANCE module;  // holds the dialogs and the page icons
  CPrompts& prompts;
  CGlobalSettings& settings;
  CActivityLog& log;
  CMailProgramDetection& mailPrograms;
  CDialupNetworking& dialup;
  CMapiProfiles& mapiProfiles;
  CMediaPlayer& media;
  // The instance's display name, empty for the unnamed instance.
  std::string instanceName;
  // Asks for an icon's password whatever its prompt flags say; true when it was given right
  // (or the icon has none).
  std::function<bool(const CMailIcon&)> askIconPassword;
};

}  // namespace tw
