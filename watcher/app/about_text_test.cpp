/*
 * Table tests for the About sheet's pure text builders, covering each platform branch of the
 * system line, the character limit of the version line and the boundary codes of the lookup error
 * text.
 */
#include "about_text.h"

#include <gtest/gtest.h>

namespace tw {

// The 95/98 choice rests on minor alone: 4.9 still reads 95, while 4.10 and 4.90 read 98; the NT
// rows keep build bits that the Win32s branch would drop.
TEST(WindowsVersionText, Table) {
  struct Case {
    bool nt;
    unsigned major, minor, build;
    const char* text;
  } cases[] = {
      {true, 10, 0, 19045, "Microsoft Windows NT 10.0 (Build: 19045)"},
      // NT keeps the whole build number.
      {true, 6, 1, 0x18000, "Microsoft Windows NT 6.1 (Build: 98304)"},
      {false, 4, 0, 950, "Microsoft Windows 95 4.0"},
      {false, 4, 9, 0, "Microsoft Windows 95 4.9"},
      {false, 4, 10, 1998, "Microsoft Windows 98 4.10"},
      {false, 4, 90, 3000, "Microsoft Windows 98 4.90"},
      {false, 3, 11, 0x8000 | 172, "Microsoft Win32s 3.11 (Build: 172)"},
      {false, 1, 30, 0xFFFF, "Microsoft Win32s 1.30 (Build: 32767)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WindowsVersionText(c.nt, c.major, c.minor, c.build), c.text);
  }
}

// d39 sits exactly at the limit and d39 plus "X" is one past it; e40 is 80 bytes but 40
// characters, and it keeps 39.
TEST(VersionLine, KeepsAtMost39Characters) {
  const std::string e = "\xC3\xA9";  // one character, two bytes
  std::string e39, e40;
  for (int i = 0; i < 39; ++i) e39 += e;
  e40 = e39 + e;
  const std::string d39(39, '9');
  struct Case {
    std::string version, line;
  } cases[] = {
      {"2.0.0", "Tidewatch version:  2.0.0"}, {"", "Tidewatch version:  "},
      {d39, "Tidewatch version:  " + d39},    {d39 + "X", "Tidewatch version:  " + d39},
      {e40, "Tidewatch version:  " + e39},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(VersionLine(c.version), c.line);
  }
}

TEST(AboutTexts, CaptionAndLookupError) {
  EXPECT_EQ(AboutCaption("Tidewatch"), "About Tidewatch");
  EXPECT_EQ(AboutCaption(""), "About ");
  EXPECT_EQ(VersionLookupError(1813), "Error 1813");
  EXPECT_EQ(VersionLookupError(0), "Error 0");
  EXPECT_EQ(VersionLookupError(0xFFFFFFFFul), "Error 4294967295");
}

}  // namespace tw
