/*
 * Tests CTidereadDoc by opening messages from text or from files and checking the header texts,
 * the shown text, the page built from it, the remote-content block, the limits on page growth and
 * the file open and save paths. Most checks are table driven: kMessages pairs each raw message
 * with the headers and shown text it must give, and the page is rebuilt from that shown text to
 * compare. File tests go through a fixture that writes into its own temporary folder per test.
 * Dates are formatted as UTC through Utc() so expected date texts do not depend on the machine's
 * time zone.
 */
#include "tideread_doc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>

#include "file_access.h"
#include "message_page.h"

namespace tw::viewer {
namespace {

// Date formatting that treats UTC as local time, so a Date header of 10:00 at -0500 is expected as
// 03:00 PM in the "plain" case.
CDateFormatting Utc() {
  CDateFormatting dates;
  // Both branches report success as true: gmtime_s returns zero on success, while gmtime_r returns
  // null on failure.
  dates.toLocal = [](std::time_t utc, std::tm& local) {
#ifdef _WIN32
    return gmtime_s(&local, &utc) == 0;
#else
    return gmtime_r(&utc, &local) != nullptr;
#endif
  };
  return dates;
}

// One table row: a raw message and what opening it must give.
struct CMessageCase {
  const char* name;
  const char* message;
  CHeaderTexts headers;
  // Chooses how the expected page is built from shown: HTML pages are the charset line plus shown,
  // plain pages come from PlainTextPageOf.
  bool html;
  const char* shown;  // the text that went into the page
};

// Each row checks one rule. Address lists show display names where given, else the address, joined
// by "; ". A part marked attachment is skipped in any letter case. Base64 skips characters outside
// its alphabet and stops at padding, so "AAAA" after "=" adds nothing. A nested multipart is not
// searched for text, and Windows-1252 is assumed when no charset is given and the bytes are not
// UTF-8. In the multipart rows the line break before a boundary belongs to the boundary, so no
// trailing "<BR />" appears.
const CMessageCase kMessages[] = {
    {"plain",
     "From: Ann Lee <ann@example.com>\r\n"
     "To: \"Smith, Bob\" <bob@example.com>, carl@example.com,\r\n  Dee <dee@example.com>\r\n"
     "Cc: \"Eve \\(home\\)\" <eve@example.com>\r\n"
     "Subject: Hello\r\n"
     "Date: Thu, 17 Dec 2026 10:00:00 -0500\r\n"
     "\r\n"
     "Hi <Bob> & all\r\nsee http://example.com/x\r\n",
     {"Ann Lee <ann@example.com>", "Thursday, December 17, 2026 03:00 PM",
      "Smith, Bob; carl@example.com; Dee", "Eve (home)", "Hello"},
     false,
     "Hi &lt;Bob&gt; &amp; all<BR />see <A href=\"http://example.com/x\">http://example.com/x</A><BR />"},
    {"quoted-printable plain",
     "Subject: QP\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
     "quoted-printable\r\n\r\n"
     "caf=C3=A9 =3D ok=\r\nsoft\r\n",
     {"", "", "", "", "QP"},
     false,
     "caf\xC3\xA9 = oksoft<BR />"},
    {"plain without transfer encoding",
     "Content-Type: text/plain\r\n\r\ncaf=C3=A9\r\n",
     {},
     false,
     "caf=C3=A9<BR />"},
    {"ISO-8859-1 plain",
     "Content-Type: text/plain; charset=\"ISO-8859-1\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\nd\xE9j\xE0 "
     "vu\r\n",
     {},
     false,
     "d\xC3\xA9j\xC3\xA0 vu<BR />"},
    {"no charset, not UTF-8: Windows-1252",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\ncaf\xE9 \x80\r\n--b--\r\n",
     {},
     false,
     "caf\xC3\xA9 \xE2\x82\xAC"},
    {"no charset, valid UTF-8",
     "Content-Type: text/plain\r\n\r\nna\xC3\xAFve\r\n",
     {},
     false,
     "na\xC3\xAF"
     "ve<BR />"},
    {"bad base64",
     "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n!!SGVs*bG8=###=\r\nAAAA\r\n",
     {},
     false,
     "Hello"},
    {"no content type: body as it is",
     "Content-Transfer-Encoding: base64\r\n\r\nSGk=\r\n",
     {},
     false,
     "SGk=<BR />"},
    {"HTML",
     "Subject: H\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
     "<p onclick=\"x()\">Hi</p><script>alert(1)</script>\r\n",
     {"", "", "", "", "H"},
     true,
     "<p>Hi</p>\r\n"},
    {"multipart/alternative: HTML wins",
     "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
     "--b1\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
     "--b1\r\nContent-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
     "quoted-printable\r\n\r\n"
     "<b>caf=E9</b>\r\n"
     "--b1--\r\n",
     {},
     true,
     "<b>caf\xC3\xA9</b>"},
    {"multipart/mixed with the only text nested",
     "Content-Type: multipart/mixed; boundary=outer\r\n\r\n"
     "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n"
     "--inner\r\nContent-Type: text/plain\r\n\r\nnested\r\n--inner--\r\n"
     "--outer\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAA\r\n"
     "--outer--\r\n",
     {},
     false,
     ""},
    {"attachments skipped by their disposition type",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
     "--b\r\nContent-Type: text/html\r\nContent-Disposition: attachment; "
     "filename=\"page.html\"\r\n\r\n<b>no</b>\r\n"
     "--b\r\nContent-Type: text/plain\r\nContent-Disposition: ATTACHMENT\r\n\r\nnot this\r\n"
     "--b\r\nContent-Type: text/plain\r\nContent-Disposition: inline\r\n\r\nthis one\r\n"
     "--b--\r\n",
     {},
     false,
     "this one"},
    {"untyped part counts as plain text",
     "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nbare part\r\n--b--\r\n",
     {},
     false,
     "bare part"},
    {"encoded words",
     "From: =?ISO-8859-1?Q?Andr=E9?= <andre@example.com>\r\n"
     "To: =?UTF-8?B?SsO8cmdlbg==?= <j@example.com>\r\n"
     "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= =?UTF-8?Q?_aus_Bern?=\r\n"
     "\r\nx\r\n",
     {"Andr\xC3\xA9 <andre@example.com>", "", "J\xC3\xBCrgen", "",
      "Gr\xC3\xBC\xC3\x9F"
      "e aus Bern"},
     false,
     "x<BR />"},
    {"xMapiDate replaces Date",
     "Date: Thu, 17 Dec 2026 10:00:00 -0500\r\nxMapiDate: 12/17/2026 10:00\r\n\r\n",
     {"", "12/17/2026 10:00", "", "", ""},
     false,
     ""},
    {"header only, no blank line",
     "From: a@example.com\r\nSubject:\r\n",
     {"a@example.com", "", "", "", ""},
     false,
     ""},
    {"not a message at all", "\x01\x02<<<>>>\r\n\r\n<b>\r\n", {}, false, "&lt;b&gt;<BR />"},
};

// Every row is opened in a fresh document, so no state carries over between cases.
TEST(CTidereadDoc, MessagesGiveTheirHeaderTextsAndPage) {
  for (const auto& c : kMessages) {
    CTidereadDoc doc;
    doc.OpenText(std::string(c.message), "+0", Utc());
    EXPECT_EQ(doc.Headers().from, c.headers.from) << c.name;
    EXPECT_EQ(doc.Headers().received, c.headers.received) << c.name;
    EXPECT_EQ(doc.Headers().to, c.headers.to) << c.name;
    EXPECT_EQ(doc.Headers().cc, c.headers.cc) << c.name;
    EXPECT_EQ(doc.Headers().subject, c.headers.subject) << c.name;
    EXPECT_EQ(doc.ShownText(), c.shown) << c.name;
    // The expected plain page uses the same "+0" font size passed to OpenText.
    const std::string page =
        c.html ? std::string(kPageCharsetLine) + c.shown : PlainTextPageOf(c.shown, "+0");
    EXPECT_EQ(doc.Page(), page) << c.name;
    // The message text must come back byte for byte, including the CRLFs the rows already use.
    EXPECT_EQ(doc.MessageText(), c.message) << c.name;
  }
}

// An empty Subject header still counts as present; opening a second message on the same document
// must clear the earlier answer.
TEST(CTidereadDoc, SubjectNamesTheWindowOnlyWhenPresent) {
  CTidereadDoc doc;
  doc.OpenText(std::string("Subject:\r\n\r\nx"), "+0");
  EXPECT_TRUE(doc.HasSubject());
  doc.OpenText(std::string("From: a@example.com\r\n\r\nx"), "+0");
  EXPECT_FALSE(doc.HasSubject());
}

// "\r\nhi" has an empty header block, so "hi" is the whole body; the font size text goes into the
// page unchanged.
TEST(CTidereadDoc, PlainPageUsesTheFontSize) {
  CTidereadDoc doc;
  doc.OpenText(std::string("\r\nhi"), "5");
  EXPECT_EQ(doc.Page(), PlainTextPageOf("hi", "5"));
  EXPECT_NE(doc.Page().find("<font size=\"5\">"), std::string::npos);
}

// The https image is removed until ShowRemoteContent, while the cid: image stays throughout.
// Opening again, even the same message, blocks remote content again, and a page with nothing
// remote reports it is not blocked.
TEST(CTidereadDoc, RemoteContentStaysOutUntilAskedForThisMessage) {
  const std::string message =
      "Content-Type: text/html\r\n\r\n<img src=\"https://example.com/p.gif\"><img src=\"cid:a\">\r\n";
  CTidereadDoc doc;
  doc.OpenText(message, "+0");
  EXPECT_TRUE(doc.RemoteContentBlocked());
  EXPECT_EQ(doc.Page().find("https://example.com/p.gif"), std::string::npos);
  EXPECT_NE(doc.Page().find("cid:a"), std::string::npos);

  doc.ShowRemoteContent();
  EXPECT_FALSE(doc.RemoteContentBlocked());
  EXPECT_NE(doc.Page().find("<img src=\"https://example.com/p.gif\">"), std::string::npos);

  doc.OpenText(message, "+0");
  EXPECT_TRUE(doc.RemoteContentBlocked());
  EXPECT_EQ(doc.Page().find("https://example.com/p.gif"), std::string::npos);

  doc.OpenText(std::string("Content-Type: text/html\r\n\r\n<img src=\"cid:a\">"), "+0");
  EXPECT_FALSE(doc.RemoteContentBlocked());
}

// A mebibyte of tabs: the page must stay below four times the body size, and the shown text must
// end with the notice that the rest was cut.
TEST(CTidereadDoc, PlainTextThatWouldGrowTooMuchIsCut) {
  const std::string body(std::size_t{1} << 20, '\t');
  CTidereadDoc doc;
  doc.OpenText("\r\n" + body, "+0");
  EXPECT_LT(doc.Page().size(), 4 * body.size());
  EXPECT_NE(doc.ShownText().find("[The rest of this message is too long to show.]"), std::string::npos);
}

// Only whole pieces are added, never past bytes: a 3-byte piece and 10 bytes give 9 bytes.
std::string Repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() + piece.size() <= bytes) text += piece;
  return text;
}

