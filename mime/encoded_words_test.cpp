/*
 * Tests DecodeHeaderText with a table of header texts, checks that unknown charsets are reported,
 * and runs very large and unclosed inputs that must finish. It then encodes texts with
 * EncodeHeaderWords and checks that each word fits its length and decodes back both alone and
 * joined. Each case carries a why string that is printed when it fails.
 */
#include "encoded_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::mime {

TEST(EncodedWords, HeaderTextsComeOutAsAPersonReadsThem) {
  const struct {
    const char* why;
    std::string header;
    std::string text;
  } cases[] = {
      {"base64 UTF-8", "=?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=",
       "Gr\xc3\xbc\xc3\x9f"
       "e aus K\xc3\xb6ln"},
      {"Q with underscores and escapes", "=?iso-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=",
       "Gr\xc3\xbc\xc3\x9f"
       "e aus K\xc3\xb6ln"},
      {"lower-case letters", "=?utf-8?q?caf=C3=A9?= =?utf-8?b?w6k=?=", "caf\xc3\xa9\xc3\xa9"},
      {"mixed with plain text", "Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= und Tsch=C3=BCss",
       "Re: Gr\xc3\xbc\xc3\x9f"
       "e und Tsch=C3=BCss"},
      {"blanks between words go", "=?UTF-8?Q?a?=  \t =?UTF-8?Q?b?=", "ab"},
      {"a folded line between words", "=?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?=", "ab"},
      {"blanks before and after text stay", "x =?UTF-8?Q?a?= y =?UTF-8?Q?b?= z", "x a y b z"},
      {"an encoded blank stays", "=?UTF-8?Q?a_?= =?UTF-8?Q?b?=", "a b"},
      {"words of two charsets", "=?iso-8859-2?Q?=B3?= =?koi8-r?B?8NLJ18XU?=",
       "\xc5\x82\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
      {"a character split over two words", "=?UTF-8?B?R3LD?= =?UTF-8?B?vA==?=", "Gr\xc3\xbc"},
      {"a character split over B and Q",
       "=?utf-8?b?w6k=?= =?UTF-8?Q?=C3?= =?utf-8?Q?=A9?=", "\xc3\xa9\xc3\xa9"},
      {"a language part", "=?UTF-8*de?Q?Gr=C3=BC=C3=9Fe?=",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"a name in quotes is decoded too", "\"=?UTF-8?Q?J=C3=BCrgen?=\"", "\"J\xc3\xbcrgen\""},
      {"a decoded line break is a space", "=?UTF-8?Q?a=0D=0Ab=00c?=", "a  b c"},
      {"unknown encoding letter", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
      {"unterminated", "=?UTF-8?Q?abc", "=?UTF-8?Q?abc"},
      {"no closing ?=", "=?UTF-8?Q?abc? rest", "=?UTF-8?Q?abc? rest"},
      {"a blank inside the word", "=?UTF-8?Q?a b?=", "=?UTF-8?Q?a b?="},
      {"invalid base64", "=?UTF-8?B?R3L*vA==?=", "=?UTF-8?B?R3L*vA==?="},
      {"base64 of a bad length", "=?UTF-8?B?R3LDv?=", "=?UTF-8?B?R3LDv?="},
      {"no charset", "=??Q?a?=", "=??Q?a?="},
      {"an invalid word keeps its blanks", "=?UTF-8?Q?a?= =?UTF-8?X?b?=", "a =?UTF-8?X?b?="},
      {"raw UTF-8 outside words",
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"raw 8-bit outside words is Windows-1252",
       "Gr\xfc\xdf"
       "e \x80",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac"},
      {"invalid UTF-8 in a word", "=?UTF-8?Q?a=FFb?=",
       "a\xef\xbf\xbd"
       "b"},
      {"empty", "", ""},
  };
  // Every charset in this table is known, so no case may report one.
  for (const auto& c : cases) {
    const CDecodedText decoded = DecodeHeaderText(c.header);
    EXPECT_EQ(decoded.text, c.text) << c.why;
    EXPECT_TRUE(decoded.unknownCharsets.empty()) << c.why;
  }
}

// The first two words share a charset (case aside), so they are converted as one run and reported
// once, under the first spelling, and "_ok" gives " ok". The utf-8 word flushes that run. The B
// word "gA==" is the byte 0x80, which Windows-1252 reads as the euro sign.
TEST(EncodedWords, UnknownCharsetsAreReadAsWindows1252AndReported) {
  const CDecodedText decoded =
      DecodeHeaderText("=?x-martian?Q?caf=E9?= =?X-Martian?Q?_ok?= =?utf-8?Q?=C3=A9?= =?x-venusian?B?gA==?=");
  EXPECT_EQ(decoded.text, "caf\xc3\xa9 ok\xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(decoded.unknownCharsets, (std::vector<std::string>{"x-martian", "x-venusian"}));
}

TEST(EncodedWords, HugeWordsAndCharsetNamesTakeLinearTime) {
  // A megabyte-long word, a 10 KB charset name, and a megabyte of starts that never close:
  // quadratic work on any of them would not end within the test's time.
  const std::string big = "=?UTF-8?B?" + std::string(1 << 20, 'Q') + "?=";
  // 1 << 20 unpadded base64 characters give (1 << 20) / 4 * 3 bytes, which shows the word was
  // decoded and not kept as written.
  const CDecodedText decoded = DecodeHeaderText(big);
  EXPECT_EQ(decoded.text.size(), (std::size_t{1} << 20) / 4 * 3);

  const std::string name(10240, 'c');
  // Both words carry the same 10240-byte name, so they form a single run and one report, cut to
  // kMaxReportedCharsetBytes.
  const CDecodedText named = DecodeHeaderText("=?" + name + "?Q?a?= =?" + name + "?Q?b?=");
  EXPECT_EQ(named.text, "ab");
  ASSERT_EQ(named.unknownCharsets.size(), 1u);
  EXPECT_EQ(named.unknownCharsets[0].size(), kMaxReportedCharsetBytes);

  std::string starts;
  // From each "=?a?q?b" start, the encoded part stops at the next "?", which is followed by "a"
  // and not "=". No word ever closes, and the whole text comes back unchanged.
  for (int i = 0; i < 100000; ++i) starts += "=?a?q?b";
  const CDecodedText open = DecodeHeaderText(starts);
  EXPECT_EQ(open.text, starts);

  // Invalid UTF-8 is read as Windows-1252, and the output stays within three bytes for each input
  // byte.
  std::string invalid(1 << 20, '\xff');
  EXPECT_LE(DecodeHeaderText(invalid).text.size(), invalid.size() * 3);
}

// Each word must fit its budget and no word after the first may be empty. Each must decode alone
// with no unknown charset, and the words joined by folding white space must decode to the text,
// because blanks between words are dropped.
TEST(EncodedWords, EncodedWordsDecodeBackOneByOne) {
  const std::string euro = "\xe2\x82\xac";
  const std::string smile = "\xf0\x9f\x98\x80";
  // In the tie case, the 32 bytes take 44 characters either way. In Q that is 26 literals or
  // spaces, four specials at 3 and the two bytes of é at 3 each; in base64 it is (32 + 2) / 3 * 4.
  const struct {
    const char* why;
    std::string text;
    std::size_t firstWordChars;
    std::string first;  // the expected first word, when given
  } cases[] = {
      {"mostly ASCII takes Q", "Notes for Jos\xc3\xa9?", 75, "=?UTF-8?Q?Notes_for_Jos=C3=A9=3F?="},
      {"mostly non-ASCII takes B", euro + euro + euro, 75, "=?UTF-8?B?4oKs4oKs4oKs?="},
      {"phrase specials are escaped; a tie takes Q", "Jonathan Alexander \"Doe\", Jr. \xc3\xa9", 75,
       "=?UTF-8?Q?Jonathan_Alexander_=22Doe=22=2C_Jr=2E_=C3=A9?="},
      {"long text over many words", std::string(40, 'x') + euro + std::string(120, 'y') + "\xc3\xa9", 75, ""},
      {"four-byte characters never split", std::string(30, 'z') + smile + smile + smile + smile + smile, 40,
       ""},
      {"B text never split",
       euro + smile + euro + smile + euro + smile + euro + smile + euro + smile + euro + smile + euro +
           smile + euro + smile + euro + smile,
       67, ""},
      {"no room for a character: an empty first word", euro + euro, 15, ""},
  };
  for (const auto& c : cases) {
    const auto words = EncodeHeaderWords(c.text, c.firstWordChars);
    ASSERT_FALSE(words.empty()) << c.why;
    if (!c.first.empty()) {
      EXPECT_EQ(words[0], c.first) << c.why;
    }
    std::string joined, separately;
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_LE(words[i].size(), i == 0 ? c.firstWordChars : kMaxEncodedWordChars) << c.why;
      if (i > 0) {
        EXPECT_FALSE(words[i].empty()) << c.why;
      }
      const auto alone = DecodeHeaderText(words[i]);
      EXPECT_TRUE(alone.unknownCharsets.empty()) << c.why;
      separately += alone.text;
      joined += (joined.empty() ? "" : "\r\n ") + words[i];
    }
    EXPECT_EQ(separately, c.text) << c.why;
    EXPECT_EQ(DecodeHeaderText(joined).text, c.text) << c.why;
  }
  // A budget of 15 is below 12 plus the 4 base64 characters of one euro, so the first word comes
  // out empty.
  EXPECT_EQ(EncodeHeaderWords(euro + euro, 15)[0], "");
}

}  // namespace tw::mime
