/*
 * Table tests of the header parsers: the name, address and next start that ParseAddress finds,
 * where address lists stop, subjects and names decoded before they are cut, which threading values
 * are kept, and the local times of RFC 822 dates. Date expectations are written in UTC and turned
 * into local text by LocalTextOfUtc, so they hold in any zone; only the non-Windows build sets the
 * zone itself, through CLocalZone.
 */
#include "header_parsers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "clock.h"

namespace tw {

namespace {

struct AddressCase {
  std::string value;
  std::string name;
  std::string address;
  std::string rest;  // where the next address would start
};

}  // namespace

TEST(ParseAddress, NameAddressAndWhereTheNextOneStarts) {
  const std::string longName(70, 'n');
  // In `"x;y" <z>` the opening quote skips x and the semicolon stops the scan before any `<`, so
  // the address runs from after the quote to the semicolon ("x") and the rest starts at y. In `"a"
  // " <b>` the trim back from `<` over blanks and quotes ends at offset 2, before the second token
  // start at 5, so the name is empty.
  const AddressCase cases[] = {
      {"\"John Doe\" <jdoe@x.org>, next", "John Doe", "jdoe@x.org", "next"},
      {"\"Smith, Jane\" <jsmith>", "Smith, Jane", "jsmith", ""},
      {"  John Doe   <jdoe> ;, next", "John Doe", "jdoe", "next"},
      {"jdoe@x.org", "", "jdoe@x.org", ""},
      {"<only@x>", "", "only@x", ""},
      // White space before the cut stays in the address.
      {"a@x ; b@y", "", "a@x ", "b@y"},
      {"Name <addr", "Name", "addr", ""},
      // "<" ends the name even inside quotes; ";" ends the scan even inside quotes.
      {"\"unterminated <a@x>", "unterminated", "a@x", ""},
      {"\"x;y\" <z>", "", "x", "y\" <z>"},
      // The character after an opening quote is not examined.
      {"\"<a@x>", "", "<a@x", ""},
      // The backwards cut reaches past the token start: no name.
      {"\"a\" \" <b>", "", "b", ""},
      {"\" <b>", "", "b", ""},
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"\x01\xff<>", "\x01\xff", "", ""},
      {std::string("a@x\0b@y", 7), "", "a@x", ""},
      // The name is cut for display; the address is kept whole.
      {"\"" + longName + "\" <" + longName + ">", std::string(60, 'n'), longName, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Starting with kind kBcc and name "old" shows that the kind is kept and the name is replaced
    // even when the value has none.
    CMailAddress target(CMailAddress::kBcc);
    target.name = "old";
    const std::size_t used = ParseAddress(c.value, target);
    EXPECT_EQ(target.name, c.name);
    EXPECT_EQ(target.address, c.address);
    EXPECT_EQ(target.kind, CMailAddress::kBcc);
    // For "a@x\0b@y" the count is 7, the whole value, though parsing stopped at the NUL, so the
    // rest is empty.
    EXPECT_EQ(c.value.substr(used), c.rest);
  }
}

TEST(ParseAddressList, AppendsEachAddressWithTheKind) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;  // name, address
  // The comma inside quotes does not end an address; in ", a@x" the leading comma gives an empty
  // first address, so nothing is appended.
  const struct {
    std::string value;
    Pairs expected;
  } cases[] = {
      {"a@x, b@y; c@z", {{"", "a@x"}, {"", "b@y"}, {"", "c@z"}}},
      {"\"Doe, J\" <j@x>, Kay <k@y>;<l@z>", {{"Doe, J", "j@x"}, {"Kay", "k@y"}, {"", "l@z"}}},
      {"", {}},
      {"  \t ", {}},
      // An empty address ends the list.
      {"a@x, <>, b@y", {{"", "a@x"}}},
      {", a@x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The kSender entry already in the list shows that addresses are appended and earlier entries
    // keep their kind.
    std::vector<CMailAddress> list{CMailAddress(CMailAddress::kSender)};
    ParseAddressList(c.value, list, CMailAddress::kTo);
    ASSERT_EQ(list.size(), c.expected.size() + 1);
    EXPECT_EQ(list[0].kind, CMailAddress::kSender);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(list[i + 1].name, c.expected[i].first);
      EXPECT_EQ(list[i + 1].address, c.expected[i].second);
      EXPECT_EQ(list[i + 1].kind, CMailAddress::kTo);
    }
  }
}