// Each case is built so that plain escaping or link making would grow the page the most: brackets
// to escape, links with tabs or ampersands, quotes, empty attributes and style text.
TEST(CTidereadDoc, NoBodyGrowsItsPagePastTwiceItsSizeAndAMegabyte) {
  constexpr std::size_t kBody = std::size_t{1} << 20;
  const std::string html = "Content-Type: text/html\r\n\r\n";
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"shares, each a link", "\r\n" + Repeated("\\\\ ", kBody)},
      {"addresses of tabs", "\r\n" + Repeated("http://\t\t\t\t\n", kBody)},
      {"ampersands in addresses", "\r\n" + Repeated("ftp://&&&&&&&&&&&&&&&& ", kBody)},
      {"brackets in HTML text", html + std::string(kBody, '<')},
      {"quotes in an attribute", html + "<p title='" + std::string(kBody - 12, '"') + "'>x"},
      {"attributes without values", html + "<p" + Repeated(" a", kBody - 4) + ">"},
      {"brackets in a style sheet", html + "<style>" + std::string(kBody - 16, '<') + "</style>"},
  };
  for (const auto& c : cases) {
    CTidereadDoc doc;
    doc.OpenText(c.message, "+0");
    // With kBody at 1,048,576 the limit is 2,097,152 + 1,048,576 + 256 = 3,145,984 bytes, and it
    // must hold again after remote content is shown.
    EXPECT_LE(doc.Page().size(), 2 * kBody + (std::size_t{1} << 20) + 256) << c.name;
    EXPECT_NE(doc.ShownText().find("[The rest of this message is too long to show.]"), std::string::npos)
        << c.name;
    doc.ShowRemoteContent();
    EXPECT_LE(doc.Page().size(), 2 * kBody + (std::size_t{1} << 20) + 256) << c.name;
  }
}

