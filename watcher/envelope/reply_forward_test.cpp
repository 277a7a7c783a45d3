// Replies and forwards: the subject and quote rules, and what reaches the account's SendMessage.
#include "reply_forward.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity_log.h"
#include "desktop.h"
#include "dialer.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_exceptions.h"
#include "mail_source.h"
#include "message_actions.h"
#include "recording_prompts.h"

namespace tw {

namespace {

// A spooler whose Begin returns no job: the message actions need a printer to be built, but no
// test here prints.
class CNoPrinter : public CPrintSpooler {
 public:
  std::unique_ptr<CPrintJob> Begin() override { return nullptr; }
};

// A mailbox that hands out one fixed text, or fails.
class CFixedSource : public CMailSource {
 public:
  std::string text;
  bool fails = false;
  std::vector<bool> fetches;  // the mark-read flag of every fetch
  // Lists no messages; only GetMessageText is used, by the fetch that a quoting reply makes.
  bool GetNextSummary(bool&, CMessageSummary&) override { return false; }
  // The flag is recorded before the possible throw, so a failing fetch still shows in fetches. On
  // success the summary's text becomes the fixed text, which the quote then reads.
  bool GetMessageText(CMessageSummary& summary, bool markRead) override {
    fetches.push_back(markRead);
    // The exception stands for a mailbox lost mid-fetch; ReplyOrForward must then send nothing and
    // return false.
    if (fails) throw CMessageException(CMessageException::kPop3General, "the mailbox went away");
    summary.text.SetText(text, -1);
    return true;
  }
  bool DeleteMessage(const std::string&) override { return false; }
};

// One SendMessage call, recorded field for field, so a test can check exactly what ReplyOrForward
// handed over.
struct CSentMessage {
  PromptOwner owner;
  std::vector<CMailAddress> recipients;
  std::string subject, text;
  bool automatic;
  CReplyThread thread;
};

// Records what would be sent instead of sending it.
class CSendingAccount : public CMailAccount {
 public:
  CFixedSource source;
  // POP3 by default, so ReplyOrForward goes through EnsureConnected; a test sets kMailSystemMapi
  // to skip that step.
  std::int32_t kind = kMailSystemPop3;
  std::vector<CSentMessage> sent;
  std::int32_t Kind() const override { return kind; }
  bool ValidateMailbox(CAccountValidation&) const override { return true; }
  // Every open returns the same source, so its fetches list gathers the fetches of all calls.
  CMailSource* OpenMailSource(PromptOwner, bool) override { return &source; }
  void EndCheck() override {}
  void CloseMailSource() override {}
  std::unique_ptr<CMailAccount> Clone() const override { return nullptr; }
  // Sends nothing and returns true; each call adds one CSentMessage to sent.
  bool SendMessage(PromptOwner owner, const std::vector<CMailAddress>& recipients, const std::string& subject,
                   const std::string& text, bool automatic, const CReplyThread& thread) override {
    sent.push_back({owner, recipients, subject, text, automatic, thread});
    return true;
  }
};

// An empty name makes the quote show the address in place of a name.
CMailAddress Address(int kind, const std::string& address, const std::string& name = std::string()) {
  CMailAddress a(kind);
  a.address = address;
  a.name = name;
  return a;
}

class ReplyForward : public ::testing::Test {
 protected:
  ReplyForward() {
    message.subject = "Tide tables";
    message.dateReceived = "2026/12/16 09:30:00";
    message.from = Address(CMailAddress::kSender, "ann@example.org", "Ann");
    message.recipients = {
        Address(CMailAddress::kCc, "cy@example.org"), Address(CMailAddress::kTo, "bo@example.org", "Bo"),
        Address(CMailAddress::kBcc, "hid@example.org"), Address(CMailAddress::kTo, "di@example.org")};
    // With the text already set, a quoting reply fetches only when the account marks previewed
    // messages read.
    message.text.SetText("Subject: Tide tables\r\n\r\nHigh water at noon.\r\n", -1);
    account.SetContext(&context);
    // Each cursor change is recorded in order, so a test can check that it went on once and off
    // once.
    context.setWaitCursor = [this](bool wait) { cursor.push_back(wait); };
  }

  bool Reply(const std::string& prefix, const std::string* text, bool quote, bool automatic = false) {
    return ReplyOrForward(actions, &account, 7, message, {Address(CMailAddress::kTo, "ann@example.org")},
                          prefix, text, quote, automatic);
  }

