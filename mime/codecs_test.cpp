#include "codecs.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::mime {

TEST(Codecs, Base64IsTolerantOfWhatMailDoesToIt) {
  const struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"SGVsbG8sIHdvcmxkIQ==", "Hello, world!"},
      {"SGVs\r\nbG8s\r\n IHdv cmxk IQ==", "Hello, world!"},  // line breaks and blanks
      {"SGV*sbG8$", "Hello"},                                // characters outside the alphabet
      {"SGVsbG8", "Hello"},                                  // no padding
      {"SGVsbA==trailing", "Hell"},                          // nothing after the pad
      {"QQ", "A"},
      {"QUI", "AB"},
      {"Q", ""},  // a lone character makes no byte
      {"", ""},
      {"AAEC/w==", std::string("\x00\x01\x02\xff", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.in), c.out) << c.in;
}

TEST(Codecs, QuotedPrintableKeepsWhatItCannotRead) {
  const struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"Gr=C3=BC=C3=9Fe",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"lower =c3=bc", "lower \xc3\xbc"},
      {"soft=\r\nbreak", "softbreak"},
      {"soft=\nbreak", "softbreak"},
      {"soft=  \r\nbreak", "softbreak"},     // blanks after the soft break's "="
      {"line  \r\nnext", "line\r\nnext"},    // trailing blanks go
      {"bad =ZZ and =4", "bad =ZZ and =4"},  // kept as written
      {"end =", "end "},                     // "=" at the very end: a soft break
      {"a=3D=3d", "a=="},
      {"no break", "no break"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeQuotedPrintable(c.in), c.out) << c.in;
}

TEST(Codecs, QEncodingTurnsUnderscoresIntoSpaces) {
  EXPECT_EQ(DecodeQ("Gr=C3=BC=C3=9Fe_aus_K=c3=b6ln"),
            "Gr\xc3\xbc\xc3\x9f"
            "e aus K\xc3\xb6ln");
  EXPECT_EQ(DecodeQ("a=5Fb=X"), "a_b=X");
  EXPECT_EQ(DecodeQ("=4"), "=4");
}

TEST(Codecs, Base64EncodingRoundTrips) {
  EXPECT_EQ(EncodeBase64("Hello, world!"), "SGVsbG8sIHdvcmxkIQ==");
  EXPECT_EQ(EncodeBase64("AB"), "QUI=");
  EXPECT_EQ(EncodeBase64(""), "");
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (std::size_t n = 0; n <= 5; ++n)
    EXPECT_EQ(DecodeBase64(EncodeBase64(all.substr(n))), all.substr(n)) << n;
}

TEST(Codecs, QuotedPrintableEncodingKeepsLinesShortAndRoundTrips) {
  const struct {
    std::string in;
    std::string out;  // empty: only the round trip and the line lengths are checked
  } cases[] = {
      {"Gr\xc3\xbc\xc3\x9f"
       "e = 1\r\n",
       "Gr=C3=BC=C3=9Fe =3D 1\r\n"},
      {"trailing blank \r\ntab\t", "trailing blank=20\r\ntab=09"},
      {"lone\rCR and\nLF", "lone=0DCR and=0ALF"},
      {".\r\n", ".\r\n"},
      {std::string(200, 'a') + "\r\n" + std::string(100, '\xe9'), ""},
      {std::string(75, 'x') + "\xe9", ""},           // an escape that does not fit goes to the next line
      {std::string(76, 'x'), std::string(76, 'x')},  // the last character may take column 76
  };
  for (const auto& c : cases) {
    const std::string encoded = EncodeQuotedPrintable(c.in);
    if (!c.out.empty()) {
      EXPECT_EQ(encoded, c.out);
    }
    EXPECT_EQ(DecodeQuotedPrintable(encoded), c.in) << encoded;
    std::size_t start = 0;
    for (std::size_t end; (end = encoded.find("\r\n", start)) != std::string::npos; start = end + 2)
      EXPECT_LE(end - start, 76u) << encoded;
    EXPECT_LE(encoded.size() - start, 76u) << encoded;
    for (char ch : encoded) EXPECT_TRUE(ch == '\r' || ch == '\n' || (ch >= ' ' && ch < 0x7f)) << encoded;
  }
}

}  // namespace tw::mime