// The UTF-8 byte order mark must open both a plain page and an HTML page.
TEST(CTidereadDoc, PagesStartWithAUtf8ByteOrderMark) {
  for (const char* message : {"Subject: s\r\n\r\nplain", "Content-Type: text/html\r\n\r\n<p>html"}) {
    CTidereadDoc doc;
    doc.OpenText(std::string(message), "+0");
    EXPECT_EQ(doc.Page().substr(0, 3), "\xEF\xBB\xBF") << message;
  }
}

// Each test writes into a folder named from a hash of its own test name, so tests never share
// files; TearDown removes it.
class CTidereadDocFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("tideread_doc_test_" + std::to_string(std::hash<std::string>()(
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name())));
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload reports failure instead of throwing, so a failed cleanup never fails
    // the test.
    std::filesystem::remove_all(m_dir, ignored);
  }
  std::string Write(const char* name, const std::string& bytes) {
    const std::string path = (m_dir / name).u8string();
    // The path is returned even when the file could not be created, so the later Open fails on it.
    const CFilePtr file = OpenFile(path, "wb");
    if (file) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    return path;
  }
  static std::string Read(const std::string& path) {
    std::string bytes;
    if (const CFilePtr file = OpenFile(path, "rb")) {
      char buffer[4096];
      // Reads in 4096-byte chunks until fread returns 0; a file that fails to open reads as empty.
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        bytes.append(buffer, got);
    }
    return bytes;
  }
  std::filesystem::path m_dir;
};

