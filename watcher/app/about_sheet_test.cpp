// The About sheet built from the watcher's resources, which this test program links, so its
// own version resource is the watcher's.
#include "about_sheet.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "about_text.h"
#include "resource.h"
#include "utf.h"
#include "version_resource_win32.h"

namespace tw {

namespace {

// Reads at most 255 wide characters of the control's text, since the 256th slot holds the
// terminator, and passes them through Narrow so they compare with the tests' narrow literals; a
// missing control leaves the buffer empty.
std::string ItemText(HWND page, int id) {
  wchar_t text[256] = L"";
  GetDlgItemTextW(page, id, text, 256);
  return Narrow(text);
}

HFONT ItemFont(HWND page, int id) {
  return reinterpret_cast<HFONT>(SendDlgItemMessageW(page, id, WM_GETFONT, 0, 0));
}

// Yields 0 for a null handle or when GetObjectW does not fill a whole LOGFONTW, which is also what
// a deleted font gives, so a 0 never passes as a real height.
LONG FontHeight(HFONT font) {
  LOGFONTW lf{};
  if (!font || GetObjectW(font, sizeof lf, &lf) != sizeof lf) return 0;
  return lf.lfHeight;
}

class AboutSheet : public ::testing::Test {
 protected:
  // Creates the sheet with the test program's own module; when an ASSERT here fails, the test body
  // is skipped but TearDown still runs and destroys whatever sheet was made.
  void SetUp() override {
    sheet = CreateAboutSheetModeless(nullptr, GetModuleHandleW(nullptr));
    ASSERT_NE(sheet, nullptr);
    page = PropSheet_GetCurrentPageHwnd(sheet);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    if (sheet) DestroyWindow(sheet);
  }
  HWND sheet = nullptr;
  HWND page = nullptr;
};

}  // namespace

TEST(OwnVersionResource, ReadsValuesAndReportsMissingOnes) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"CompanyName", "Copperbeck"},
      {"ProductName", "Tidewatch"},
      {"ProductVersion", "2.0.0"},
      {"LegalCopyright", "Copyright (C) 2026 Copperbeck"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVersionString value = ReadOwnVersionString(c.name);
    EXPECT_TRUE(value.found);
    EXPECT_EQ(value.text, c.text);
  }
  EXPECT_EQ(ProductVersion(), "2.0.0");

  CVersionString missing = ReadOwnVersionString("NoSuchValue");
  EXPECT_FALSE(missing.found);
  EXPECT_NE(missing.error, 0ul);
  EXPECT_EQ(OwnVersionStringOrError("NoSuchValue"), VersionLookupError(missing.error));
}

TEST_F(AboutSheet, ShowsTheVersionValuesAndTheSystem) {
  wchar_t caption[64] = L"";
  GetWindowTextW(sheet, caption, 64);
  EXPECT_EQ(Narrow(caption), "About Tidewatch");

  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {IDC_ABOUT_COMPANY_NAME, "Copperbeck"},
      {IDC_ABOUT_DESCRIPTION, "Tidewatch mail watcher"},
      {IDC_ABOUT_VERSION, "Tidewatch version:  2.0.0"},
      {IDC_ABOUT_COPYRIGHT, "Copyright (C) 2026 Copperbeck"},
      {IDC_ABOUT_RUNNING_ON, "Running on:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ItemText(page, c.id), c.text);
  }
  std::string windows = ItemText(page, IDC_ABOUT_WINDOWS_VERSION);
  // rfind at position 0 can only match at the start, so this checks a prefix; the NT form is
  // expected because the test runs on the NT platform.
  EXPECT_EQ(windows.rfind("Microsoft Windows NT ", 0), 0u) << windows;
  EXPECT_NE(windows.find(" (Build: "), std::string::npos) << windows;
}

TEST_F(AboutSheet, CopyrightIsSmallerAndThePageOwnsItsFonts) {
  HFONT largeFont = ItemFont(page, IDC_ABOUT_COMPANY_NAME);
  HFONT smallFont = ItemFont(page, IDC_ABOUT_COPYRIGHT);
  EXPECT_EQ(FontHeight(largeFont), 16);
  EXPECT_EQ(FontHeight(smallFont), 11);
  for (int id : {IDC_ABOUT_DESCRIPTION, IDC_ABOUT_VERSION, IDC_ABOUT_RUNNING_ON}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ItemFont(page, id), largeFont);
  }

  // Destroying the sheet must also delete both fonts, and GetObjectType returns 0 for a handle
  // that no longer names an object; clearing sheet keeps TearDown from destroying it a second
  // time.
  DestroyWindow(sheet);
  sheet = nullptr;
  EXPECT_EQ(GetObjectType(largeFont), 0u);
  EXPECT_EQ(GetObjectType(smallFont), 0u);
}

}  // namespace tw
