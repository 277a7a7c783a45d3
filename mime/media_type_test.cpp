/*
 * Tests for the media type and disposition readers: names mapped to kinds without case, type,
 * subtype and parameter parsing from messy field bodies, RFC 2231 joins of sectioned and encoded
 * file names, bounds on large fields, and the conversion of parameter values to UTF-8.
 */
#include "media_type.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::mime {

TEST(MediaType, NamesGiveKindsWithoutCase) {
  EXPECT_EQ(TypeFromName("TEXT"), EType::kText);
  EXPECT_EQ(TypeFromName(" Multipart "), EType::kMultipart);
  EXPECT_EQ(TypeFromName("x-custom"), EType::kUnknown);
  EXPECT_EQ(TypeFromName(""), EType::kNone);
  EXPECT_EQ(SubtypeFromName("Html"), ESubtype::kHtml);
  EXPECT_EQ(SubtypeFromName("RFC822"), ESubtype::kRfc822);
  EXPECT_EQ(SubtypeFromName("alternative"), ESubtype::kAlternative);
  EXPECT_EQ(SubtypeFromName("x-whatever"), ESubtype::kUnknown);
  EXPECT_EQ(EncodingFromName("Quoted-Printable"), EEncoding::kQuotedPrintable);
  EXPECT_EQ(EncodingFromName("BASE64 "), EEncoding::kBase64);
  EXPECT_EQ(EncodingFromName("8Bit"), EEncoding::k8bit);
  EXPECT_EQ(EncodingFromName("x-uuencode"), EEncoding::kUnknown);
  EXPECT_EQ(EncodingFromName(""), EEncoding::kNone);
}

// Each case names one parameter to look up; an empty expected value also covers parameters that
// are absent.
TEST(MediaType, ReadsTypeAndParameters) {
  const struct {
    const char* body;
    const char* type;
    const char* subtype;
    const char* name;
    std::string value;
  } cases[] = {
      {"text/plain; charset=us-ascii (Plain text)", "text", "plain", "charset", "us-ascii"},
      {"Text/HTML;CHARSET=\"UTF-8\"", "Text", "HTML", "charset", "UTF-8"},
      {"multipart/mixed;\r\n\tboundary=\"=_a;b \\\"c\\\"\"", "multipart", "mixed", "boundary", "=_a;b \"c\""},
      {"text / plain ; format = flowed", "text", "plain", "format", "flowed"},
      {"application/octet-stream; name=my file.txt; x=1", "application", "octet-stream", "name",
       "my file.txt"},
      {"text/plain; junk; =nothing; charset=koi8-r", "text", "plain", "charset", "koi8-r"},
      {"text/plain; name=\"unclosed", "text", "plain", "name", "unclosed"},
      {"(comment) image/png", "image", "png", "name", ""},
      {"text/(unclosed \\", "", "", "name", ""},  // a comment that ends in an escape
      {"text", "", "", "charset", ""},            // no subtype: no type either
      {"", "", "", "charset", ""},
  };
  for (const auto& c : cases) {
    const CMediaType media = CMediaType::Parse(c.body);
    EXPECT_EQ(media.TypeName(), c.type) << c.body;
    EXPECT_EQ(media.SubtypeName(), c.subtype) << c.body;
    EXPECT_EQ(media.Value(c.name), c.value) << c.body;
  }
}

TEST(MediaType, JoinsRfc2231FileNames) {
  const struct {
    const char* body;
    std::string value;
    const char* charset;
    const char* language;
  } cases[] = {
      {"attachment; filename=\"plain.txt\"", "plain.txt", "", ""},
      {"attachment; filename*=UTF-8''Gr%C3%BC%c3%9Fe.txt",
       "Gr\xc3\xbc\xc3\x9f"
       "e.txt",
       "UTF-8", ""},
      {"attachment; filename*=iso-8859-1'de'K%F6ln.pdf", "K\xf6ln.pdf", "iso-8859-1", "de"},
      // Sections in any order, plain and encoded mixed; only the first carries charset and language.
      {"attachment; filename*1=\" two \"; filename*0*=utf-8'en'one%20; filename*2*=%E2%82%AC",
       "one  two \xe2\x82\xac", "utf-8", "en"},
      // A missing section ends the value; the extended value wins over the plain one.
      {"attachment; filename=\"fallback\"; filename*0=a; filename*2=c", "a", "", ""},
      {"attachment; filename*=no-quotes%41", "no-quotesA", "", ""},
      {"attachment; filename*=utf-8''bad%zz%4", "bad%zz%4", "utf-8", ""},
      {"attachment; filename*999999=x; filename=ok", "ok", "", ""},
  };
  for (const auto& c : cases) {
    const CDisposition disposition = CDisposition::Parse(c.body);
    EXPECT_TRUE(disposition.IsAttachment()) << c.body;
    ASSERT_NE(disposition.Filename(), nullptr) << c.body;
    EXPECT_EQ(disposition.Filename()->value, c.value) << c.body;
    EXPECT_EQ(disposition.Filename()->charset, c.charset) << c.body;
    EXPECT_EQ(disposition.Filename()->language, c.language) << c.body;
  }
}

TEST(MediaType, BoundsParametersFromAHugeField) {
  const std::string huge(10 * 1024, 'x');
  // A 10 KiB charset is kept whole, as no bound on a single parameter value applies here.
  const CMediaType media = CMediaType::Parse("text/plain; charset=" + huge);
  EXPECT_EQ(media.Charset(), huge);
  std::string many = "text/plain";
  for (int i = 0; i < 5000; ++i) many += "; p" + std::to_string(i) + "=v";
  // 5000 distinct names are read, but only the first kMaxParameters are kept.
  EXPECT_EQ(CMediaType::Parse(many).Parameters().size(), CParameterizedField::kMaxParameters);
}

}  // namespace tw::mime

namespace tw::mime {

// Raw 8-bit bytes without a charset come out as the same UTF-8 as the iso-8859-1 case, and an
// encoded word is passed through untouched.
TEST(MediaType, DecodedValueConvertsFromTheParametersCharset) {
  const struct {
    const char* body;
    const char* decoded;
  } cases[] = {
      {"attachment; filename*=iso-8859-1'de'K%F6ln.pdf", "K\xc3\xb6ln.pdf"},
      {"attachment; filename*=UTF-8''%E2%82%AC.txt", "\xe2\x82\xac.txt"},
      {"attachment; filename=\"K\xc3\xb6ln.pdf\"", "K\xc3\xb6ln.pdf"},  // raw UTF-8 stays
      {"attachment; filename=\"K\xf6ln.pdf\"", "K\xc3\xb6ln.pdf"},      // raw 8-bit: the fallback
      {"attachment; filename=\"=?UTF-8?Q?a?=\"", "=?UTF-8?Q?a?="},      // for the caller's decoder
  };
  for (const auto& c : cases)
    EXPECT_EQ(CDisposition::Parse(c.body).Filename()->DecodedValue(), c.decoded) << c.body;
}

}  // namespace tw::mime