  // These are built in declaration order, and log, context and actions take references to members
  // declared above them.
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  // Every prompt is answered Cancel, so a dial-up connection prompt is declined.
  testing::CRecordingPrompts prompts{PromptAnswer::Cancel};
  CNoDialer dialer;
  CNoPrinter printer;
  CMessageActions actions{{prompts, log, dialer, printer}};
  CSendingAccount account;
  CMessageSummary message;
  std::vector<bool> cursor;
};

// The fixture's quote: the sender's address, To by name or address, Cc, the date, the subject,
// then the stored body after a blank line.
const char kQuote[] =
    "\r\n\r\n----Original Message----\r\nFrom: ann@example.org\r\nTo: Bo, di@example.org\r\n"
    "Cc: cy@example.org\r\nSent: 2026/12/16 09:30:00\r\nSubject: Tide tables\r\n\r\nHigh water at noon.\r\n";

}  // namespace

// Only the first three characters are compared, case folded, against "FW:" or "RE:", and at most
// one blank after them is dropped. So "RE:  two blanks" keeps one blank, and "Fw: Re: nested"
// keeps its inner "Re:".
TEST(ReplySubject, DropsOneLeadingPrefixWhateverItsCase) {
  const struct {
    const char* subject;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {"Tide tables", "Re: ", "Re: Tide tables"},
      {"Re: Tide tables", "Re: ", "Re: Tide tables"},
      {"Re: Tide tables", "FW: ", "FW: Tide tables"},
      {"fw:Tide tables", "FW: ", "FW: Tide tables"},
      {"fw:Tide tables", "Re: ", "Re: Tide tables"},
      {"RE:  two blanks", "Re: ", "Re:  two blanks"},
      {"Fw: Re: nested", "Re: ", "Re: Re: nested"},
      {"Re", "Re: ", "Re: Re"},
      {"Rex: not a prefix", "FW: ", "FW: Rex: not a prefix"},
      {"RE:", "FW: ", "FW: "},
      {"", "Re: ", "Re: "},
  };
  // The subject is streamed so that a failure names its case.
  for (const auto& c : cases) EXPECT_EQ(ReplySubject(c.subject, c.prefix), c.expected) << c.subject;
}

// The references are the old references plus the message id, trimmed of outer blanks and tabs:
// "<a@x>" and "<b@x>" give "<a@x> <b@x>". An empty id gives no thread at all, old references
// included.
TEST(ReplyThread, AnswersTheMessageIdAfterItsReferences) {
  const struct {
    const char* messageId;
    const char* references;
    const char* inReplyTo;
    const char* expected;
  } cases[] = {
      {"<b@x>", "", "<b@x>", "<b@x>"},
      {"<b@x>", "<a@x>", "<b@x>", "<a@x> <b@x>"},
      {"", "<a@x>", "", ""},
  };
  for (const auto& c : cases) {
    CMessageSummary message;
    message.messageId = c.messageId;
    message.references = c.references;
    const CReplyThread thread = ReplyThreadOf(message);
    EXPECT_EQ(thread.inReplyTo, c.inReplyTo) << c.messageId << c.references;
    EXPECT_EQ(thread.references, c.expected) << c.messageId << c.references;
  }
}

TEST_F(ReplyForward, QuoteListsToAndCcByNameThenTheBody) {
  EXPECT_EQ(QuotedOriginal(message), kQuote);
}

// With only a Bcc recipient and no text, the To and Cc lines are left out, Sent keeps its empty
// date, and no body follows the header.
TEST_F(ReplyForward, QuoteOfAMessageWithoutRecipientsOrTextHasNoToCcOrBody) {
  CMessageSummary bare;
  bare.subject = "x";
  bare.from.address = "ann@example.org";
  bare.recipients = {Address(CMailAddress::kBcc, "hid@example.org")};
  EXPECT_EQ(QuotedOriginal(bare),
            "\r\n\r\n----Original Message----\r\nFrom: ann@example.org\r\nSent: \r\nSubject: x\r\n\r\n");
}

// An automatic reply whose text is already set needs no fetch. The "RE:" subject becomes "Re: Tide
// tables", the quote keeps the original subject, and the message id becomes In-Reply-To.
TEST_F(ReplyForward, ReplyHandsTextQuoteSubjectAndThreadToSendMessage) {
  message.subject = "RE: Tide tables";
  message.messageId = "<m1@example.org>";
  const std::string above = "Thanks.";
  ASSERT_TRUE(Reply(kReplyPrefix, &above, true, true));
  ASSERT_EQ(account.sent.size(), 1u);
  const CSentMessage& sent = account.sent[0];
  EXPECT_EQ(sent.owner, 7u);
  EXPECT_EQ(sent.subject, "Re: Tide tables");
  EXPECT_EQ(sent.text,
            "Thanks.\r\n\r\n----Original Message----\r\nFrom: ann@example.org\r\nTo: Bo, di@example.org\r\n"
            "Cc: cy@example.org\r\nSent: 2026/12/16 09:30:00\r\nSubject: RE: Tide tables\r\n\r\n"
            "High water at noon.\r\n");
  EXPECT_TRUE(sent.automatic);
  ASSERT_EQ(sent.recipients.size(), 1u);
  EXPECT_EQ(sent.recipients[0].address, "ann@example.org");
  EXPECT_EQ(sent.thread.inReplyTo, "<m1@example.org>");
  // The cursor is turned on and then off exactly once around a reply that goes through.
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
  EXPECT_TRUE(account.source.fetches.empty());
}

// A forward gets no threading headers even when the message has an id; without a quote, the text
// is sent exactly as given.
TEST_F(ReplyForward, ForwardCarriesNoThreadAndWithoutQuoteOnlyTheText) {
  message.messageId = "<m1@example.org>";
  const std::string above = "See below.";
  ASSERT_TRUE(Reply(kForwardPrefix, &above, false));
  ASSERT_EQ(account.sent.size(), 1u);
  EXPECT_EQ(account.sent[0].subject, "FW: Tide tables");
  EXPECT_EQ(account.sent[0].text, "See below.");
  EXPECT_FALSE(account.sent[0].automatic);
  EXPECT_TRUE(account.sent[0].thread.inReplyTo.empty());
  EXPECT_TRUE(account.sent[0].thread.references.empty());
}

// The first reply fetches because the text was cleared, and it passes false. That fetch sets the
// text, so the second reply fetches only because previewing marks read, and it passes true.
TEST_F(ReplyForward, FetchesTheTextWhenMissingOrWhenPreviewingMarksRead) {
  account.source.text = "Subject: Tide tables\r\n\r\nFetched body.\r\n";
  message.text.Clear();
  ASSERT_TRUE(Reply(kReplyPrefix, nullptr, true));
  account.SetMarkPreviewedAsRead(true);
  ASSERT_TRUE(Reply(kReplyPrefix, nullptr, true));
  EXPECT_EQ(account.source.fetches, (std::vector<bool>{false, true}));
  ASSERT_EQ(account.sent.size(), 2u);
  const std::string& text = account.sent[0].text;
  // The last 15 characters are the fetched body, which shows that the quote used the text just
  // fetched.
  EXPECT_EQ(text.substr(text.size() - 15), "Fetched body.\r\n");
}

// Three ways to fail: no account, a declined connection, and a fetch that throws.
TEST_F(ReplyForward, NothingIsSentWithoutAccountConnectionOrText) {
  EXPECT_FALSE(ReplyOrForward(actions, nullptr, 7, message, {}, kReplyPrefix, nullptr, true, false));

  // A dial-up connection makes EnsureConnected prompt under the compose caption. The Cancel answer
  // fails the reply, and the cursor is turned back off.
  account.dialup.connectionType = 1;  // a dial-up the user declines
  EXPECT_FALSE(Reply(kReplyPrefix, nullptr, true));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Compose Message");
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));

  account.dialup.connectionType = 0;
  account.source.fails = true;
  message.text.Clear();
  // The cleared text forces a fetch, which throws; the throw does not escape, the result is false
  // and nothing is sent.
  EXPECT_FALSE(Reply(kReplyPrefix, nullptr, true));
  EXPECT_TRUE(account.sent.empty());
  EXPECT_EQ(cursor.back(), false);
}