// LF becomes CRLF, an existing CRLF is kept, a lone CR stays as it is, a final line without a
// break gains one, and an empty file stays empty.
TEST_F(CTidereadDocFile, LinesAreJoinedWithCrLf) {
  const struct {
    const char* file;
    const char* text;
  } cases[] = {
      {"Subject: a\n\nx\ny", "Subject: a\r\n\r\nx\r\ny\r\n"},
      {"Subject: a\r\n\r\nx\r\n", "Subject: a\r\n\r\nx\r\n"},
      {"a\rb\n", "a\rb\r\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    CTidereadDoc doc;
    std::string error;
    ASSERT_TRUE(doc.Open(Write("m.txt", c.file), "+0", error)) << error;
    EXPECT_EQ(doc.MessageText(), c.text) << c.file;
  }
}

// Both a missing file and an oversized one must fail with their exact error text and leave the
// earlier message's headers and shown text in place.
TEST_F(CTidereadDocFile, RefusedFilesLeaveTheDocumentAsItWas) {
  CTidereadDoc doc;
  std::string error;
  ASSERT_TRUE(doc.Open(Write("m.txt", "Subject: kept\n\nbody\n"), "+0", error));

  const std::string missing = (m_dir / "missing.txt").u8string();
  EXPECT_FALSE(doc.Open(missing, "+0", error));
  EXPECT_EQ(error, "Unable to open temp file " + missing);
  EXPECT_EQ(doc.Headers().subject, "kept");

  const std::string large = Write("large.txt", "");
  // Growing the file with resize_file makes it one byte over the limit without writing its
  // contents.
  std::filesystem::resize_file(large, CTidereadDoc::kMaxMessageBytes + 1);
  EXPECT_FALSE(doc.Open(large, "+0", error));
  EXPECT_EQ(error, "The message file " + large + " is too large to show.");
  EXPECT_EQ(doc.Headers().subject, "kept");
  EXPECT_EQ(doc.ShownText(), "body<BR />");
}

// Saving without the whole message writes only the shown fragment, escaped and without the page
// head; saving the whole message writes the text with CRLFs. A folder that does not exist makes
// Save return false.
TEST_F(CTidereadDocFile, SaveWritesTheShownTextOrTheWholeMessage) {
  CTidereadDoc doc;
  std::string error;
  ASSERT_TRUE(doc.Open(Write("m.txt", "Subject: s\n\na<b\n"), "+0", error));
  const std::string shown = (m_dir / "shown.htm").u8string();
  const std::string whole = (m_dir / "whole.htm").u8string();
  ASSERT_TRUE(doc.Save(shown, false));
  ASSERT_TRUE(doc.Save(whole, true));
  EXPECT_EQ(Read(shown), "a&lt;b<BR />");
  EXPECT_EQ(Read(whole), "Subject: s\r\n\r\na<b\r\n");
  EXPECT_FALSE(doc.Save((m_dir / "no" / "such" / "folder.htm").u8string(), false));
}

// DeleteContents must leave the message text empty.
TEST(CTidereadDoc, DeleteContentsEmptiesTheMessageText) {
  CTidereadDoc doc;
  doc.OpenText(std::string("Subject: s\r\n\r\nx"), "+0");
  ASSERT_EQ(doc.MessageText(), "Subject: s\r\n\r\nx");
  doc.DeleteContents();
  EXPECT_EQ(doc.MessageText(), "");
}

}  // namespace
}  // namespace tw::viewer
