#include "tray_icon.h"

#include "mail_icon.h"
#include "text.h"

namespace tw {

std::string TrayTip(const std::string& tooltip) {
  return CutChars(tooltip, kTrayTipChars);
}

TrayImage ChooseTrayImage(const CMailIcon& icon, bool suspended, bool* hide) {
  TrayImage image = TrayImage::Normal;
  *hide = false;
  if (icon.newCount > 0) {
    image = icon.flashing && icon.flashPhase ? TrayImage::NewMailFlash : TrayImage::NewMail;
  } else {
    *hide = icon.hideIfNoNew;
    if (icon.unreadCount > 0 && icon.showUnread) image = TrayImage::Unread;
  }
  if (suspended) image = TrayImage::Suspended;
  return image;
}

void UpdateTrayIcon(CMailIcon& icon, CTrayShell& shell, const CTrayState& state) {
  icon.BuildStatusText(state.suspended, state.displayName);
  bool hide = false;
  const TrayImage image = ChooseTrayImage(icon, state.suspended, &hide);
  const bool overlayChanged = icon.errorOverlay != state.errorFlag;
  icon.errorOverlay = state.errorFlag;
  const std::string tip = TrayTip(icon.tooltip);
  if (hide) {
    if (!icon.notInTray) shell.Delete(icon);
    icon.notInTray = true;
  } else if (icon.notInTray) {
    // A refused add (no task bar yet) is tried again at the next update. The shell also refuses
    // to add an icon it still shows (a change that failed only for a moment): a change then
    // finds it, and the icon counts as shown again.
    if (shell.Add(icon, image, tip) || shell.Modify(icon, image, tip)) icon.notInTray = false;
  } else if (static_cast<int>(image) != icon.currentImage || overlayChanged) {
    // A refused change means the notification area no longer has the icon (a task bar that
    // ended): the next update adds it again.
    if (!shell.Modify(icon, image, tip)) icon.notInTray = true;
  } else {
    // Every second for every icon: no image is prepared unless it changes.
    if (!shell.ModifyTip(icon, tip)) icon.notInTray = true;
  }
  icon.currentImage = static_cast<int>(image);
}

void ShowCheckingInTray(CMailIcon& icon, CTrayShell& shell) {
  if (icon.notInTray) return;
  if (!shell.Modify(icon, TrayImage::Checking, TrayTip(kCheckingTip))) icon.notInTray = true;
  icon.currentImage = -1;
}

void ShowInTrayIfHidden(CMailIcon& icon, CTrayShell& shell) {
  if (!icon.hideIfNoNew || !icon.notInTray) return;
  if (shell.Add(icon, TrayImage::Normal, TrayTip(icon.tooltip))) icon.notInTray = false;
  // What the tray shows now, so the next update sends the image its state asks for.
  icon.currentImage = static_cast<int>(TrayImage::Normal);
}

void RemoveFromTray(CMailIcon& icon, CTrayShell& shell) {
  // Asked even when the flag says the icon is out: the properties sheet's copies are marked out
  // while the icons they replace are still shown.
  shell.Delete(icon);
  icon.notInTray = true;
}

void UpdateTrayIcons(CIconList& icons, CTrayShell& shell, const CTrayState& state) {
  for (std::size_t i = 0; i < icons.Count(); ++i) UpdateTrayIcon(*icons.At(i), shell, state);
}

void AddAllToTrayAgain(CIconList& icons, CTrayShell& shell, const CTrayState& state) {
  for (std::size_t i = 0; i < icons.Count(); ++i) icons.At(i)->notInTray = true;
  UpdateTrayIcons(icons, shell, state);
}

void UpdateTrayIconsForAccount(CIconList& icons, const std::string& accountId, CTrayShell& shell,
                               const CTrayState& state) {
  for (std::size_t i = 0; i < icons.Count(); ++i)
    if (icons.At(i)->HoldsAccount(accountId)) UpdateTrayIcon(*icons.At(i), shell, state);
}

bool UpdateTrayIconWithId(CIconList& icons, std::int32_t iconId, CTrayShell& shell, const CTrayState& state) {
  CMailIcon* icon = icons.FindById(iconId);
  if (!icon) return false;
  UpdateTrayIcon(*icon, shell, state);
  return true;
}

void ShowCheckingForAccount(CIconList& icons, const std::string& accountId, CTrayShell& shell) {
  for (std::size_t i = 0; i < icons.Count(); ++i)
    if (icons.At(i)->HoldsAccount(accountId)) ShowCheckingInTray(*icons.At(i), shell);
}

void ShowHiddenTrayIcons(CIconList& icons, std::int32_t iconId, CTrayShell& shell) {
  for (std::size_t i = 0; i < icons.Count(); ++i)
    if (iconId == -1 || icons.At(i)->id == iconId) ShowInTrayIfHidden(*icons.At(i), shell);
}

void RemoveAllFromTray(CIconList& icons, CTrayShell& shell) {
  for (std::size_t i = 0; i < icons.Count(); ++i) RemoveFromTray(*icons.At(i), shell);
}

}  // namespace tw
