// The tray images of an icon on Win32: loading the seven state images, the colour override,
// the error badge, and the notification area itself. Windows only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <string>

#include "mail_icon.h"
#include "tray_icon.h"
#include "win_handles.h"

namespace tw {

class CPrompts;

// The seven state images of an icon, owned; never changed once built.
class CIconImages {
 public:
  explicit CIconImages(std::array<CUniqueIcon, kTrayImageCount> images) : m_images(std::move(images)) {}
  HICON Get(TrayImage image) const { return m_images[static_cast<int>(image)].Get(); }

 private:
  std::array<CUniqueIcon, kTrayImageCount> m_images;
};

// The built-in images from module's resources, or the custom file's small icons. False when an
// image is missing; the icon then keeps the images it had.
bool LoadIconImages(CMailIcon& icon, HINSTANCE module);
// As LoadIconImages, but a custom file that fails is dropped, with a message, for the built-in
// images.
void LoadIconImagesOrDefaults(CMailIcon& icon, HINSTANCE module, CPrompts& prompts);

// Paints `to` over `from` on the opaque pixels of the bitmap pair. For 8 bits and fewer the
// colour table changes and colour is replaced by a bitmap in the screen's format. False when
// the pixels cannot be read or written.
bool RecolourBitmap(CUniqueGdiObject& colour, HBITMAP mask, COLORREF from, COLORREF to);
// A recoloured copy of image; empty on failure.
CUniqueIcon RecolourIcon(HICON image, COLORREF from, COLORREF to);
// A copy of image with badge's opaque pixels drawn over it, badge stretched to its size;
// empty on failure.
CUniqueIcon OverlayIcon(HICON image, HICON badge);

// The colours the icon's override paints; false when it leaves the images as they are.
bool OverrideColours(const CMailIcon& icon, COLORREF* from, COLORREF* to);

// The state image as the notification area gets it: recoloured, then badged. Returns the
// image to send; *copy owns it when a step made a new one.
HICON PrepareTrayImage(const CMailIcon& icon, TrayImage image, CUniqueIcon* copy);
// A new icon for the icon pages: 0 to 6 the state images (the error image never recoloured),
// 7 the image last sent (or the normal one) as the tray shows it; empty when an image is
// missing or a step fails.
CUniqueIcon ImageForPreview(const CMailIcon& icon, int index);

// The notification-area record of a call, in its first (wide) layout.
NOTIFYICONDATAW TrayRecord(HWND owner, const CMailIcon& icon, UINT flags, HICON image,
                           const std::string& tip);

class CWin32TrayShell : public CTrayShell {
 public:
  explicit CWin32TrayShell(HWND owner) : m_owner(owner) {}

  bool Add(const CMailIcon& icon, TrayImage image, const std::string& tip) override;
  bool Modify(const CMailIcon& icon, TrayImage image, const std::string& tip) override;
  bool ModifyTip(const CMailIcon& icon, const std::string& tip) override;
  bool Delete(const CMailIcon& icon) override;

 private:
  bool SendImage(DWORD message, const CMailIcon& icon, TrayImage image, const std::string& tip);
  HWND m_owner;
};

}  // namespace tw
