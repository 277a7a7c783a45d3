/*
 * Tests the message model: address display, body offset finding and clamping in CMessageText, and
 * which fields of CMessageSummary CopyFrom and ClearHeaderFields touch. Fill moves every field off
 * its default, so a field that a copy or reset wrongly carried or kept shows as a mismatch.
 */
#include "message_summary.h"

#include <gtest/gtest.h>

namespace tw {

namespace {

// Builds an address of a given kind; the name defaults to empty, the case Display shows without
// quotes.
CMailAddress Address(int kind, const std::string& address, const std::string& name = "") {
  CMailAddress a(kind);
  a.address = address;
  a.name = name;
  return a;
}

// Every field away from its default.
void Fill(CMessageSummary& s) {
  s.subject = "Subject";
  s.dateReceived = "2001/01/01 10:00:00";
  s.attachmentCount = 3;
  s.identity = "UID-7";
  s.foundStamp = "2001/01/02 11:00:00";
  s.state = MessageState::Notified;
  s.savedState = MessageState::Old;
  s.previewed = true;
  s.size = 4096;
  s.accountId = "12";
  s.contentType = "text/plain";
  s.mimeVersion = "1.0";
  s.from = Address(CMailAddress::kSender, "f@x", "Eff");
  // Reply-To gets kind kTo, not its default kAbsent, so a copy that kept the default would fail;
  // recipients holds two To, one Cc and one Bcc.
  s.replyTo = Address(CMailAddress::kTo, "r@x");
  s.recipients = {Address(CMailAddress::kTo, "t@x"), Address(CMailAddress::kCc, "c@x"),
                  Address(CMailAddress::kTo, "u@x"), Address(CMailAddress::kBcc, "b@x")};
  // Text is set so the reset test can show it survives.
  s.text.SetText("H: v\r\n\r\nbody", -1);
}

}  // namespace

TEST(MailAddress, DisplayNeverShowsEmptyQuotes) {
  EXPECT_EQ(Address(CMailAddress::kSender, "jdoe@x.org", "John Doe").Display(), "\"John Doe\" <jdoe@x.org>");
  EXPECT_EQ(Address(CMailAddress::kSender, "jdoe@x.org").Display(), "<jdoe@x.org>");
}

TEST(MessageText, FindsTheBodyAfterTheFirstEmptyLine) {
  // Each case gives a text, the offset passed and the body offset expected: -1 finds the first CR
  // LF CR LF, bare line feeds and a text without a blank line give 0, and a given offset is kept
  // or clamped to the length.
  const struct {
    std::string text;
    std::ptrdiff_t offset;
    std::size_t body;
  } cases[] = {
      {"A: 1\r\nB: 2\r\n\r\nbody\r\n\r\nmore", -1, 14},
      {"A: 1\r\nB: 2\r\nno empty line", -1, 0},
      {"A: 1\n\nbare line feeds", -1, 0},
      {"\r\n\r\n", -1, 4},
      {"", -1, 0},
      {"A: 1\r\n\r\nbody", 3, 3},
      {"short", 99, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CMessageText t;
    t.SetText(c.text, c.offset);
    EXPECT_EQ(t.BodyOffset(), c.body);
    EXPECT_EQ(t.Length(), c.text.size());
    // ASSERT stops the case before the dereference below when no body comes back.
    ASSERT_TRUE(t.GetBody());
    EXPECT_EQ(*t.GetBody(), c.text.substr(c.body));
  }
}

TEST(MessageText, NoneUntilSetAndAfterClear) {
  CMessageText t;
  EXPECT_FALSE(t.HasText());
  EXPECT_FALSE(t.GetBody());
  EXPECT_EQ(t.Length(), 0u);
  t.SetText("x\r\n\r\ny", -1);
  // A second SetText replaces the first text whole.
  t.SetText("replaced", -1);
  EXPECT_EQ(t.Text(), "replaced");
  t.Clear();
  EXPECT_FALSE(t.HasText());
  EXPECT_FALSE(t.GetBody());
  EXPECT_EQ(t.Length(), 0u);
}

TEST(MessageSummary, Defaults) {
  CMessageSummary s;
  EXPECT_EQ(s.state, MessageState::New);
  EXPECT_EQ(static_cast<int>(s.state), 2);
  EXPECT_EQ(s.savedState, MessageState::Unconfirmed);
  EXPECT_EQ(s.from, CMailAddress(CMailAddress::kSender));
  EXPECT_EQ(s.replyTo, CMailAddress(CMailAddress::kAbsent));
  EXPECT_EQ(s.identity, "");
  EXPECT_FALSE(s.contentType);
  EXPECT_FALSE(s.mimeVersion);
  EXPECT_FALSE(s.text.HasText());
  EXPECT_TRUE(s.subject.empty() && s.dateReceived.empty() && s.foundStamp.empty() && s.accountId.empty());
  EXPECT_EQ(s.attachmentCount, 0);
  EXPECT_EQ(s.size, 0);
  EXPECT_FALSE(s.previewed);
  EXPECT_TRUE(s.recipients.empty());
}

TEST(MessageSummary, CopyFromLeavesSavedStateAndText) {
  CMessageSummary source;
  Fill(source);
  CMessageSummary copy;
  // The copy's own savedState and text get values the source lacks, so their survival after
  // CopyFrom is visible.
  copy.savedState = MessageState::Hidden;
  copy.text.SetText("own text", 0);
  copy.CopyFrom(source);

  EXPECT_EQ(copy.subject, "Subject");
  EXPECT_EQ(copy.dateReceived, "2001/01/01 10:00:00");
  EXPECT_EQ(copy.attachmentCount, 3);
  EXPECT_EQ(copy.identity, "UID-7");
  EXPECT_EQ(copy.foundStamp, "2001/01/02 11:00:00");
  EXPECT_EQ(copy.state, MessageState::Notified);
  EXPECT_TRUE(copy.previewed);
  EXPECT_EQ(copy.size, 4096);
  EXPECT_EQ(copy.accountId, "12");
  EXPECT_EQ(copy.contentType, "text/plain");
  EXPECT_EQ(copy.mimeVersion, "1.0");
  EXPECT_EQ(copy.from, source.from);
  EXPECT_EQ(copy.replyTo, source.replyTo);
  EXPECT_EQ(copy.recipients, source.recipients);
  EXPECT_EQ(copy.savedState, MessageState::Hidden);
  EXPECT_EQ(copy.text.Text(), "own text");

  // The copy owns its texts and recipients.
  source.identity.append("-changed");
  source.recipients[0].address = "changed";
  source.SetContentType(std::nullopt);
  EXPECT_EQ(copy.identity, "UID-7");
  EXPECT_EQ(copy.recipients[0].address, "t@x");
  EXPECT_EQ(copy.contentType, "text/plain");
}

TEST(MessageSummary, ClearHeaderFieldsKeepsWhatTheCheckEngineOwns) {
  CMessageSummary s;
  Fill(s);
  s.ClearHeaderFields();
  EXPECT_EQ(s.identity, "");
  EXPECT_EQ(s.from, CMailAddress(CMailAddress::kSender));
  EXPECT_EQ(s.replyTo, CMailAddress(CMailAddress::kAbsent));
  EXPECT_EQ(s.subject, "");
  EXPECT_EQ(s.dateReceived, "");
  EXPECT_EQ(s.size, 0);
  EXPECT_EQ(s.attachmentCount, 0);
  EXPECT_TRUE(s.recipients.empty());
  EXPECT_FALSE(s.contentType);
  EXPECT_FALSE(s.mimeVersion);

  // Fields the reset must leave keep Fill's values.
  EXPECT_EQ(s.foundStamp, "2001/01/02 11:00:00");
  EXPECT_EQ(s.accountId, "12");
  EXPECT_EQ(s.state, MessageState::Notified);
  EXPECT_EQ(s.savedState, MessageState::Old);
  EXPECT_TRUE(s.previewed);
  EXPECT_TRUE(s.text.HasText());
}

TEST(MessageSummary, CountsToAndCcRecipients) {
  CMessageSummary s;
  EXPECT_EQ(s.CountTo(), 0);
  EXPECT_EQ(s.CountCc(), 0);
  Fill(s);
  // There are two To recipients, t@x and u@x; replyTo, though of kind kTo, is a separate field and
  // not counted.
  EXPECT_EQ(s.CountTo(), 2);
  EXPECT_EQ(s.CountCc(), 1);
}

TEST(MessageSummary, SetSubjectDropsLeadingSpaceAndCutsToEightyCharacters) {
  CMessageSummary s;
  s.SetSubject(" \t Hello ");
  EXPECT_EQ(s.subject, "Hello ");
  std::string longSubject;
  // 90 two-byte characters make 180 bytes; the cut to 80 characters keeps 160 bytes, so it counts
  // characters, not bytes.
  for (int i = 0; i < 90; ++i) longSubject += "\xC3\xA9";  // e-acute, two bytes each
  s.SetSubject(longSubject);
  EXPECT_EQ(s.subject, longSubject.substr(0, 160));
}

}  // namespace tw
