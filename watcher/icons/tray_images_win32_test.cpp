// The tray images read back pixel by pixel: loading, the colour override, the error badge
// and the notification-area record.
#include "tray_images_win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "prompts.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// The colour the override is expected to replace on the built-in images: every opaque pixel of
// exactly this colour must turn kRed, and each image needs more than 20 of them.
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kRed = RGB(255, 0, 0);
// A mask pixel read back as 0xFFFFFF is transparent; any other value counts as opaque in
// CPixels::Opaque.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Pixels as 0xRRGGBB, top row first.
struct CPixels {
  // colour and mask both hold width * height pixels, with pixel (x, y) at index y * width + x,
  // because Read asks for top-down rows.
  int width = 0, height = 0;
  std::vector<std::uint32_t> colour, mask;
  bool Opaque(std::size_t i) const { return mask[i] != kWhite; }
};

// GetDIBits converts any bitmap, monochrome masks included, to 32-bit pixels; the negative
// biHeight makes row 0 the top row. The call must copy exactly height lines, or the expectation
// fails.
std::vector<std::uint32_t> Read(HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  CScreenDc screen;
  EXPECT_EQ(GetDIBits(screen.Get(), bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS), height);
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// Returns an empty CPixels after recording a failure when the icon is null or its bitmaps cannot
// be read. Later size comparisons then fail instead of reading out of range.
CPixels Read(HICON icon) {
  CPixels p;
  CIconBitmaps bitmaps;
  if (!icon || !bitmaps.Read(icon)) {
    ADD_FAILURE() << "no icon information";
    return p;
  }
  BITMAP bm{};
  // The mask is read at the colour bitmap's size, so both vectors index the same pixels.
  GetObjectW(bitmaps.colour.Get(), sizeof bm, &bm);
  p.width = bm.bmWidth;
  p.height = bm.bmHeight;
  p.colour = Read(static_cast<HBITMAP>(bitmaps.colour.Get()), p.width, p.height);
  p.mask = Read(static_cast<HBITMAP>(bitmaps.mask.Get()), p.width, p.height);
  return p;
}

// A COLORREF keeps red in its low byte (0x00BBGGRR); this reorders it to 0xRRGGBB. For example,
// RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
std::uint32_t Rgb(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The running test program's own path, narrowed from UTF-16. It serves as a custom icon file
// because the program carries the icons.
std::string ModulePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Narrow(path);
}

// Records each message as "caption|text", plus "|error" for the error icon, and always answers Ok.
// A whole fallback message can then be compared as one string.
class CRecordingPrompts : public CPrompts {
 public:
  PromptAnswer Message(PromptOwner, const std::string& text, const std::string& caption, PromptButtons,
                       PromptIcon icon) override {
    shown.push_back(caption + "|" + text + (icon == PromptIcon::Error ? "|error" : ""));
    return PromptAnswer::Ok;
  }
  std::vector<std::string> shown;
};

// Loads the built-in images from the test program's resources before each test; the icon starts
// with no override and no badge.
class TrayImages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadIconImages(icon, GetModuleHandleW(nullptr))); }
  // The handle the icon owns, not a copy. PrepareTrayImage's result is compared against this
  // handle by identity.
  HICON Stored(TrayImage image) const { return icon.images->Get(image); }
  CMailIcon icon;
};

}  // namespace

// Walks every state image but the error image, which previews never recolour. The preview must
// keep the mask, turn silver opaque pixels red and leave all other pixels as they were.
TEST_F(TrayImages, RedOverrideTurnsTheSilverBodyRedAndLeavesTheRest) {
  icon.overrideColor = true;
  icon.iconColor = kRed;
  for (int index = 0; index < kTrayImageCount; ++index) {
    if (index == static_cast<int>(TrayImage::Error)) continue;
    SCOPED_TRACE(index);
    const CPixels before = Read(Stored(static_cast<TrayImage>(index)));
    CUniqueIcon preview = ImageForPreview(icon, index);
    ASSERT_TRUE(preview);
    const CPixels after = Read(preview.Get());
    ASSERT_EQ(after.colour.size(), before.colour.size());
    // The previews are small icons, 16 pixels wide.
    EXPECT_EQ(after.width, 16);
    std::size_t silver = 0, transparent = 0;
    for (std::size_t i = 0; i < before.colour.size(); ++i) {
      EXPECT_EQ(after.mask[i], before.mask[i]) << i;
      if (!before.Opaque(i)) {
        ++transparent;
        EXPECT_EQ(after.colour[i], before.colour[i]) << i;
      } else if (before.colour[i] == Rgb(kSilver)) {
        ++silver;
        EXPECT_EQ(after.colour[i], Rgb(kRed)) << i;
      } else {
        EXPECT_EQ(after.colour[i], before.colour[i]) << i;
      }
    }
    // These counts keep the loop from passing on an image with no silver or no transparent pixels.
    EXPECT_GT(silver, 20u);
    EXPECT_GT(transparent, 0u);
  }
}

