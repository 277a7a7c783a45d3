/*
 * Turns an icon's state into the picture the Windows notification area shows, and sends the add,
 * change, tip and remove records through Shell_NotifyIconW. LoadIconImages fills icon.images with
 * seven 16-pixel state images, taken from the program's resources or from a custom icon file.
 * Until that succeeds, PrepareTrayImage yields no image. The stored images are only read.
 * Recolouring and the error badge produce new icons, with pixels read and written through
 * GetDIBits and SetDIBits in a CDibInfo. PrepareTrayImage hands such an icon to a CUniqueIcon that
 * lives only for one send. ImageForPreview returns an owned icon for the icon pages.
 */
#include "tray_images_win32.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "icon_recolour.h"
#include "prompts.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

HBITMAP AsBitmap(const CUniqueGdiObject& object) {
  return static_cast<HBITMAP>(object.Get());
}

// GetDIBits reads in these depths only.
int DibBits(int bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

// Each row is padded to a whole number of 32-bit words. A width of 16 at 24 bits gives (384 + 31)
// / 32 = 12 words, which is 48 bytes. A width of 3 at 8 bits gives 1 word, which is 4 bytes.
std::size_t DibStride(int width, int bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32) * 4;
}

// A device-independent bitmap header with room for the largest colour table.
struct CDibInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];

  CDibInfo(int width, int height, int bits) : header{}, colours{} {
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
  }
  BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// The buffer is sized from the header's width, depth and height. The call succeeds only when
// GetDIBits copies every row, and a null bitmap fails. For depths of 8 or less, GetDIBits also
// fills info.colours.
bool ReadPixels(HDC dc, HBITMAP bitmap, CDibInfo& info, std::vector<std::uint8_t>& pixels) {
  const int height = info.header.biHeight;
  pixels.assign(DibStride(info.header.biWidth, info.header.biBitCount) * static_cast<std::size_t>(height), 0);
  return bitmap && GetDIBits(dc, bitmap, 0, height, pixels.data(), info.Get(), DIB_RGB_COLORS) == height;
}

// The icon is made from the colour and mask bitmaps, which stay owned by bitmaps.
CUniqueIcon MakeIcon(const CIconBitmaps& bitmaps) {
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = AsBitmap(bitmaps.colour);
  info.hbmMask = AsBitmap(bitmaps.mask);
  return CUniqueIcon(CreateIconIndirect(&info));
}

// Scales the whole source onto the target's width and height. COLORONCOLOR drops rows and columns
// instead of blending them, so a mask stays purely black and white. It fails when the source
// bitmap cannot be read.
bool Stretch(HDC targetDc, HBITMAP target, int width, int height, HDC sourceDc, HBITMAP source) {
  BITMAP bm{};
  if (!GetObjectW(source, sizeof bm, &bm)) return false;
  CSelectObject selectTarget(targetDc, target);
  CSelectObject selectSource(sourceDc, source);
  SetStretchBltMode(targetDc, COLORONCOLOR);
  return StretchBlt(targetDc, 0, 0, width, height, sourceDc, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY) != 0;
}

CUniqueIcon LoadBuiltIn(HINSTANCE module, int resource) {
  return CUniqueIcon(static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
}

}  // namespace

// Loads all seven images or none. Every image is loaded first, and icon.images is replaced only
// when none failed. A custom setting with an empty file name returns true and leaves the images as
// they were. The error image comes from the resources even for a custom file, and any other image
// missing from that file makes the load fail.
bool LoadIconImages(CMailIcon& icon, HINSTANCE module) {
  std::array<CUniqueIcon, kTrayImageCount> loaded;
  if (icon.customIcons) {
    if (icon.customIconFile.empty()) return true;
    const std::wstring file = Widen(icon.customIconFile);
    for (int i = 0; i < kTrayImageCount; ++i) {
      if (kCustomFileIndices[i] < 0) {
        loaded[i] = LoadBuiltIn(module, kBuiltInImageResources[i]);
        continue;
      }
      HICON small = nullptr;
      // Only the small icon at the file's index is extracted, one of them; zero means no icon was
      // found there.
      if (ExtractIconExW(file.c_str(), kCustomFileIndices[i], nullptr, &small, 1) != 0)
        loaded[i].Reset(small);
    }
  } else {
    for (int i = 0; i < kTrayImageCount; ++i) loaded[i] = LoadBuiltIn(module, kBuiltInImageResources[i]);
  }
  for (const CUniqueIcon& image : loaded)
    if (!image) return false;
  // The state last sent is kept as an index, so it names the same state's new image.
  icon.images = std::make_shared<const CIconImages>(std::move(loaded));
  return true;
}

