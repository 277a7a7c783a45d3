// The same table natively (iconv) and under Wine (Windows code pages): both builds must read
// every charset alike.
#include "charset.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::mime {

// Each row holds bytes in a charset and the UTF-8 they must become, and every row must also report
// the charset as known. Aliases such as "x-sjis" and "ks_c_5601-1987" must reach the same readers
// as their main names, and case and punctuation in a name must not matter.
TEST(Charset, EveryBuildReadsTheCharsetsOfMailAlike) {
  const struct {
    const char* charset;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"utf-8",
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"UTF8",
       "a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b"},  // an invalid byte is one replacement character
      {"utf-8", "cut \xc3", "cut \xef\xbf\xbd"},
      {"iso-8859-1",
       "Gr\xfc\xdf"
       "e",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"Latin1", "\x80", "\xe2\x82\xac"},  // read as Windows-1252, as mail means it
      {"us-ascii", "plain", "plain"},
      {"windows-1252", "\x93quoted\x94", "\xe2\x80\x9cquoted\xe2\x80\x9d"},
      {"ISO-8859-2",
       "\xb3\xf3"
       "d\xbc",
       "\xc5\x82\xc3\xb3"
       "d\xc5\xba"},
      {"iso-8859-15", "\xa4", "\xe2\x82\xac"},
      {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
      {"koi8-r", "\xf0\xd2\xc9\xd7\xc5\xd4", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
      {"Shift_JIS", "\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"x-sjis", "\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"euc-jp", "\xc6\xfc\xcb\xdc", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"iso-2022-jp", "\x1b$B\x46\x7c\x4b\x5c\x1b(B", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"ISO-2022-JP", "a\x1b$B\x46\x7c\x1b(Bb \x1b(I\x31\x1b(B",
       "a\xe6\x97\xa5"
       "b \xef\xbd\xb1"},
      {"euc-kr", "\xc7\xd1\xb1\xb9", "\xed\x95\x9c\xea\xb5\xad"},
      {"ks_c_5601-1987", "\xc7\xd1\xb1\xb9", "\xed\x95\x9c\xea\xb5\xad"},
      {"gb2312", "\xd6\xd0\xce\xc4", "\xe4\xb8\xad\xe6\x96\x87"},
      {"GB18030", "\xd6\xd0\xce\xc4", "\xe4\xb8\xad\xe6\x96\x87"},
      {"big5", "\xa4\xa4\xa4\xe5", "\xe4\xb8\xad\xe6\x96\x87"},
  };
  // The charset is streamed into each failure message, so a failing row can be told apart from one
  // that shares its bytes.
  for (const auto& c : cases) {
    const CConversion converted = ConvertToUtf8(c.bytes, c.charset);
    EXPECT_EQ(converted.text, c.utf8) << c.charset;
    EXPECT_TRUE(converted.known) << c.charset;
  }
}

// The rows are: an unknown name; a name longer than the 40-character comparison key, which is
// treated as no charset; "utf-8" followed by a NUL and one more character, which does not match
// "utf8" because a NUL is not stripped; and the empty name. Only the empty name counts as known.
// In every row the 8-bit byte is read as Windows-1252.
TEST(Charset, AnUnknownCharsetReadsAsWindows1252AndSaysSo) {
  const struct {
    std::string charset;
    bool known;
  } cases[] = {{"x-unknown", false},
               {std::string(10240, 'a'), false},
               {std::string("utf-8\0x", 7), false},
               {"", true}};
  // The failure message shows the name's size rather than the name, since one name is 10240
  // characters long and another holds a NUL.
  for (const auto& c : cases) {
    const CConversion converted = ConvertToUtf8("caf\xe9", c.charset);
    EXPECT_EQ(converted.text, "caf\xc3\xa9");
    EXPECT_EQ(converted.known, c.known) << c.charset.size();
  }
}

}  // namespace tw::mime