TEST(ParseHeaderLine, DisplayTextsAreDecodedAndCutAfterwards) {
  const std::string u = "\xc3\xbc";  // ü, two bytes
  const std::string encodedU = "=?UTF-8?B?w7w=?=";
  std::string longSubject = std::string(79, 's');
  // 79 plain characters and five encoded ü decode to 84 characters; the kept subject is 80
  // characters (79 s and one two-byte ü), so the limit counts characters and never splits one.
  for (int i = 0; i < 5; ++i) longSubject += encodedU;
  const struct {
    std::string line;
    std::string subject;
  } cases[] = {
      {"Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=", "Gr" + u +
                                                            "\xc3\x9f"
                                                            "e aus K\xc3\xb6ln"},
      {"Subject:  =?iso-8859-1?q?_caf=E9?= au lait", "caf\xc3\xa9 au lait"},
      {"Subject: Gr\xfc\xdf"
       "e",
       "Gr" + u +
           "\xc3\x9f"
           "e"},
      // The limit counts decoded characters and never splits one.
      {"Subject: " + longSubject, std::string(79, 's') + u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CMessageSummary summary;
    ParseHeaderLine(c.line, summary, HeaderFields::kEnvelope);
    EXPECT_EQ(summary.subject, c.subject);
  }

  CMessageSummary summary;
  CHeaderNotes notes;
  ParseHeaderLine("From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <=?UTF-8?Q?x?=@example.com>", summary,
                  HeaderFields::kEnvelope, &notes);
  ParseHeaderLine("Reply-To: \"=?koi8-r?B?8NLJ18XU?=\" <r@example.com>", summary, HeaderFields::kEnvelope,
                  &notes);
  // The second name decodes to 59 n and two ü; only one ü fits the 60-character name capacity.
  ParseHeaderLine("To: =?x-martian?Q?Z=E9d?= <z@example.com>, \"" + std::string(59, 'n') + encodedU +
                      encodedU + "\" <n@example.com>",
                  summary, HeaderFields::kEnvelope, &notes);
  // The same unknown charset spelled in capitals is not reported again, since names are compared
  // without regard to case and the first spelling is kept.
  ParseHeaderLine("Cc: =?X-MARTIAN?Q?again?= <c@example.com>", summary, HeaderFields::kEnvelope, &notes);
  EXPECT_EQ(summary.from.name, "J" + u + "rgen M" + u + "ller");
  EXPECT_EQ(summary.from.address, "=?UTF-8?Q?x?=@example.com");  // addresses stay as written
  EXPECT_EQ(summary.replyTo.name, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
  ASSERT_EQ(summary.recipients.size(), 3u);
  EXPECT_EQ(summary.recipients[0].name,
            "Z\xc3\xa9"
            "d");
  EXPECT_EQ(summary.recipients[1].name, std::string(59, 'n') + u);
  EXPECT_EQ(summary.recipients[2].name, "again");
  EXPECT_EQ(notes.unknownCharsets, std::vector<std::string>{"x-martian"});
}

TEST(ParseHeaderLine, ThreadingFieldsAreKeptWhenTheyFitAHeaderLine) {
  // One character more, as in the cases ending in "x" or "xyz", drops the whole value instead of
  // cutting it.
  const std::string longId = "<" + std::string(996, 'i') + ">";  // 998 characters: the most kept
  // Blanks around a value are trimmed and inner tabs kept; a carriage return drops the value, so
  // the "Bcc:" after it cannot reach a reply header; a NUL ends the value; "Resent-Message-ID"
  // does not match the "Message-ID:" prefix.
  const struct {
    std::string line;
    std::string messageId;
    std::string references;
  } cases[] = {
      {"Message-ID: <a.1@example.com>", "<a.1@example.com>", ""},
      {"message-id:\t <a.1@example.com>  ", "<a.1@example.com>", ""},
      {"References: <o@x> <p@x>", "", "<o@x> <p@x>"},
      {"REFERENCES: <o@x>\t<p@x>", "", "<o@x>\t<p@x>"},
      {"Message-ID: " + longId + "x", "", ""},
      {"References: " + longId + "xyz", "", ""},  // dropped, not cut
      {"Message-ID: <a@x>\rBcc: evil@x.org", "", ""},
      {std::string("Message-ID: <a@x>\0trailing", 27), "<a@x>", ""},
      {"Resent-Message-ID: <r@x>", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    CMessageSummary summary;
    ParseHeaderLine(c.line, summary, HeaderFields::kEnvelope);
    EXPECT_EQ(summary.messageId, c.messageId);
    EXPECT_EQ(summary.references, c.references);
  }
  CMessageSummary summary;
  ParseHeaderLine("Message-ID: " + longId, summary, HeaderFields::kEnvelope);
  // longId.substr(6) is 992 characters, so with "<o@x> " the References value is exactly 998 and
  // kept.
  ParseHeaderLine("References: <o@x> " + longId.substr(6), summary, HeaderFields::kEnvelope);
  EXPECT_EQ(summary.messageId, longId);
  EXPECT_EQ(summary.references.size(), 998u);
}

namespace {

// The local text of a UTC time, computed with the C runtime's own UTC conversion so that the
// expectations hold in any local zone.
std::string LocalTextOfUtc(const std::string& utc) {
  std::tm tm{};
  tm.tm_year = std::stoi(utc.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(utc.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(utc.substr(8, 2));
  tm.tm_hour = std::stoi(utc.substr(11, 2));
  tm.tm_min = std::stoi(utc.substr(14, 2));
  tm.tm_sec = std::stoi(utc.substr(17, 2));
  std::tm local{};
#ifdef _WIN32
  // _mkgmtime and timegm read tm as UTC, so the local text depends only on the zone the test runs
  // in.
  std::time_t t = _mkgmtime(&tm);
  localtime_s(&local, &t);
#else
  std::time_t t = timegm(&tm);
  localtime_r(&t, &local);
#endif
  return FormatTime(local, "%Y/%m/%d %H:%M:%S");
}

// Forty nines pass kNumberLimit, so reading them sets the overflow that makes ConvertDate give
// kUnrepresentableDate.
const std::string k40Digits(40, '9');

}  // namespace

TEST(ConvertDate, InstantsOfRfc822Dates) {
  // "+9" is read as hhmm 9, nine minutes, so 09:51 UTC; "-0530" is -330 minutes, so 15:30; the
  // letters a, M, n and Y are -1, -12, +1 and +12 hours, so Y gives 22:00 the day before; "J" and
  // "XYZ" are no named zone and hold no digits, so they count as offset 0; the unknown month "Foo"
  // is January.
  const struct {
    // "31 Feb 2001" carries to 3 March, hour 25 to 4 March 01:00, and 61 minutes and 61 seconds
    // make 02:02:01; day 0 of March is the last day of February, the 29th in 2000.
    std::string value;
    // Years below 50 get 2000 added (an empty value is year 0, day 0: 31 Dec 1999); 50 to 1900 get
    // 1900, so 50 is 1950, 1000 is 2900 and 1900 is 3800, past the last instant; 1901 stays before
    // 1970. Forty zeros read as 0 without overflow; hour 99999999999999 stays under the number
    // limit and fails only at the range check.
    std::optional<std::string> utc;  // none: before 1970 or out of range
  } cases[] = {
      {"Mon, 1 Jan 2001 10:00:00 -0500", "2001/01/01 15:00:00"},
      {"1 jan 01 10:00 GMT", "2001/01/01 10:00:00"},
      {"5 Foo 1999 10:00:00 +0000", "1999/01/05 10:00:00"},
      {"  Tue,02 Jan 2001 10:00:00 -0530", "2001/01/02 15:30:00"},
      {"2 JAN 2001 10:00:00 +0530", "2001/01/02 04:30:00"},
      {"2 Jan 2001 10:00:00 +9", "2001/01/02 09:51:00"},
      {"1 Jan 2001 10:00:00 edt", "2001/01/01 14:00:00"},
      {"1 Jan 2001 10:00:00 PST", "2001/01/01 18:00:00"},
      {"1 Jan 2001 10:00:00 UT", "2001/01/01 10:00:00"},
      {"1 Jan 2001 10:00:00 a", "2001/01/01 11:00:00"},
      {"1 Jan 2001 10:00:00 M", "2001/01/01 22:00:00"},
      {"1 Jan 2001 10:00:00 n", "2001/01/01 09:00:00"},
      {"1 Jan 2001 10:00:00 Y", "2000/12/31 22:00:00"},
      {"1 Jan 2001 10:00:00 Z", "2001/01/01 10:00:00"},
      {"1 Jan 2001 10:00:00 J", "2001/01/01 10:00:00"},
      {"1 Jan 2001 10:00:00 XYZ", "2001/01/01 10:00:00"},
      {"1 Jan 2001 10", "2001/01/01 10:00:00"},
      {"0 Mar 2001 00:00:00 GMT", "2001/02/28 00:00:00"},
      {"0 Mar 2000 00:00:00 GMT", "2000/02/29 00:00:00"},
      {"31 Feb 2001 25:61:61 GMT", "2001/03/04 02:02:01"},
      {"1 Jan 49 00:00:00 GMT", "2049/01/01 00:00:00"},
      {"1 Jan 99 00:00:00 GMT", "1999/01/01 00:00:00"},
      {"1 Jan 100 00:00:00 GMT", "2000/01/01 00:00:00"},
      {"1 Jan 1000 00:00:00 GMT", "2900/01/01 00:00:00"},
      {"1 Jan 2100 00:00:00 GMT", "2100/01/01 00:00:00"},
      {"", "1999/12/31 00:00:00"},
      {"1 Jan " + std::string(40, '0') + " 00:00 GMT", "2000/01/01 00:00:00"},
      {"1 Jan 1960 10:00:00 GMT", std::nullopt},
      {"1 Jan 50 10:00:00 GMT", std::nullopt},
      {"1 Jan 1901 10:00:00 GMT", std::nullopt},
      {"1 Jan 1900 10:00:00 GMT", std::nullopt},
      {"31 Dec 1969 23:59:59 GMT", std::nullopt},
      {"1 Jan 1970 00:30:00 +0100", std::nullopt},
      {"1 Jan 3001 00:00:00 GMT", std::nullopt},
      {"1 Jan " + k40Digits + " 10:00:00 GMT", std::nullopt},
      {k40Digits + " Jan 2001 10:00:00 GMT", std::nullopt},
      {"1 Jan 2001 10:00:00 -" + k40Digits, std::nullopt},
      {"1 Jan 2001 10:00:" + k40Digits + " GMT", std::nullopt},
      {"1 Jan 2001 99999999999999:00:00 GMT", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The fallback is expected exactly as is, never passed through LocalTextOfUtc.
    EXPECT_EQ(ConvertDate(c.value), c.utc ? LocalTextOfUtc(*c.utc) : std::string(kUnrepresentableDate));
  }
}

TEST(ConvertDate, StopsAtNul) {
  // Nothing after the NUL is read, so the -0500 offset is never applied.
  EXPECT_EQ(ConvertDate(std::string("1 Feb 2001 10:00:00 GMT\0 -0500", 30)),
            LocalTextOfUtc("2001/02/01 10:00:00"));
  // Cut after "Feb", the year reads as 0, that is 2000, and the time as midnight.
  EXPECT_EQ(ConvertDate(std::string("1 Feb\0 2001 10:00:00 GMT", 24)), LocalTextOfUtc("2000/02/01 00:00:00"));
}

#ifndef _WIN32
namespace {

// Sets the local zone for one test and restores the previous one.
class CLocalZone {
 public:
  // The previous TZ is kept in an optional so that an unset zone is unset again rather than set
  // empty; tzset makes the C runtime reread it.
  explicit CLocalZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~CLocalZone() {
    if (m_old)
      setenv("TZ", m_old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> m_old;
};

}  // namespace

TEST(ConvertDate, WritesLocalTime) {
  // Under EST5 instant 0 comes out as 1969/12/31 19:00, since only the instant is checked against
  // 1970, while the fallback text stays as it is; 31 Dec 3000 23:59:59 is kLatestInstant itself
  // and still converts. The EST5EDT rule gives -4 hours in July and -5 in December.
  const struct {
    const char* tz;
    const char* value;
    const char* local;
  } cases[] = {
      {"EST5", "Mon, 1 Jan 2001 10:00:00 -0500", "2001/01/01 10:00:00"},
      {"UTC0", "Mon, 1 Jan 2001 10:00:00 -0500", "2001/01/01 15:00:00"},
      {"UTC0", "1 jan 01 10:00 GMT", "2001/01/01 10:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", "1 Jul 2001 12:00:00 GMT", "2001/07/01 08:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", "1 Dec 2001 12:00:00 GMT", "2001/12/01 07:00:00"},
      {"EST5", "1 Jan 1970 00:00:00 GMT", "1969/12/31 19:00:00"},
      // The fallback text is not converted to local time.
      {"EST5", "31 Dec 1969 23:59:59 GMT", "1970/01/01 00:00:00"},
      {"UTC0", "31 Dec 3000 23:59:59 GMT", "3000/12/31 23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.value);
    CLocalZone zone(c.tz);
    EXPECT_EQ(ConvertDate(c.value), c.local);
  }
}
#endif

}  // namespace tw