// Failing built-in images are left as they were, with no message. A failing custom file shows a
// message, switches the icon back to the built-in set for good by clearing its settings, and loads
// that set.
void LoadIconImagesOrDefaults(CMailIcon& icon, HINSTANCE module, CPrompts& prompts) {
  if (LoadIconImages(icon, module) || !icon.customIcons) return;
  prompts.Message(0, "Error loading custom icon file " + icon.customIconFile + ".  Using default icons.",
                  "Tidewatch", PromptButtons::Ok, PromptIcon::Error);
  icon.customIconFile.clear();
  icon.customIcons = false;
  LoadIconImages(icon, module);
}

// Recolours bitmaps of more than 8 bits in place, pixel by pixel, with the mask. Palette bitmaps
// have their colour table recoloured instead, and their pixels written into a new screen-format
// bitmap that replaces colour. On any failure colour is left as it was, except that a deeper
// bitmap may be left partly written if SetDIBits fails.
bool RecolourBitmap(CUniqueGdiObject& colour, HBITMAP mask, COLORREF from, COLORREF to) {
  BITMAP bm{};
  if (!colour || !GetObjectW(AsBitmap(colour), sizeof bm, &bm)) return false;
  const int bits = DibBits(bm.bmPlanes * bm.bmBitsPixel);
  const int width = bm.bmWidth;
  const int height = bm.bmHeight;
  CScreenDc screen;
  CDibInfo info(width, height, bits);
  std::vector<std::uint8_t> pixels;
  if (!ReadPixels(screen.Get(), AsBitmap(colour), info, pixels)) return false;
  if (bits > 8) {
    CDibInfo maskInfo(width, height, bits);
    std::vector<std::uint8_t> maskPixels;
    // The mask is read at the colour bitmap's depth, so both buffers share one stride and pixel
    // size.
    if (!ReadPixels(screen.Get(), mask, maskInfo, maskPixels)) return false;
    RecolourPixels(bits, pixels.data(), maskPixels.data(), width, height, DibStride(width, bits), from, to);
    return SetDIBits(screen.Get(), AsBitmap(colour), 0, height, pixels.data(), info.Get(), DIB_RGB_COLORS) ==
           height;
  }
  // Zero in biClrUsed means a full table. At 4 bits that is 1 << 4 = 16 entries; the count is
  // capped at the 256 the table holds.
  const std::size_t count = info.header.biClrUsed ? info.header.biClrUsed : std::size_t{1} << bits;
  RecolourColourTable(reinterpret_cast<std::uint8_t*>(info.colours), std::min<std::size_t>(count, 256), from,
                      to);
  // Written back into a palette bitmap, the new colour would fall back to the nearest entry of
  // its own table; a bitmap in the screen's format keeps it.
  CUniqueGdiObject fresh(CreateCompatibleBitmap(screen.Get(), width, height));
  if (!fresh || SetDIBits(screen.Get(), AsBitmap(fresh), 0, height, pixels.data(), info.Get(),
                          DIB_RGB_COLORS) != height)
    return false;
  colour = std::move(fresh);
  return true;
}

// Returns an empty icon when the image is null or any step fails; the stored icon is never
// altered.
CUniqueIcon RecolourIcon(HICON image, COLORREF from, COLORREF to) {
  CIconBitmaps bitmaps;
  if (!image || !bitmaps.Read(image)) return {};
  if (!RecolourBitmap(bitmaps.colour, AsBitmap(bitmaps.mask), from, to)) return {};
  return MakeIcon(bitmaps);
}