// Takes the colour of the error image's first opaque pixel as the colour to replace. The test
// shows that RecolourIcon alone would change it, then expects the error preview to be unchanged.
TEST_F(TrayImages, ErrorImageKeepsItsColoursInThePreview) {
  const CPixels error = Read(Stored(TrayImage::Error));
  std::size_t first = 0;
  while (first < error.colour.size() && !error.Opaque(first)) ++first;
  ASSERT_LT(first, error.colour.size());
  // Custom icons replace a chosen colour; choose one the error image is painted with.
  const std::uint32_t painted = error.colour[first];
  icon.overrideColor = true;
  icon.customIcons = true;
  // Unpacks 0xRRGGBB back into a COLORREF.
  icon.colorToReplace = RGB((painted >> 16) & 0xFF, (painted >> 8) & 0xFF, painted & 0xFF);
  icon.iconColor = RGB(0, 255, 0);
  CUniqueIcon recoloured = RecolourIcon(Stored(TrayImage::Error), icon.colorToReplace, icon.iconColor);
  EXPECT_NE(Read(recoloured.Get()).colour, error.colour) << "the colour is there to replace";
  CUniqueIcon preview = ImageForPreview(icon, static_cast<int>(TrayImage::Error));
  EXPECT_EQ(Read(preview.Get()).colour, error.colour);
}

TEST_F(TrayImages, BadgeCoversTheImageWhereItIsOpaque) {
  const CPixels normal = Read(Stored(TrayImage::Normal));
  const CPixels badge = Read(Stored(TrayImage::Error));
  CUniqueIcon badged = OverlayIcon(Stored(TrayImage::Normal), Stored(TrayImage::Error));
  ASSERT_TRUE(badged);
  const CPixels after = Read(badged.Get());
  std::size_t covered = 0, kept = 0;
  for (std::size_t i = 0; i < normal.colour.size(); ++i) {
    if (badge.Opaque(i)) {
      ++covered;
      EXPECT_EQ(after.colour[i], badge.colour[i]) << i;
      EXPECT_NE(after.mask[i], kWhite) << i;
    } else {
      ++kept;
      // Where the badge is transparent, the expected colour is the bitwise OR of both images. The
      // test therefore does not require the badge's transparent pixels to be black.
      EXPECT_EQ(after.colour[i], normal.colour[i] | badge.colour[i]) << i;
      EXPECT_EQ(after.mask[i], normal.mask[i]) << i;
    }
  }
  EXPECT_GT(covered, 0u);
  // The badge must cover some pixels, but fewer than it leaves uncovered.
  EXPECT_GT(kept, covered);

  // The last image sent, as the preview shows it, carries the badge while the log has an error.
  icon.currentImage = static_cast<int>(TrayImage::Normal);
  icon.errorOverlay = true;
  CUniqueIcon preview = ImageForPreview(icon, kTrayImageCount);
  EXPECT_EQ(Read(preview.Get()).colour, after.colour);
  CUniqueIcon copy;
  // With the badge on, PrepareTrayImage returns a new handle owned by copy. With the badge off and
  // no override, it returns the stored handle and leaves its argument empty.
  EXPECT_NE(PrepareTrayImage(icon, TrayImage::Normal, &copy), Stored(TrayImage::Normal));
  EXPECT_TRUE(copy);
  icon.errorOverlay = false;
  CUniqueIcon none;
  EXPECT_EQ(PrepareTrayImage(icon, TrayImage::Normal, &none), Stored(TrayImage::Normal));
  EXPECT_FALSE(none);
}

