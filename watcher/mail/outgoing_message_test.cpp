/*
 * Tests message formatting and refusal. Each case starts from the same baseline built by Plain()
 * and Options(), changes one thing, then checks one of three things: the exact text, substrings
 * that must appear, or a round trip through the header decoders and address parsers. HeaderOf and
 * FieldValue cut out the header block and unfold one field so that encoded and folded values can
 * be compared with what went in. The last test feeds CheckOutgoingMessage a message and compares
 * the refusal text it returns, where an empty string means the message may go.
 */
#include "outgoing_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "encoded_words.h"
#include "header_parsers.h"

namespace tw {
namespace {

// The default empty name gives the bare "<address>" form, with no quoted display name.
CMailAddress Recipient(int kind, const std::string& address, const std::string& name = "") {
  CMailAddress a(kind);
  a.address = address;
  a.name = name;
  return a;
}

COutgoingMessage Plain() {
  COutgoingMessage m;
  m.fromAddress = "me@example.com";
  m.fromName = "Me Myself";
  m.recipients = {Recipient(CMailAddress::kTo, "a@x.org", "Ann"), Recipient(CMailAddress::kCc, "b@x.org"),
                  Recipient(CMailAddress::kBcc, "c@x.org", "Hidden")};
  m.subject = "Hello";
  m.text = "Line one\nLine two";
  return m;
}

// An offset of 60 minutes shifts the Date header to local time, giving the "+0100" zone in the
// first test. eightBitMime stays false, so non-ASCII text must be encoded as quoted-printable.
COutgoingOptions Options() {
  COutgoingOptions o;
  o.now = 1797502826;  // 2026-12-17 10:20:26 UTC
  o.utcOffsetMinutes = 60;
  o.uniquePart = "20261217112026.1234";
  return o;
}

// The result keeps the CR LF ending the last header line but drops the blank line and the body.
// The find always succeeds because the formatter always writes "\r\n\r\n".
std::string HeaderOf(const std::string& text) {
  return text.substr(0, text.find("\r\n\r\n") + 2);
}

// The value of the first field of that name in the header, unfolded.
std::string FieldValue(const std::string& text, const std::string& name) {
  // The leading CR LF lets Subject, the first field, match the same "\r\nName: " pattern as the
  // fields after it. It also means a name is only found at the start of a line.
  const std::string header = "\r\n" + HeaderOf(text);
  const std::size_t at = header.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "(none)";
  // The loop moves past each CR LF that is followed by a blank, which marks a folded line. For
  // example, in "Subject: a\r\n b\r\nFrom" it stops before "\r\nFrom". The "end + 2 < size" check
  // keeps the look-ahead at header[end + 2] in range.
  std::size_t end = at + 2;
  while ((end = header.find("\r\n", end)) != std::string::npos && end + 2 < header.size() &&
         header[end + 2] == ' ')
    end += 2;
  std::string value = header.substr(at + 4 + name.size(), end - at - 4 - name.size());
  // Only CR LF is removed and the following blank stays, which is how unfolding works. The
  // formatter folds before an existing blank, so the unfolded text matches the original value.
  for (std::size_t p; (p = value.find("\r\n")) != std::string::npos;) value.erase(p, 2);
  return value;
}

// Only header lines are measured, each without its CR LF. The body is not checked here.
void ExpectLinesWithin(const std::string& text, std::size_t limit) {
  const std::string header = HeaderOf(text);
  std::size_t start = 0;
  for (std::size_t end; (end = header.find("\r\n", start)) != std::string::npos; start = end + 2)
    EXPECT_LE(end - start, limit) << header.substr(start, end - start);
}

TEST(OutgoingMessage, APlainMessageHasTheProgramsHeaderLinesThenItsMimeLines) {
  EXPECT_EQ(FormatOutgoingMessage(Plain(), Options()),
            "Subject: Hello\r\n"
            "From: \"Me Myself\" <me@example.com>\r\n"
            "TO: \"Ann\" <a@x.org>\r\n"
            "CC: <b@x.org>\r\n"
            "Date: Thu, 17 Dec 2026 11:20:26 +0100\r\n"
            "Message-ID: <20261217112026.1234@example.com>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "Line one\r\nLine two\r\n");
}

TEST(OutgoingMessage, FieldsAndBodyFollowWhatTheMessageHolds) {
  const std::string umlauts =
      "Gr\xc3\xbc\xc3\x9f"
      "e";
  // Each case names its reason, changes a copy of the baseline, and lists substrings the output
  // must contain.
  const struct {
    const char* why;
    std::function<void(COutgoingMessage&, COutgoingOptions&)> change;
    std::vector<std::string> has;
  } cases[] = {
      {"no friendly name",
       [](COutgoingMessage& m, COutgoingOptions&) { m.fromName.clear(); },
       {"\r\nFrom: <me@example.com>\r\n"}},
      {"specials in a name are escaped",
       [](COutgoingMessage& m, COutgoingOptions&) { m.fromName = "Doe, \"JD\" \\ x"; },
       {"\r\nFrom: \"Doe, \\\"JD\\\" \\\\ x\" <me@example.com>\r\n"}},
      {"several To recipients, no Cc and no Bcc line",
       [](COutgoingMessage& m, COutgoingOptions&) {
         // The Bcc entry between the two To recipients is skipped. Both To addresses still share
         // one TO line, separated by a comma with no blank.
         m.recipients = {Recipient(CMailAddress::kTo, "a@x.org", "Ann"),
                         Recipient(CMailAddress::kBcc, "c@x.org"), Recipient(CMailAddress::kTo, "d@x.org")};
       },
       {"\r\nTO: \"Ann\" <a@x.org>,<d@x.org>\r\nDate: "}},
      {"an address without a domain",
       [](COutgoingMessage& m, COutgoingOptions&) { m.fromAddress = "me"; },
       {"\r\nMessage-ID: <20261217112026.1234@localhost>\r\n"}},
      {"west of UTC",
       [](COutgoingMessage&, COutgoingOptions& o) { o.now = 920246340, o.utcOffsetMinutes = -330; },
       {"\r\nDate: Sun, 28 Feb 1999 18:29:00 -0530\r\n"}},
      {"east of UTC, into the next day",
       [](COutgoingMessage&, COutgoingOptions& o) { o.now = 920246340, o.utcOffsetMinutes = 60; },
       {"\r\nDate: Mon, 1 Mar 1999 00:59:00 +0100\r\n"}},
      {"a reply",
       [](COutgoingMessage& m, COutgoingOptions&) {
         m.thread = {"<p@x>", "<o@x> <p@x>"};
       },
       {"\r\nIn-Reply-To: <p@x>\r\nReferences: <o@x> <p@x>\r\nMIME-Version: 1.0\r\n"}},
      {"a line of a single dot stays for the SMTP client to stuff",
       [](COutgoingMessage& m, COutgoingOptions&) { m.text = "a\r\n.\r\nb"; },
       {"7bit\r\n\r\na\r\n.\r\nb\r\n"}},
      {"every line end becomes CR LF",
       [](COutgoingMessage& m, COutgoingOptions&) { m.text = "a\rb\nc\r\n\r\rd\r\n"; },
       {"7bit\r\n\r\na\r\nb\r\nc\r\n\r\n\r\nd\r\n"}},
      {"non-ASCII text without 8BITMIME",
       [&](COutgoingMessage& m, COutgoingOptions&) { m.text = umlauts + " = 1"; },
       {"Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=C3=BC=C3=9Fe =3D 1\r\n"}},
      {"non-ASCII text with 8BITMIME",
       [&](COutgoingMessage& m, COutgoingOptions& o) {
         m.text = umlauts;
         o.eightBitMime = true;
       },
       {"Content-Transfer-Encoding: 8bit\r\n\r\n" + umlauts + "\r\n"}},
      {"a line too long even for 8BITMIME",
       [](COutgoingMessage& m, COutgoingOptions& o) {
         // 999 characters is one more than the 998-octet line limit, so even 8BITMIME falls back
         // to quoted-printable. The first encoded line holds 75 x's followed by the soft break
         // "=".
         m.text = std::string(999, 'x');
         o.eightBitMime = true;
       },
       {"Content-Transfer-Encoding: quoted-printable\r\n\r\n" + std::string(75, 'x') + "=\r\n"}},
  };
  for (const auto& c : cases) {
    COutgoingMessage m = Plain();
    COutgoingOptions o = Options();
    c.change(m, o);
    const std::string text = FormatOutgoingMessage(m, o);
    for (const auto& part : c.has) EXPECT_NE(text.find(part), std::string::npos) << c.why << "\n" << text;
    // No case may leak the Bcc address into the header or the body.
    EXPECT_EQ(text.find("c@x.org"), std::string::npos) << c.why;
    // Every message must end with CR LF, including ones whose text had no final line end.
    EXPECT_EQ(text.compare(text.size() - 2, 2, "\r\n"), 0) << c.why;
  }
}

// Each subject must decode back exactly and keep every header line within 76 characters.
TEST(OutgoingMessage, NonAsciiAndLongFieldsAreEncodedAndFoldedAndReadBack) {
  const std::string name = "J\xc3\xbcrgen M\xc3\xbcller";
  std::string words;
  for (int i = 0; i < 40; ++i) words += " word" + std::to_string(i);
  const struct {
    const char* why;
    std::string subject;
  } subjects[] = {
      {"short",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"long, over several encoded words", "Re: " + std::string(20, 'a') + name + name + name + name + name +
                                               " \xe2\x82\xac \xf0\x9f\x98\x80 end"},
      {"long ASCII, folded at its blanks", "Re:" + words},
      {"an ASCII word too long for a line", std::string(1500, 'z')},
  };
  // A 1500-letter ASCII word cannot fold within 998 octets, so it must come out as encoded words
  // rather than plain text.
  for (const auto& s : subjects) {
    COutgoingMessage m = Plain();
    m.subject = s.subject;
    const std::string text = FormatOutgoingMessage(m, Options());
    EXPECT_EQ(mime::DecodeHeaderText(FieldValue(text, "Subject")).text, s.subject) << s.why;
    ExpectLinesWithin(text, 76);
  }

  COutgoingMessage m = Plain();
  m.fromName = name;
  m.recipients.clear();
  // Odd-numbered recipients get a non-ASCII name, written as encoded words; even-numbered ones get
  // a quoted ASCII name. Thirty of them overflow one line, forcing folds.
  for (int i = 0; i < 30; ++i)
    m.recipients.push_back(Recipient(CMailAddress::kTo, "r" + std::to_string(i) + "@x.org",
                                     i % 2 ? name + " " + std::to_string(i) : "Plain " + std::to_string(i)));
  const std::string text = FormatOutgoingMessage(m, Options());
  ExpectLinesWithin(text, 76);
  // Folds go after the comma, where the blank that begins the next line joins the two mailboxes.
  EXPECT_NE(text.find(">,\r\n "), std::string::npos) << text;  // folded after a comma

  CMailAddress from;
  ParseAddress(FieldValue(text, "From"), from, NameText::kDecoded);
  EXPECT_EQ(from.name, name);
  EXPECT_EQ(from.address, "me@example.com");
  std::vector<CMailAddress> back;
  ParseAddressList(FieldValue(text, "TO"), back, CMailAddress::kTo, NameText::kDecoded);
  // The parsed list equals the input list, so names and addresses survive quoting, encoding and
  // folding.
  EXPECT_EQ(back, m.recipients);
}

TEST(OutgoingMessage, AMessageThatCannotGoIsRefusedWithTheReason) {
  const char* const kNotSent = " holds a line break; the message was not sent.";
  const struct {
    std::function<void(COutgoingMessage&)> change;
    std::string refusal;
  } cases[] = {
      {[](COutgoingMessage&) {}, ""},
      {[](COutgoingMessage& m) { m.recipients = {Recipient(CMailAddress::kBcc, "c@x.org")}; }, ""},
      {[](COutgoingMessage& m) { m.subject = "Hi\rthere"; }, std::string("The subject") + kNotSent},
      {[](COutgoingMessage& m) { m.recipients[1].name = "Bob\nBcc: evil@x.org"; },
       std::string("The name of recipient <b@x.org>") + kNotSent},
      {[](COutgoingMessage& m) { m.recipients[2].address = "c@x.org\r\nRCPT TO:<evil@x.org>"; },
       std::string("A recipient's e-mail address") + kNotSent},
      {[](COutgoingMessage& m) { m.fromName = "Me\r\n"; }, std::string("The sender's name") + kNotSent},
      {[](COutgoingMessage& m) { m.fromAddress = "me@x\n"; },
       std::string("The sender's e-mail address") + kNotSent},
      {[](COutgoingMessage& m) { m.thread.references = "<a@x>\r\nBcc: evil@x.org"; },
       std::string("The identity of the message replied to") + kNotSent},
      {[](COutgoingMessage& m) { m.recipients.clear(); }, "The message has no recipients."},
      {[](COutgoingMessage& m) { m.fromAddress.clear(); }, "The account has no e-mail address to send from."},
      {[](COutgoingMessage& m) { m.text = "line\r\nbreaks\rin\nthe text are fine"; }, ""},
  };
  for (const auto& c : cases) {
    COutgoingMessage m = Plain();
    c.change(m);
    EXPECT_EQ(CheckOutgoingMessage(m), c.refusal);
  }
}

}  // namespace
}  // namespace tw