// Scales the badge to the image's size and merges it into copies of the image's bitmaps, leaving
// the inputs untouched. Any failure returns an empty icon.
CUniqueIcon OverlayIcon(HICON image, HICON badge) {
  CIconBitmaps target;
  CIconBitmaps error;
  if (!image || !badge || !target.Read(image) || !error.Read(badge)) return {};
  BITMAP bm{};
  if (!GetObjectW(AsBitmap(target.colour), sizeof bm, &bm)) return {};
  const int width = bm.bmWidth;
  const int height = bm.bmHeight;
  CScreenDc screen;
  CUniqueMemoryDc targetDc(CreateCompatibleDC(screen.Get()));
  CUniqueMemoryDc sourceDc(CreateCompatibleDC(screen.Get()));
  CUniqueGdiObject errorColour(CreateCompatibleBitmap(screen.Get(), width, height));
  CUniqueGdiObject errorMask(CreateBitmap(width, height, 1, 1, nullptr));
  if (!targetDc || !sourceDc || !errorColour || !errorMask) return {};
  if (!Stretch(targetDc.Get(), AsBitmap(errorColour), width, height, sourceDc.Get(),
               AsBitmap(error.colour)) ||
      !Stretch(targetDc.Get(), AsBitmap(errorMask), width, height, sourceDc.Get(), AsBitmap(error.mask)))
    return {};
  {
    CSelectObject selectTarget(targetDc.Get(), target.mask.Get());
    CSelectObject selectSource(sourceDc.Get(), errorMask.Get());
    // SRCAND leaves a mask pixel white, meaning transparent, only where both the image and the
    // badge are transparent.
    if (!BitBlt(targetDc.Get(), 0, 0, width, height, sourceDc.Get(), 0, 0, SRCAND)) return {};
  }
  // The colours are combined on 32-bit pixels: a raster operation would also clear the alpha
  // of an image that has one, and the image would vanish.
  CDibInfo info(width, height, 32);
  CDibInfo errorInfo(width, height, 32);
  CDibInfo maskInfo(width, height, 32);
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> errorPixels;
  std::vector<std::uint8_t> maskPixels;
  if (!ReadPixels(screen.Get(), AsBitmap(target.colour), info, pixels) ||
      !ReadPixels(screen.Get(), AsBitmap(errorColour), errorInfo, errorPixels) ||
      !ReadPixels(screen.Get(), AsBitmap(errorMask), maskInfo, maskPixels))
    return {};
  bool hasAlpha = false;
  // The image counts as having alpha as soon as any pixel's fourth byte is nonzero.
  for (std::size_t i = 3; i < pixels.size(); i += 4) hasAlpha = hasAlpha || pixels[i] != 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const bool covered = maskPixels[i] != 0xFF || maskPixels[i + 1] != 0xFF || maskPixels[i + 2] != 0xFF;
    for (std::size_t k = 0; k < 3; ++k)
      pixels[i + k] = static_cast<std::uint8_t>((pixels[i + k] & maskPixels[i + k]) | errorPixels[i + k]);
    // In an image with alpha, pixels under the badge are made opaque; otherwise the badge would
    // not show over the image's transparent parts.
    if (hasAlpha && covered) pixels[i + 3] = 0xFF;
  }
  if (SetDIBits(screen.Get(), AsBitmap(target.colour), 0, height, pixels.data(), info.Get(),
                DIB_RGB_COLORS) != height)
    return {};
  return MakeIcon(target);
}

// Built-in images always have kIconSilver replaced, while custom images have their configured
// colour replaced. The answer is false when the override is off or the two colours are equal.
bool OverrideColours(const CMailIcon& icon, COLORREF* from, COLORREF* to) {
  *to = icon.iconColor;
  *from = icon.customIcons ? icon.colorToReplace : kIconSilver;
  return icon.overrideColor && *from != *to;
}

// The stored image is recoloured first and then badged, so the badge keeps its own colours.
// OverlayIcon reads the recoloured copy before copy is reassigned, which keeps that handle alive
// for as long as it is needed. The result is either a stored handle or the handle held by copy.
HICON PrepareTrayImage(const CMailIcon& icon, TrayImage image, CUniqueIcon* copy) {
  if (!icon.images) return nullptr;
  HICON result = icon.images->Get(image);
  // A step that fails is left out: the image is still worth showing.
  COLORREF from = 0;
  COLORREF to = 0;
  if (OverrideColours(icon, &from, &to)) {
    if (CUniqueIcon recoloured = RecolourIcon(result, from, to)) {
      *copy = std::move(recoloured);
      result = copy->Get();
    }
  }
  if (icon.errorOverlay) {
    if (CUniqueIcon badged = OverlayIcon(result, icon.images->Get(TrayImage::Error))) {
      *copy = std::move(badged);
      result = copy->Get();
    }
  }
  return result;
}

