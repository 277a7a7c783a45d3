/*
 * Checks that the bounded copy cuts and terminates, that byte and character cuts keep the two-byte
 * é whole, and that ASCII case is ignored in search and comparison.
 */
#include "text.h"

#include <gtest/gtest.h>

namespace tw {

TEST(CopyBounded, CutsAndAlwaysTerminates) {
  char buf[5];
  EXPECT_TRUE(CopyBounded(buf, sizeof buf, "abcd"));
  EXPECT_STREQ(buf, "abcd");
  EXPECT_FALSE(CopyBounded(buf, sizeof buf, "abcdef"));
  EXPECT_STREQ(buf, "abcd");
  EXPECT_FALSE(CopyBounded(buf, 0, "x"));
}

TEST(Cuts, NeverSplitAUtf8Sequence) {
  const std::string s =
      "a\xC3\xA9"
      "b";  // a, e-acute, b
  // Two bytes would end inside é, so the cut backs up to just "a".
  EXPECT_EQ(CutBytes(s, 2), "a");
  EXPECT_EQ(CutBytes(s, 3), "a\xC3\xA9");
  EXPECT_EQ(CutBytes(s, 10), s);
  EXPECT_EQ(CountChars(s), 3u);
  EXPECT_EQ(CutChars(s, 2), "a\xC3\xA9");
  EXPECT_EQ(CutChars(s, 0), "");
}

TEST(FindNoCase, IgnoresAsciiCase) {
  EXPECT_EQ(FindNoCase("xxCheckNOWyy", "checknow"), 2u);
  EXPECT_EQ(FindNoCase("check", "checknow"), std::string::npos);
  EXPECT_TRUE(EqualsNoCase("Tidewatch", "TIDEWATCH"));
  EXPECT_FALSE(EqualsNoCase("Tidewatch", "Tidewatc"));
}

}  // namespace tw
