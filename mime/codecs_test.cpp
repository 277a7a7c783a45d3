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

}  // namespace tw::mime