// Indexes 0 to 6 are the state images as stored, with the colour override applied except to the
// error image. Index 7 is the image last sent, with its badge; a currentImage of -1, left by the
// checking image, shows the normal image instead. The caller always owns what is returned.
CUniqueIcon ImageForPreview(const CMailIcon& icon, int index) {
  if (!icon.images || index < 0 || index > kTrayImageCount) return {};
  const bool asSent = index == kTrayImageCount;
  TrayImage image = static_cast<TrayImage>(index);
  if (asSent) {
    const bool sent = icon.currentImage >= 0 && icon.currentImage < kTrayImageCount;
    image = sent ? static_cast<TrayImage>(icon.currentImage) : TrayImage::Normal;
  }
  HICON stored = icon.images->Get(image);
  if (!stored) return {};
  COLORREF from = 0;
  COLORREF to = 0;
  CUniqueIcon result;
  if (image != TrayImage::Error && OverrideColours(icon, &from, &to)) {
    result = RecolourIcon(stored, from, to);
  } else {
    result.Reset(CopyIcon(stored));
  }
  if (result && asSent && icon.errorOverlay)
    result = OverlayIcon(result.Get(), icon.images->Get(TrayImage::Error));
  return result;
}

// The tip is cut to 63 UTF-16 units. If the cut would split a surrogate pair its high half is
// dropped too, so 62 units followed by a pair keep 62. An n of at most 63 leaves the terminator
// inside the first layout's 64-unit tip.
NOTIFYICONDATAW TrayRecord(HWND owner, const CMailIcon& icon, UINT flags, HICON image,
                           const std::string& tip) {
  NOTIFYICONDATAW data{};
  // The first layout: every shell takes it, and nothing of the later ones is used.
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = owner;
  data.uID = static_cast<UINT>(icon.id);
  data.uFlags = flags;
  // The callback message is set only when NIF_MESSAGE is asked for.
  if (flags & NIF_MESSAGE) data.uCallbackMessage = WM_TRAY_CALLBACK;
  data.hIcon = image;
  const std::wstring wide = Widen(tip);
  std::size_t n = std::min<std::size_t>(wide.size(), kTrayTipChars);
  if (n < wide.size() && n > 0 && IS_HIGH_SURROGATE(wide[n - 1])) --n;
  wide.copy(data.szTip, n);
  data.szTip[n] = L'\0';
  return data;
}

bool CWin32TrayShell::SendImage(DWORD message, const CMailIcon& icon, TrayImage image,
                                const std::string& tip) {
  CUniqueIcon copy;  // destroyed right after the call; the stored images never are
  HICON sent = PrepareTrayImage(icon, image, &copy);
  // The callback message is given only when the icon is added. A change leaves it as the add set
  // it.
  const UINT flags = (message == NIM_ADD ? NIF_MESSAGE : 0) | NIF_ICON | NIF_TIP;
  NOTIFYICONDATAW data = TrayRecord(m_owner, icon, flags, sent, tip);
  return Shell_NotifyIconW(message, &data) != FALSE;
}

bool CWin32TrayShell::Add(const CMailIcon& icon, TrayImage image, const std::string& tip) {
  return SendImage(NIM_ADD, icon, image, tip);
}

bool CWin32TrayShell::Modify(const CMailIcon& icon, TrayImage image, const std::string& tip) {
  return SendImage(NIM_MODIFY, icon, image, tip);
}

// Without NIF_ICON the shell keeps the image it has, so no image is prepared.
bool CWin32TrayShell::ModifyTip(const CMailIcon& icon, const std::string& tip) {
  NOTIFYICONDATAW data = TrayRecord(m_owner, icon, NIF_TIP, nullptr, tip);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool CWin32TrayShell::Delete(const CMailIcon& icon) {
  // The shell finds the icon by owner window and id alone.
  NOTIFYICONDATAW data = TrayRecord(m_owner, icon, 0, nullptr, "");
  return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

}  // namespace tw