// A 4-bit image whose entries 0 and 5 are both silver. After recolouring, pixels of entry 0 stay
// silver and pixels of entry 5 turn red.
TEST(TrayImageRecolour, PaletteImageKeepsItsFirstEntry) {
  // A 4-bit image: entry 0 and entry 5 are both silver, entry 1 black. Left half entry 0,
  // right half entry 5.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 16;
  info.header.biHeight = 16;
  info.header.biPlanes = 1;
  info.header.biBitCount = 4;
  info.header.biCompression = BI_RGB;
  // RGBQUAD order is blue, green, red, reserved; all three are 192 here.
  info.colours[0] = {192, 192, 192, 0};
  info.colours[5] = {192, 192, 192, 0};
  void* bits = nullptr;
  CUniqueGdiObject colour(
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_TRUE(colour);
  // Flushes pending GDI work before writing the section's bits directly.
  GdiFlush();
  auto* row = static_cast<std::uint8_t*>(bits);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) row[y * 8 + x] = x < 4 ? 0x00 : 0x55;
  CUniqueGdiObject mask(CreateBitmap(16, 16, 1, 1, nullptr));
  {
    CScreenDc screen;
    CUniqueMemoryDc dc(CreateCompatibleDC(screen.Get()));
    CSelectObject select(dc.Get(), mask.Get());
    // BLACKNESS sets every mask bit to 0, so every pixel is opaque.
    PatBlt(dc.Get(), 0, 0, 16, 16, BLACKNESS);
  }
  ASSERT_TRUE(RecolourBitmap(colour, static_cast<HBITMAP>(mask.Get()), kSilver, kRed));
  const std::vector<std::uint32_t> pixels = Read(static_cast<HBITMAP>(colour.Get()), 16, 16);
  for (int y = 0; y < 16; ++y) {
    // Pixels 0 and 7 are the edges of the entry-0 half; pixels 8 and 15 are the edges of the
    // entry-5 half.
    EXPECT_EQ(pixels[y * 16 + 0], Rgb(kSilver)) << y;
    EXPECT_EQ(pixels[y * 16 + 7], Rgb(kSilver)) << y;
    EXPECT_EQ(pixels[y * 16 + 8], Rgb(kRed)) << y;
    EXPECT_EQ(pixels[y * 16 + 15], Rgb(kRed)) << y;
  }
}

TEST(TrayImageLoading, CustomFileThatFailsFallsBackWithAMessage) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  CMailIcon icon;
  icon.customIcons = true;
  // With customIcons set but an empty file name, loading succeeds yet leaves no images.
  EXPECT_TRUE(LoadIconImages(icon, module)) << "an empty file loads nothing";
  EXPECT_FALSE(icon.images);

  // The test program carries the watcher's icons, enough for every index of a custom file.
  icon.customIconFile = ModulePath();
  ASSERT_TRUE(LoadIconImages(icon, module));
  const auto custom = icon.images;
  for (int i = 0; i < kTrayImageCount; ++i) EXPECT_NE(custom->Get(static_cast<TrayImage>(i)), nullptr) << i;

  // A file that cannot load returns false, and the images from the previous load stay, compared as
  // the same shared object.
  icon.customIconFile = "Z:\\no\\such\\icons.dll";
  EXPECT_FALSE(LoadIconImages(icon, module));
  EXPECT_EQ(icon.images, custom) << "the old images stay";

  CRecordingPrompts prompts;
  // The fallback shows exactly one error message, clears both custom settings and loads a new set
  // of built-in images.
  LoadIconImagesOrDefaults(icon, module, prompts);
  EXPECT_EQ(prompts.shown,
            std::vector<std::string>{
                "Tidewatch|Error loading custom icon file Z:\\no\\such\\icons.dll.  Using default "
                "icons.|error"});
  EXPECT_FALSE(icon.customIcons);
  EXPECT_EQ(icon.customIconFile, "");
  ASSERT_TRUE(icon.images);
  EXPECT_NE(icon.images, custom);
}

// In the first layout szTip holds 64 wide characters with the terminator, so an 80-character tip
// keeps 63.
TEST(TrayRecord, FirstLayoutWithTheTooltipCutTo63Characters) {
  CMailIcon icon;
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  const NOTIFYICONDATAW add =
      TrayRecord(owner, icon, NIF_MESSAGE | NIF_ICON | NIF_TIP, nullptr, std::string(80, 'x'));
  EXPECT_EQ(add.cbSize, NOTIFYICONDATAW_V1_SIZE);
  EXPECT_EQ(add.hWnd, owner);
  EXPECT_EQ(add.uID, static_cast<UINT>(icon.id));
  EXPECT_EQ(add.uCallbackMessage, UINT{WM_TRAY_CALLBACK});
  // WM_TRAY_CALLBACK is 0x0400 + 1.
  EXPECT_EQ(add.uCallbackMessage, 1025u);
  EXPECT_EQ(std::wstring(add.szTip), std::wstring(63, L'x'));
  // A character outside the basic plane is not cut in half.
  const NOTIFYICONDATAW tip =
      TrayRecord(owner, icon, NIF_TIP, nullptr, std::string(62, 'x') + "\xF0\x9F\x93\xAC");
  EXPECT_EQ(std::wstring(tip.szTip), std::wstring(62, L'x'));
  EXPECT_EQ(tip.uCallbackMessage, 0u);
}

}  // namespace tw