// A MAPI account skips EnsureConnected, so even with a dial-up setting no prompt is shown.
TEST_F(ReplyForward, MapiAccountNeedsNoConnectionAndComposeNewSendsNothingFilledIn) {
  account.kind = kMailSystemMapi;
  account.dialup.connectionType = 1;
  ASSERT_TRUE(Reply(kReplyPrefix, nullptr, false));
  EXPECT_TRUE(prompts.shown.empty());

  // A missing account does nothing; the second call sends an empty message owned by 9, so sent
  // holds two messages.
  ComposeNew(nullptr, 7);
  ComposeNew(&account, 9);
  ASSERT_EQ(account.sent.size(), 2u);
  const CSentMessage& fresh = account.sent[1];
  EXPECT_EQ(fresh.owner, 9u);
  EXPECT_TRUE(fresh.recipients.empty());
  EXPECT_TRUE(fresh.subject.empty());
  EXPECT_TRUE(fresh.text.empty());
  EXPECT_FALSE(fresh.automatic);
}

// Each case is a raw message whose quote must come out as UTF-8. Without a charset the text is
// read as Windows-1252, and transfer encodings are undone before converting. In the multipart case
// the attachment and the HTML part are passed over for the later plain part.
TEST(QuotedBody, IsUtf8WhateverTheCharsetAndTransferEncoding) {
  const std::string eAcute = "\xc3\xa9", euro = "\xe2\x82\xac";
  const struct {
    const char* what;
    std::string message;
    std::string quoted;
  } cases[] = {
      {"no MIME at all: Windows-1252", "Subject: x\r\n\r\nCaf\xe9 \x80 5\r\n",
       "Caf" + eAcute + " " + euro + " 5\r\n"},
      {"text/plain without charset: Windows-1252", "Content-Type: text/plain\r\n\r\nCaf\xe9\r\n",
       "Caf" + eAcute + "\r\n"},
      {"ISO-8859-2",
       "Content-Type: text/plain; charset=iso-8859-2\r\n\r\n\xb3\xf3"
       "d\xbc\r\n",
       "\xc5\x82\xc3\xb3"
       "d\xc5\xba\r\n"},
      {"UTF-8 stays", "Content-Type: text/plain; charset=utf-8\r\n\r\nCaf\xc3\xa9\r\n",
       "Caf" + eAcute + "\r\n"},
      {"quoted-printable",
       "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "Caf=E9 =80=\r\n5\r\n",
       "Caf" + eAcute + " " + euro + "5\r\n"},
      {"base64 UTF-8",
       "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\nQ2Fmw6k=\r\n",
       "Caf" + eAcute},
      {"multipart: the plain part, not the HTML one or the attachment",
       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: text/plain; name=a.txt\r\nContent-Disposition: attachment\r\n\r\nattached\r\n--b\r\n"
       "Content-Type: multipart/alternative; boundary=c\r\n\r\n--c\r\n"
       "Content-Type: text/html; charset=utf-8\r\n\r\n<p>html</p>\r\n--c\r\n"
       "Content-Type: text/plain; charset=iso-8859-1\r\n\r\nCaf\xe9\r\n--c--\r\n--b--\r\n",
       "Caf" + eAcute},
  };
  // Each case gets a fresh CMessageText, so no text carries over from the case before.
  for (const auto& c : cases) {
    CMessageText text;
    text.SetText(c.message, -1);
    EXPECT_EQ(QuotedBody(text), c.quoted) << c.what;
  }
  // A text that was never set has no body, so the quoted body is empty.
  EXPECT_EQ(QuotedBody(CMessageText()), "");
}

