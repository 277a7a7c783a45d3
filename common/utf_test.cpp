#include "utf.h"

#include <gtest/gtest.h>

namespace tw {

TEST(Utf, RoundTripsAllPlanes) {
  const std::string s = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA7";  // A, e-acute, euro, envelope emoji
  std::wstring w = Widen(s);
  EXPECT_EQ(w.size(), sizeof(wchar_t) == 2 ? 5u : 4u);
  EXPECT_EQ(Narrow(w), s);
}

TEST(Utf, InvalidBytesBecomeReplacement) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},                                  // truncated sequence at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong slash
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(Widen(c.in)), c.out);
}

TEST(Utf, Utf16UnitsCountAndCutAtWholeCharacters) {
  const std::string s = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA7";  // 1 + 1 + 1 + 2 units
  EXPECT_EQ(CountUtf16Units(s), 5u);
  EXPECT_EQ(CountUtf16Units("\xFF\xC3"), 2u);  // each bad byte is one U+FFFD
  const struct {
    std::size_t units;
    std::string kept;
  } kCuts[] = {
      {0, ""},
      {1, "A"},
      {2, "A\xC3\xA9"},
      {3, "A\xC3\xA9\xE2\x82\xAC"},
      {4, "A\xC3\xA9\xE2\x82\xAC"},  // never half a surrogate pair
      {5, s},
      {9, s},
  };
  for (const auto& cut : kCuts) EXPECT_EQ(CutUtf16Units(s, cut.units), cut.kept) << cut.units;
}

TEST(Utf, Cp1252HighRange) {
  EXPECT_EQ(Cp1252ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
}

}  // namespace tw
