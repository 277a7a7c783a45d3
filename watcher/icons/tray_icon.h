// What each icon shows in the notification area: the choice among the seven state images, the
// error badge and the calls to the tray shell. Portable; the images and the shell calls
// themselves live in the Windows layer (tray_images_win32.h).
#pragma once

#include <cstdint>
#include <string>

#include "icon_ids.h"

namespace tw {

class CIconList;
class CMailIcon;

// The state images, in the order the icon pages preview them.
enum class TrayImage {
  NewMail = 0,
  NewMailFlash = 1,
  Normal = 2,
  Unread = 3,
  Error = 4,
  Checking = 5,
  Suspended = 6
};
constexpr int kTrayImageCount = 7;

// The icon resource of each state image.
constexpr int kBuiltInImageResources[kTrayImageCount] = {IDI_NEW_MAIL, IDI_NEW_MAIL_FLASH, IDI_TIDEWATCH,
                                                         IDI_UNREAD,   IDI_ERROR_BADGE,    IDI_CHECKING,
                                                         IDI_SUSPENDED};
// The icon index of each state image in a custom icon file; the error image is always the
// built-in one (-1).
constexpr int kCustomFileIndices[kTrayImageCount] = {0, 1, 2, 3, -1, 6, 5};

// The notification area shows at most this many characters of a tooltip.
constexpr std::size_t kTrayTipChars = 63;
constexpr const char* kCheckingTip = "Checking for new mail";

// The tooltip as the notification area takes it.
std::string TrayTip(const std::string& tooltip);

// The notification area. The image sent is the icon's state image prepared with its colour
// override and error badge; the icon's id identifies it there.
class CTrayShell {
 public:
  virtual ~CTrayShell() = default;
  virtual bool Add(const CMailIcon& icon, TrayImage image, const std::string& tip) = 0;
  virtual bool Modify(const CMailIcon& icon, TrayImage image, const std::string& tip) = 0;
  virtual bool ModifyTip(const CMailIcon& icon, const std::string& tip) = 0;
  virtual bool Delete(const CMailIcon& icon) = 0;
};

// What the whole program contributes to every icon's state.
struct CTrayState {
  bool suspended = false;
  bool errorFlag = false;  // the activity log holds an unacknowledged error
  std::string displayName;
};

// The state image for the icon's counts and flash phase; *hide tells whether the icon leaves
// the notification area.
TrayImage ChooseTrayImage(const CMailIcon& icon, bool suspended, bool* hide);

// Rebuilds the tooltip and brings the notification area in line with the icon's state.
void UpdateTrayIcon(CMailIcon& icon, CTrayShell& shell, const CTrayState& state);
void ShowCheckingInTray(CMailIcon& icon, CTrayShell& shell);
// Puts an icon hidden for lack of new mail back, with the normal image.
void ShowInTrayIfHidden(CMailIcon& icon, CTrayShell& shell);
void RemoveFromTray(CMailIcon& icon, CTrayShell& shell);

void UpdateTrayIcons(CIconList& icons, CTrayShell& shell, const CTrayState& state);
// A new notification area (the task bar started again) holds none of the icons: each is added
// again, except those hidden for lack of new mail.
void AddAllToTrayAgain(CIconList& icons, CTrayShell& shell, const CTrayState& state);
void UpdateTrayIconsForAccount(CIconList& icons, const std::string& accountId, CTrayShell& shell,
                               const CTrayState& state);
// False when no icon has the id.
bool UpdateTrayIconWithId(CIconList& icons, std::int32_t iconId, CTrayShell& shell, const CTrayState& state);
void ShowCheckingForAccount(CIconList& icons, const std::string& accountId, CTrayShell& shell);
// iconId -1 shows every hidden icon.
void ShowHiddenTrayIcons(CIconList& icons, std::int32_t iconId, CTrayShell& shell);
void RemoveAllFromTray(CIconList& icons, CTrayShell& shell);

}  // namespace tw