// A subject that is already UTF-8 stays as it is, while the Windows-1252 body is converted beside
// it.
TEST_F(ReplyForward, QuoteHeaderAndBodyAreOneUtf8Text) {
  // A name and subject decoded to UTF-8 beside a body in Windows-1252: both come out as UTF-8.
  message.subject = "Caf\xc3\xa9";
  message.from.address = "ann@example.org";
  message.text.SetText("Subject: Caf\xe9\r\n\r\nDer B\xe4r.\r\n", -1);
  const std::string quote = QuotedOriginal(message);
  EXPECT_NE(quote.find("Subject: Caf\xc3\xa9\r\n\r\nDer B\xc3\xa4r.\r\n"), std::string::npos) << quote;
}

// A message already being written is brought forward; no text is fetched for a second one.
class CBusyComposeDialog : public CComposeDialog {
 public:
  // Counts the calls, to check which paths asked the dialog.
  int broughtForward = 0;
  bool Run(CComposeMessage&) override { return false; }
  // Always reports that a window was raised, as an open compose dialog would.
  bool BringForward() override {
    ++broughtForward;
    return true;
  }
};

// Both the interactive reply and ComposeNew stop at BringForward, before any fetch, prompt or
// send.
TEST_F(ReplyForward, WhileAMessageIsBeingWrittenASecondOneBringsItForward) {
  CBusyComposeDialog busy;
  context.composeDialog = &busy;
  message.text.Clear();
  account.source.text = "Subject: x\r\n\r\nbody\r\n";
  EXPECT_FALSE(Reply(kReplyPrefix, nullptr, true));
  ComposeNew(&account, 7);
  EXPECT_EQ(busy.broughtForward, 2);
  EXPECT_TRUE(account.source.fetches.empty());
  EXPECT_TRUE(account.sent.empty());
  EXPECT_TRUE(prompts.shown.empty());
  // An automatic reply writes nothing in the dialog: it goes all the same.
  EXPECT_TRUE(Reply(kReplyPrefix, nullptr, true, true));
  // An automatic reply does not ask the dialog, so the count stays at 2 and one message goes out.
  EXPECT_EQ(busy.broughtForward, 2);
  EXPECT_EQ(account.sent.size(), 1u);
}

}  // namespace tw
