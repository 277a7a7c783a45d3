/*
 * Checks the viewer's page building against fixed tables of input and exact expected output: plain
 * text converted to HTML, the whole plain-text page around it, what SafeHtml keeps of message
 * HTML, and which clicked links may be opened. Each test walks its table and compares the result
 * with the expected string or flag one row at a time, so a new rule is covered by adding a row.
 * The tables need no setup and share no state, so the tests can run in any order.
 */
#include "message_page.h"

#include <gtest/gtest.h>

namespace tw::viewer {
namespace {

// One conversion row: text is handed to PlainTextToHtml, and html must match the result byte for
// byte, including the "<BR />" spelling and the capital A tag.
struct CConversionCase {
  const char* text;
  const char* html;
};

TEST(PlainTextToHtml, EscapesBreaksTabsAndLinks) {
  const CConversionCase cases[] = {
      {"a < b > c", "a &lt; b &gt; c"},
      {"fish & chips", "fish &amp; chips"},
      {"typed &lt; here", "typed &amp;lt; here"},
      {"say \"hi\" it's", "say \"hi\" it's"},
      {"a\tb", "a&nbsp;&nbsp;&nbsp;&nbsp;b"},
      {"one\r\ntwo\nthree\rfour", "one<BR />two<BR />three\rfour"},
      {"\r\n\r\n", "<BR /><BR />"},
      {"see http://example.com/a.html now",
       "see <A href=\"http://example.com/a.html\">http://example.com/a.html</A> now"},
      // The closing bracket's entity belongs to the link; the opening one stays outside.
      {"<http://example.com>", "&lt;<A href=\"http://example.com&gt;\">http://example.com&gt;</A>"},
      {"at http://example.com, then.", "at <A href=\"http://example.com,\">http://example.com,</A> then."},
      {"end http://example.com.\r\nnext",
       "end <A href=\"http://example.com.\">http://example.com.</A><BR />next"},
      {"q \"http://example.com/x\"y", "q \"<A href=\"http://example.com/x\">http://example.com/x</A>\"y"},
      {"'https://example.com'", "'<A href=\"https://example.com\">https://example.com</A>'"},
      {"http://example.com/?a=1&b=2",
       "<A href=\"http://example.com/?a=1&amp;b=2\">http://example.com/?a=1&amp;b=2</A>"},
      {"mailto:ann@example.com", "<A href=\"mailto:ann@example.com\">mailto:ann@example.com</A>"},
      {"\\\\server\\share x", "<A href=\"\\\\server\\share\">\\\\server\\share</A> x"},
      // Tabs are spaces by the time addresses are linked, so they do not end one.
      {"ftp://a\tb", "<A href=\"ftp://a&nbsp;&nbsp;&nbsp;&nbsp;b\">ftp://a&nbsp;&nbsp;&nbsp;&nbsp;b</A>"},
      {"news://a b", "<A href=\"news://a\">news://a</A> b"},
      // One address is linked once, even when another prefix stands inside it.
      {"http://a/?u=ftp://b", "<A href=\"http://a/?u=ftp://b\">http://a/?u=ftp://b</A>"},
      {"HTTP://upper", "HTTP://upper"},
      {"", ""},
  };
  // Streaming c.text into the failure message names the failing row, since the loop keeps no
  // index.
  for (const auto& c : cases) {
    EXPECT_EQ(PlainTextToHtml(c.text), c.html) << c.text;
  }
}

// A recognised size is copied into the font tag, and the text is escaped as PlainTextToHtml does
// it, here "a<b" becoming "a&lt;b".
TEST(PlainTextPage, WrapsTheTextAtAKnownFontSizeOnly) {
  // Every page starts with the byte-order-mark charset line, so each expected page is built as
  // head plus the html, body and font wrapper with its CRLF line ends.
  const std::string head = kPageCharsetLine;
  EXPECT_EQ(PlainTextPage("a<b", "4"),
            head + "<html><body><font size=\"4\">\r\na&lt;b</font></body></html>\r\n");
  // Sizes outside the accepted set fall back to "+0". The empty string, "7" and "1" are rejected,
  // and so is "+1", a signed form other than "+0". The quoted row shows that a size is never
  // copied into the attribute as given, so it cannot close the tag.
  for (const char* size : {"", "7", "+1", "3\"><script>", "1"}) {
    EXPECT_EQ(PlainTextPage("x", size), head + "<html><body><font size=\"+0\">\r\nx</font></body></html>\r\n")
        << size;
  }
}

// One SafeHtml row: the input, whether remote content is allowed, the exact text expected back,
// and the value remoteFound must hold afterwards.
struct CSafeCase {
  const char* html;
  bool allowRemote;
  const char* safe;
  bool remoteFound;
};

// The expected texts show rewriting as well as removal. Kept attributes are written again in
// double quotes, with quotes and angle brackets escaped. Unknown and custom tags pass through, and
// a stray "<" becomes &lt;. A tag left unfinished at the end is dropped. A blocked address inside
// a style value is replaced by "none" instead of taking the whole declaration with it.
TEST(SafeHtml, LeavesNothingThatRunsAndNoRemoteContentUnlessAllowed) {
  // In these rows remoteFound is true only where allowRemote is false and a network reference was
  // dropped. With allowRemote true it stays false, even when an address such as "//host", a share
  // or a local file is still removed. Rows with only cid: or file: addresses leave it false.
  const CSafeCase cases[] = {
      {"<p>Hi <b>there</b></p>", false, "<p>Hi <b>there</b></p>", false},
      {"a<script>alert(1)</script>b", false, "ab", false},
      {"a<SCRIPT src=x.js>var s = '<p>';</SCRIPT >b", false, "ab", false},
      {"<body onload=\"go()\" bgcolor=white>x", false, "<body bgcolor=\"white\">x", false},
      {"<img/src=cid:x/onerror=alert(1)>", false, "<img src=\"cid:x/onerror=alert(1)\">", false},
      {"<a href=\"javascript:alert(1)\" title=t>x</a>", false, "<a title=\"t\">x</a>", false},
      {"<a href=\" &#106;ava&#x73;cript:alert(1)\">x</a>", false, "<a>x</a>", false},
      {"<a href=\"java\tscript:x\">x</a>", false, "<a>x</a>", false},
      {"<a href=\"https://example.com/?a=1&amp;b=2\">x</a>", false,
       "<a href=\"https://example.com/?a=1&amp;b=2\">x</a>", false},
      {"<a href='mailto:a@b'>m</a><a href=file:///c:/x>f</a>", false, "<a href=\"mailto:a@b\">m</a><a>f</a>",
       false},
      {"<meta http-equiv=\"refresh\" content=\"0;url=http://evil\">x", false, "x", false},
      {"<base href=\"http://evil/\">x", false, "x", false},
      {"<object data=x><param name=a value=b>fallback</object>after", false, "after", false},
      {"<iframe src=\"http://evil\"><p>x</p></iframe>after", false, "after", false},
      {"<embed src=x.swf>", false, "", false},
      {"<form action=\"http://evil\">Name <input name=n> <textarea>note</textarea><button>Go</button></form>",
       false, "Name  noteGo", false},
      {"<img src=\"http://example.com/t.gif\" alt=\"t\">", false, "<img alt=\"t\">", true},
      {"<img src=\"//example.com/t.gif\">", false, "<img>", true},
      {"<img src=\"http://example.com/t.gif\" alt=\"t\">", true,
       "<img src=\"http://example.com/t.gif\" alt=\"t\">", false},
      {"<img src=\"cid:part1@example\">", false, "<img src=\"cid:part1@example\">", false},
      {"<img src=\"data:image/png;base64,AAAA\">", true, "<img>", false},
      {"<table background=\"https://example.com/b.png\"><tr><td>x", false, "<table><tr><td>x", true},
      {"<p style=\"color:red;background:url(http://example.com/b.png)\">x", false,
       "<p style=\"color:red;background:none\">x", true},
      {"<p style=\"color:red; width:expression(alert(1)); margin:0\">x", false,
       "<p style=\"color:red;; margin:0\">x", false},
      {"<style>v\\:* {behavior:url(#default#VML);} p {color:red}</style>", false,
       "<style>v\\:* {;} p {color:red}</style>", false},
      {"<p style=\"background:url(\\2f\\2f evil/x)\">x", false, "<p style=\"background:none\">x", false},
      {"<p style=\"background:u\\72l(http://evil/x)\">x", false, "<p style=\"background:none\">x", true},
      {"<style>p{color:red} body{background:url('https://example.com/b.png')}</style>", false,
       "<style>p{color:red} body{background:none}</style>", true},
      {"<style>@import \"http://example.com/s.css\";</style>", false, "<style>;</style>", true},
      {"<link rel=stylesheet href=\"http://example.com/s.css\">x", false, "x", true},
      {"<link rel=stylesheet href=\"http://example.com/s.css\">x", true,
       "<link rel=\"stylesheet\" href=\"http://example.com/s.css\">x", false},
      {"<link rel=import href=\"x.html\">x", true, "x", false},
      {"<!--[if IE]><script>x</script><![endif]-->after", false, "after", false},
      {"<!DOCTYPE html><p>x", false, "<!DOCTYPE html><p>x", false},
      {"<!DOCTYPE x<script>alert(1)</script>>y", false, "alert(1)>y", false},
      {"1 < 2 and <3", false, "1 &lt; 2 and &lt;3", false},
      {"<p title='say \"hi\"'>x", false, "<p title=\"say &quot;hi&quot;\">x", false},
      {"<p title=\"<script>\">x", false, "<p title=\"&lt;script&gt;\">x", false},
      {"<style>p{}<script>x</script></style>", false, "<style>p{}\\3c script>x\\3c /script></style>", false},
      {"<html manifest=\"http://example.com/m\"><p xml:base=\"http://evil/\">x", false, "<html><p>x", true},
      {"<svg><a><set attributeName=href to=\"javascript:x\"/><text>t</text></a></svg>", false,
       "<svg><a><text>t</text></a></svg>", false},
      {"<custom-tag data-x=1>x</custom-tag>", false, "<custom-tag data-x=\"1\">x</custom-tag>", false},
      {"<scr\x01ipt>x</scr\x01ipt>", false, "<scr ipt=\"\">x</scr>", false},
      {"<img src=\"a.png", false, "", false},
      // Browsers drop TAB, CR and LF anywhere in an address: these are "//host".
      {"<link rel=stylesheet href=\"/\t/evil.example/x.css\">x", false, "x", true},
      {"<img src=\"/&#9;/evil.example/t.gif\" alt=a>", false, "<img alt=\"a\">", true},
      {"<link rel=stylesheet href=\"/\r\n/evil.example/x.css\">x", true, "x", false},
      // In a style sheet a line break inside a string ends it, unless escaped: the escape is dropped.
      {"<p style=\"background:url('/\\\n/evil.example/b.png')\">x", false, "<p style=\"background:none\">x",
       true},
      {"<style>@import 'http://example.com/a.css\n;p{background:url(/x.png)}';</style>", true,
       "<style>\n;p{background:none}';</style>", false},
      // Nothing loads from beside the page (the page itself, the message file) but parts of the message.
      {"<link rel=stylesheet href=\"twtmp0.mime\">x", true, "x", false},
      {"<style>@import \"Tidewatch_tmp0.htm\"; @import url(#x); @import url(cid:s@x);</style>", true,
       "<style>; @import none; @import url(cid:s@x);</style>", false},
      {"<img src=\"a.png\" lowsrc=\"file:///c:/x.png\"><img src=\"cid:a@x\">", true,
       "<img><img src=\"cid:a@x\">", false},
      // SVG presentation attributes are style values.
      {"<svg><rect fill=\"url(http://evil.example/p#g)\" stroke=\"url(&#x2f;&#x2f;evil.example/s)\" "
       "filter=\"url(f.svg#f)\" mask=\"url(cid:m@x)\"/></svg>",
       false, "<svg><rect fill=\"none\" stroke=\"none\" filter=\"none\" mask=\"url(cid:m@x)\" /></svg>",
       true},
      {"<path clip-path=\"u\\72l(a.svg#c)\" marker-end=\"url(m.svg#m)\" cursor=\"url(c.cur), auto\">", true,
       "<path clip-path=\"none\" marker-end=\"none\" cursor=\"none, auto\">", false},
      // The old image filters load by an address of their own.
      {"<div "
       "style=\"filter:progid:DXImageTransform.Microsoft.AlphaImageLoader(src='http://evil.example/a.png');"
       " color:red\">x",
       true, "<div style=\"; color:red\">x", false},
      {"<style>p{-ms-filter:\"progid:DXImageTransform.Microsoft.AlphaImageLoader(src='a.png')\";color:red}</"
       "style>",
       false, "<style>p{;color:red}</style>", false},
      // image-set() and image() take plain strings as addresses.
      {"<p style=\"background-image:image-set(&quot;http://evil.example/a.png&quot; 1x, 'cid:b@x' 2x)\">x",
       false, "<p style=\"background-image:none\">x", true},
      {"<style>p{background:-webkit-image-set(\"a.png\" 1x)} q{background:image('b.png')}</style>", true,
       "<style>p{background:none} q{background:none}</style>", false},
      {"<p style=\"background:image-set('https://example.com/a.png' 1x)\">x", true,
       "<p style=\"background:image-set('https://example.com/a.png' 1x)\">x", false},
      // A quote inside an unquoted url(...) starts no string: the image function after it is seen.
      {"<style>q{background:url(cid:a\" b)} p{background:-webkit-image-set(\"a.png\" 1x)}</style>", true,
       "<style>q{background:url(cid:a\" b)} p{background:none}</style>", false},
      // Shown remote content is the web's only: no shares, no "//host".
      {"<img src=\"\\\\host\\share\\a.png\"><img src=\"//host/a.png\"><table background=\"//host/b.png\">",
       true, "<img><img><table>", false},
      {"<style>p{background:url(\\\\host\\b.png)}</style>", true, "<style>p{background:none}</style>", false},
      // Mail and news addresses are for links only.
      {"<img src=\"mailto:a@example.com\" alt=m><body background=\"news:comp.x\"><a "
       "href=\"news:comp.x\">n</a>",
       true, "<img alt=\"m\"><body><a href=\"news:comp.x\">n</a>", false},
  };
  for (const auto& c : cases) {
    // Starting the flag at the opposite of the expected value makes the row fail unless SafeHtml
    // actually writes remoteFound, whether to true or to false.
    bool remoteFound = !c.remoteFound;
    // maxSize and cut keep their defaults here, so none of these rows is ever shortened and
    // cutting is not exercised.
    EXPECT_EQ(SafeHtml(c.html, c.allowRemote, remoteFound), c.safe) << c.html;
    EXPECT_EQ(remoteFound, c.remoteFound) << c.html;
  }
}

TEST(IsOpenableLink, OnlyWebMailAndNewsSchemes) {
  // An unnamed local row type is enough, as no other test uses these rows.
  const struct {
    const char* url;
    bool openable;
  } cases[] = {
      {"http://example.com", true},   {"HTTPS://example.com/x", true},
      {"mailto:a@example.com", true}, {"news:comp.lang.c", true},
      {"file:///c:/windows", false},  {"javascript:alert(1)", false},
      {"ftp://example.com", false},   {"\\\\server\\share", false},
      {"example.com", false},         {"", false},
      {"about:blank", false},         {"httpx://a", false},
      {"vbscript:msgbox(1)", false},  {"ms-settings:", false},
  };
  // Each url is printed with its failure, so a failing row such as the empty string can still be
  // told apart from the others.
  for (const auto& c : cases) {
    EXPECT_EQ(IsOpenableLink(c.url), c.openable) << c.url;
  }
}

}  // namespace
}  // namespace tw::viewer
