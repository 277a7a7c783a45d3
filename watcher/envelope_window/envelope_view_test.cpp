/*
 * Checks the envelope view's logic without a window: columns from slots, width storing, size and
 * cell text, cells and images under each lock, which states are listed, header-click sorting, the
 * locked-icon prompts, selection across a refill, the default sort, and the key and guard tables.
 * CFakeAccounts and the Message, RowIdentities and Columns helpers build inputs and turn results
 * into values EXPECT_EQ can compare. CLockFixture builds one icon list that the two lock tests
 * share. Most tests loop over a case table and tag each failure with the case that produced it.
 */
#include "envelope_view.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "command_ids.h"
#include "utf.h"

namespace tw {

namespace {

using S = MessageState;

// Accounts "1" ("Pop") and "2" ("Imap"); any other id is gone.
class CFakeAccounts : public CAccountFacts {
 public:
  // FindName returns a pointer into this map, or null for an unknown id; an unknown id is how a
  // gone account is modelled.
  std::map<std::string, std::string> names{{"1", "Pop"}, {"2", "Imap"}};
  const std::string* FindName(const std::string& id) const override {
    auto it = names.find(id);
    return it == names.end() ? nullptr : &it->second;
  }
  bool IsPop3(const std::string& id) const override { return id == "1"; }
};

std::unique_ptr<CMessageSummary> Message(const std::string& account, const std::string& identity,
                                         S state = S::New, const std::string& date = "") {
  // Only the fields the row, listing and sort tests read are set; the rest keep CMessageSummary
  // defaults.
  auto m = std::make_unique<CMessageSummary>();
  m->accountId = account;
  m->identity = identity;
  m->state = state;
  m->dateReceived = date;
  return m;
}

std::string RowIdentities(const CEnvelopeRows& rows) {
  std::string out;
  // Identities joined with commas, so a whole row order compares as one string.
  for (std::size_t i = 0; i < rows.Count(); ++i) out += (i ? "," : "") + rows.At(i)->identity;
  return out;
}

std::vector<std::pair<int, int>> Columns(const CDefaultNotification& settings) {
  std::vector<std::pair<int, int>> out;
  // Pairs of data column and width, because the expected values are written as pairs.
  for (const auto& c : VisibleEnvelopeColumns(settings)) out.emplace_back(c.dataColumn, c.width);
  return out;
}

}  // namespace

TEST(EnvelopeView, VisibleColumnsFollowTheSlots) {
  using Cols = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    void (*change)(CDefaultNotification&);
    Cols expected;
  };
  // Default slots 0 to 4 show data columns 1, 2, 3, 4, 0, all with width -1, and each case changes
  // one thing from there. In the twice case slot 3 repeats slot 0's column 1, so column 4 drops
  // out.
  const Case cases[] = {
      {"defaults", [](CDefaultNotification&) {}, {{1, -1}, {2, -1}, {3, -1}, {4, -1}, {0, -1}}},
      {"hidden slot",
       [](CDefaultNotification& s) { s.EnvelopeColumnVisible[1] = 0; },
       {{1, -1}, {3, -1}, {4, -1}, {0, -1}}},
      {"no such column",
       [](CDefaultNotification& s) {
         // Neither 9 nor -1 is a data column, so slots 2 and 4 are skipped and data columns 3 and
         // 0 disappear.
         s.EnvelopeColumn[2] = 9;
         s.EnvelopeColumn[4] = -1;
       },
       {{1, -1}, {2, -1}, {4, -1}}},
      {"column shown twice",
       [](CDefaultNotification& s) { s.EnvelopeColumn[3] = 1; },
       {{1, -1}, {2, -1}, {3, -1}, {0, -1}}},
      {"widths by data column",
       [](CDefaultNotification& s) {
         // Widths 10 to 14 by data column, so each pair shows 10 plus its data column whatever
         // slot holds it.
         for (int c = 0; c < kEnvelopeDataColumns; ++c) s.EnvelopeWidth[c] = 10 + c;
       },
       {{1, 11}, {2, 12}, {3, 13}, {4, 14}, {0, 10}}},
      {"all hidden",
       [](CDefaultNotification& s) {
         // Every slot hidden gives an empty list, with no fallback column.
         for (auto& v : s.EnvelopeColumnVisible) v = 0;
       },
       {}},
  };
  for (const auto& c : cases) {
    // A fresh settings object per case, so one case's change does not carry into the next.
    CDefaultNotification settings;
    c.change(settings);
    EXPECT_EQ(Columns(settings), c.expected) << c.what;
  }
  const char* captions[] = {"Account", "From", "Subject", "Received", "Size", ""};
  // Index 5, one past the last data column, expects an empty caption.
  for (int c = 0; c <= kEnvelopeDataColumns; ++c) EXPECT_STREQ(EnvelopeColumnCaption(c), captions[c]);
}

TEST(EnvelopeView, WidthsAreStoredPerDataColumnWhenAtLeastOne) {
  CDefaultNotification settings;
  settings.EnvelopeColumnVisible[2] = 0;  // slots now show data columns 1, 2, 4, 0
  for (auto& w : settings.EnvelopeWidth) w = 77;
  // Visible columns are 1, 2, 4, 0: 120 goes to column 1, 0 leaves column 2 at 77, 1 is stored in
  // column 4, and -1 leaves column 0 at 77.
  StoreEnvelopeWidths(settings, VisibleEnvelopeColumns(settings), {120, 0, 1, -1});
  const std::int32_t expected[kEnvelopeDataColumns] = {77, 120, 77, 77, 1};
  for (int c = 0; c < kEnvelopeDataColumns; ++c) EXPECT_EQ(settings.EnvelopeWidth[c], expected[c]) << c;

  // Fewer widths than columns: the rest keep theirs.
  StoreEnvelopeWidths(settings, VisibleEnvelopeColumns(settings), {5});
  // Only column 1 is paired with the single width; column 4 keeps the 1 stored above.
  EXPECT_EQ(settings.EnvelopeWidth[1], 5);
  EXPECT_EQ(settings.EnvelopeWidth[4], 1);
}

TEST(EnvelopeView, SizeText) {
  // 2047 bytes is still 1 KB because 2047 / 1024 is 1; 1048575 bytes is 1023 KB; the 5000 MB case
  // adds 12345 bytes, about 12 KB, which MB rounding drops; INT64_MAX divided by 1024 twice,
  // rounded down, is 8796093022207.
  const std::pair<std::int64_t, const char*> cases[] = {
      {-5, "1 KB"},
      {0, "1 KB"},
      {500, "1 KB"},
      {1023, "1 KB"},
      {2047, "1 KB"},
      {2048, "2 KB"},
      {1048575, "1023 KB"},
      {1048576, "1 MB"},
      {2621440, "2 MB"},
      {std::int64_t{4} << 30, "4096 MB"},
      {(std::int64_t{5000} << 20) + 12345, "5000 MB"},
      {INT64_MAX, "8796093022207 MB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(EnvelopeSizeText(bytes), text) << bytes;
}

namespace {

// Expected once for each undecodable byte in the cases below.
const std::string kFffd = "\xEF\xBF\xBD";

// Valid UTF-8, no control character and within the bound.
void ExpectReadableCell(const std::string& cell, const std::string& what) {
  // The cell must come back unchanged through Widen and Narrow, fit the bound in wide units, and
  // hold no character in the ranges the view treats as control.
  const std::wstring wide = Widen(cell);
  EXPECT_EQ(Narrow(wide), cell) << what << ": not valid UTF-8";
  EXPECT_LE(wide.size(), kEnvelopeCellMaxChars) << what;
  for (wchar_t ch : wide)
    EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) << what << ": control " << unsigned(ch);
}

}  // namespace

TEST(EnvelopeView, CellTextMakesHostileFieldsReadable) {
  // Each control character maps to one space, so CR LF gives two; text of only spaces and the
  // no-break space are kept. The NUL case is built with an explicit length of 3 so the string does
  // not end at the NUL. Every malformed case expects one kFffd per byte it holds.
  const std::pair<std::string, std::string> cases[] = {
      {"Hello", "Hello"},
      {"   ", "   "},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\r\nb\tc", "a  b c"},
      {std::string("a\0b", 3), "a b"},
      {"\x1B[31mred", " [31mred"},
      {"x\x7Fy", "x y"},
      {"\xC2\x85\xC2\x9F|\xC2\xA0", "  |\xC2\xA0"},  // C1 controls; no-break space stays
      {"\x80z", kFffd + "z"},
      {"\xC0\xAF", kFffd + kFffd},
      {"\xE0\x80\xAF", kFffd + kFffd + kFffd},
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"ok\xE2\x82", "ok" + kFffd + kFffd},
      {"\xE2\x82x", kFffd + kFffd + "x"},
      {"\xFF\xFE", kFffd + kFffd},
  };
  for (const auto& [raw, expected] : cases) {
    const std::string cell = EnvelopeCellText(raw);
    EXPECT_EQ(cell, expected) << raw;
    // Every output is also checked as readable, beyond matching its expected text.
    ExpectReadableCell(cell, raw);
  }
}

TEST(EnvelopeView, CellTextIsCutAtTheBoundWithoutSplittingACharacter) {
  const std::size_t n = kEnvelopeCellMaxChars;
  std::string eAcute;
  // 50000 two-byte characters, far past the bound.
  for (std::size_t i = 0; i < 50000; ++i) eAcute += "\xC3\xA9";
  std::string fffds;
  for (std::size_t i = 0; i < n; ++i) fffds += kFffd;
  const std::string smile = "\xF0\x9F\x98\x80";
  // Long inputs are cut at 256 characters whatever their byte width: 512 bytes of the two-byte
  // text, 256 kFffd for bad bytes, 256 spaces for newlines. The last two cases show a four-byte
  // character kept whole as the 256th character, and dropped whole when 256 characters came before
  // it.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(100 * 1024, 'a'), std::string(n, 'a')},
      {eAcute, eAcute.substr(0, 2 * n)},
      {std::string(100 * 1024, '\x80'), fffds},
      {std::string(100 * 1024, '\n'), std::string(n, ' ')},
      {std::string(n - 1, 'a') + smile + "b", std::string(n - 1, 'a') + smile},
      {std::string(n, 'a') + smile, std::string(n, 'a')},
  };
  for (const auto& [raw, expected] : cases) {
    const std::string cell = EnvelopeCellText(raw);
    // Only the first 8 bytes and the size are printed, keeping failure output short.
    EXPECT_EQ(cell, expected) << raw.substr(0, 8) << " of " << raw.size();
    ExpectReadableCell(cell, raw.substr(0, 8));
  }
}

TEST(EnvelopeView, CellsShowTheMessageUnlessItsHeadersAreLocked) {
  CFakeAccounts accounts;
  CMessageSummary m;
  m.accountId = "1";
  m.from.name = "Ann";
  m.from.address = "ann@example.org";
  // The line break must turn into spaces so the text after it cannot show as a line of its own.
  m.subject = "Lunch\r\nBcc: x";
  m.dateReceived = "2024/01/02 03:04:05";
  // 3000 / 1024 is 2, so the size cell reads 2 KB.
  m.size = 3000;
  const std::string dashes(50, '-');
  using L = EnvelopeLock;
  // Columns 5 and -1 are not data columns and give empty text; a Commands lock changes nothing; a
  // Headers lock keeps the account name and replaces every other cell.
  const std::tuple<L, int, std::string> cases[] = {
      {L::None, 0, "Pop"},
      {L::None, 1, "Ann"},
      {L::None, 2, "Lunch  Bcc: x"},
      {L::None, 3, "2024/01/02 03:04:05"},
      {L::None, 4, "2 KB"},
      {L::None, 5, ""},
      {L::None, -1, ""},
      {L::Commands, 1, "Ann"},
      {L::Commands, 2, "Lunch  Bcc: x"},
      {L::Headers, 0, "Pop"},
      {L::Headers, 1, dashes},
      {L::Headers, 2, "This message is locked"},
      {L::Headers, 3, dashes},
      {L::Headers, 4, dashes},
  };
  for (const auto& [lock, column, expected] : cases)
    EXPECT_EQ(EnvelopeCell(m, column, lock, accounts), expected) << int(lock) << " " << column;

  // The address stands in for an empty name, but a name of blanks is a name; a gone account has
  // no name.
  m.from.name.clear();
  EXPECT_EQ(EnvelopeCell(m, kEnvelopeColumnFrom, L::None, accounts), "ann@example.org");
  m.from.name = " \t ";
  EXPECT_EQ(EnvelopeCell(m, kEnvelopeColumnFrom, L::None, accounts), "   ");
  // Id 9 is not in CFakeAccounts, so the account cell is empty, with or without a lock.
  m.accountId = "9";
  EXPECT_EQ(EnvelopeCell(m, kEnvelopeColumnAccount, L::None, accounts), "");
  EXPECT_EQ(EnvelopeCell(m, kEnvelopeColumnAccount, L::Headers, accounts), "");
}

TEST(EnvelopeView, ImageTheLastTrueConditionWins) {
  using L = EnvelopeLock;
  // Each case is attachments, previewed, lock and expected image; a lock wins even over
  // attachments and preview, and preview wins over attachments.
  const std::tuple<int, bool, L, int> cases[] = {
      {0, false, L::None, kEnvelopeImagePlain},      {2, false, L::None, kEnvelopeImageAttachments},
      {0, true, L::None, kEnvelopeImagePreviewed},   {1, true, L::None, kEnvelopeImagePreviewed},
      {0, false, L::Commands, kEnvelopeImageLocked}, {1, true, L::Headers, kEnvelopeImageLocked},
  };
  for (const auto& [attachments, previewed, lock, image] : cases) {
    CMessageSummary m;
    m.attachmentCount = static_cast<std::uint16_t>(attachments);
    m.previewed = previewed;
    EXPECT_EQ(EnvelopeImage(m, lock), image) << attachments << previewed << int(lock);
  }
}

TEST(EnvelopeView, ListedStatesFollowTheShowUnreadOption) {
  const std::tuple<S, bool, bool> cases[] = {
      // state, listed with EIShowUnread, listed without
      {S::New, true, true},           {S::Notified, true, true}, {S::Old, true, false},
      {S::Unconfirmed, false, false}, {S::Hidden, false, false}, {S::Removed, false, false},
  };
  // showUnread keeps the default option value, which these cases expect to list Old messages;
  // onlyNew turns it off.
  CDefaultNotification showUnread, onlyNew;
  onlyNew.EIShowUnread = 0;
  CMessageList list;
  for (const auto& [state, withUnread, withoutUnread] : cases) {
    // The state's number serves as identity, so RowIdentities shows which states were listed.
    auto m = Message("1", std::to_string(int(state)), state);
    EXPECT_EQ(IsListedInEnvelope(*m, showUnread), withUnread) << int(state);
    EXPECT_EQ(IsListedInEnvelope(*m, onlyNew), withoutUnread) << int(state);
    list.Append(std::move(m));
  }
  // Identities are the state numbers: New 2, Notified 3, Old 1.
  CEnvelopeRows rows;
  // Rows follow the list order, which is the case table's, with unlisted states skipped.
  rows.Fill(list, showUnread);
  EXPECT_EQ(RowIdentities(rows), "2,3,1");
  rows.Fill(list, onlyNew);
  EXPECT_EQ(RowIdentities(rows), "2,3");
}

TEST(EnvelopeView, HeaderClicksChooseColumnAndOrder) {
  CDefaultNotification settings;
  // A new column starts ascending, clicking it again flips the order, and moving to another column
  // resets to ascending.
  const std::tuple<int, int, int> clicks[] = {
      // column clicked, then sort column and ascending
      {kEnvelopeColumnSubject, 2, 1}, {kEnvelopeColumnSubject, 2, 0}, {kEnvelopeColumnSize, 4, 1},
      {kEnvelopeColumnSize, 4, 0},    {kEnvelopeColumnSize, 4, 1},    {kEnvelopeColumnReceived, 3, 1},
  };
  for (const auto& [column, sortColumn, ascending] : clicks) {
    ClickEnvelopeHeader(settings, column);
    EXPECT_EQ(settings.SortColumn, sortColumn) << column;
    EXPECT_EQ(settings.SortAscending, ascending) << column;
  }
  CDefaultNotification fresh;  // newest first by time received: a click turns it to oldest first
  ClickEnvelopeHeader(fresh, kEnvelopeColumnReceived);
  EXPECT_EQ(fresh.SortAscending, 1);
}

namespace {

// Locked icons: "headers" (holds 2, 3, 5), "commands" (1, 2), "both" (1), "later commands" (5);
// "open" (1, 4) asks for nothing.
struct CLockFixture {
  CIconList icons;
  CEnvelopeLocks locks;
  std::vector<std::string> asked;
  std::set<std::string> answersYes;

  // Rebuild keeps the Add order and the lock tests depend on it; open asks for nothing, so Rebuild
  // leaves four icons.
  CLockFixture() {
    Add("open", false, false, {"1", "4"});
    Add("commands", false, true, {"1", "2"});
    Add("headers", true, false, {"2", "3", "5"});
    Add("both", true, true, {"1"});
    Add("later commands", false, true, {"5"});
    locks.Rebuild(icons);
  }
  void Add(const std::string& name, bool headers, bool commands, std::vector<std::string> accounts) {
    auto icon = std::make_unique<CMailIcon>();
    icon->name = name;
    icon->promptEnvelopeHeaders = headers;
    icon->promptEnvelopeActions = commands;
    icon->accountIds = std::move(accounts);
    icons.Append(std::move(icon));
  }
  bool Unlock(const std::string& account) {
    asked.clear();
    // asked records each icon prompted, in order, for this call only; an icon answers yes when its
    // name is in answersYes.
    return locks.Unlock(account, [this](const CMailIcon& icon) {
      asked.push_back(icon.name);
      return answersYes.count(icon.name) > 0;
    });
  }
};

}  // namespace

TEST(EnvelopeView, TheFirstLockedIconHoldingTheAccountSetsItsLock) {
  CLockFixture f;
  // Open is dropped, leaving the four icons that ask for something.
  EXPECT_EQ(f.locks.Count(), 4u);
  // Accounts 1 and 2 meet commands first, so Commands even though headers and both also hold them;
  // 5 meets headers before later commands; 4 is held only by open and 9 by no icon.
  const std::pair<const char*, EnvelopeLock> cases[] = {
      {"1", EnvelopeLock::Commands}, {"2", EnvelopeLock::Commands}, {"3", EnvelopeLock::Headers},
      {"5", EnvelopeLock::Headers},  {"4", EnvelopeLock::None},     {"9", EnvelopeLock::None},
  };
  for (const auto& [account, lock] : cases) EXPECT_EQ(f.locks.LockOf(account), lock) << account;

  // Re-armed on every rebuild, from the icons as they are then.
  f.icons.At(1)->promptEnvelopeActions = false;
  f.locks.Rebuild(f.icons);
  EXPECT_EQ(f.locks.Count(), 3u);
  EXPECT_EQ(f.locks.LockOf("1"), EnvelopeLock::Headers);
}

TEST(EnvelopeView, PasswordStepAsksEachLockedIconUntilOneIsGiven) {
  CLockFixture f;
  f.answersYes = {"both"};
  // Commands is asked first and refuses, then both says yes.
  EXPECT_TRUE(f.Unlock("1"));
  EXPECT_EQ(f.asked, (std::vector<std::string>{"commands", "both"}));
  // Both icons holding 1 left the list, so 2 now takes its lock from "headers".
  EXPECT_EQ(f.locks.Count(), 2u);
  EXPECT_EQ(f.locks.LockOf("1"), EnvelopeLock::None);
  EXPECT_EQ(f.locks.LockOf("2"), EnvelopeLock::Headers);

  // A refusal from every icon keeps them all.
  f.answersYes.clear();
  // Account 5 asks headers, then later commands; both refuse, so the step fails.
  EXPECT_FALSE(f.Unlock("5"));
  EXPECT_EQ(f.asked, (std::vector<std::string>{"headers", "later commands"}));
  EXPECT_EQ(f.locks.Count(), 2u);
  EXPECT_EQ(f.locks.LockOf("5"), EnvelopeLock::Headers);

  // The first yes ends the asking and unlocks every icon holding the account.
  f.answersYes = {"headers"};
  // Headers answers yes, so later commands is never asked, yet it also leaves the list because it
  // holds 5.
  EXPECT_TRUE(f.Unlock("5"));
  EXPECT_EQ(f.asked, (std::vector<std::string>{"headers"}));
  EXPECT_EQ(f.locks.Count(), 0u);

  // Nothing to ask for an account no locked icon holds.
  EXPECT_TRUE(f.Unlock("4"));
  EXPECT_TRUE(f.asked.empty());
}

TEST(EnvelopeView, SelectionIsKeptAcrossAReloadWhileTheMessageIsListed) {
  CMessageList list;
  // Filled rows are a, b under account 2, and c; the hidden b of account 1 is not listed.
  list.Append(Message("1", "a"));
  list.Append(Message("1", "b", S::Hidden));
  list.Append(Message("2", "b"));
  list.Append(Message("1", "c", S::Notified));
  CDefaultNotification settings;
  CEnvelopeRows rows;
  rows.Fill(list, settings);
  ASSERT_EQ(RowIdentities(rows), "a,b,c");

  // Each case is account, identity and expected row; an unlisted key, a key under the wrong
  // account and the empty key all fall back to row 0.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"1", "c", 2}, {"2", "b", 1}, {"1", "a", 0}, {"1", "b", 0},  // hidden, so not listed
      {"2", "c", 0},                                               // the identity under another account
      {"", "", 0},
  };
  for (const auto& [account, identity, row] : cases)
    EXPECT_EQ(EnvelopeRowToSelect(rows, CMessageKey{account, identity}), row) << account << identity;

  // Removing row 1 drops account 2's b; row 7 is past the end and changes nothing.
  rows.Remove(1);
  rows.Remove(7);
  EXPECT_EQ(RowIdentities(rows), "a,c");
  // c moved up to row 1, and the lookup by key follows it.
  EXPECT_EQ(EnvelopeRowToSelect(rows, CMessageKey{"1", "c"}), 1);
  EXPECT_EQ(rows.At(2), nullptr);

  // With no rows the answer is -1 whatever the key, whether the rows were cleared or filled from
  // an empty list.
  rows.Clear();
  EXPECT_EQ(EnvelopeRowToSelect(rows, CMessageKey{"1", "c"}), -1);
  CMessageList empty;
  rows.Fill(empty, settings);
  EXPECT_EQ(EnvelopeRowToSelect(rows, CMessageKey{}), -1);
}

TEST(EnvelopeView, DefaultSortListsNewestFirst) {
  CFakeAccounts accounts;
  CDefaultNotification settings;
  // Sorts with the default sort settings and fills from the sorted list, so rows show the sort's
  // order with unlisted messages dropped.
  const auto sortedRows = [&](const std::vector<std::tuple<const char*, S, const char*>>& messages) {
    CMessageList list;
    for (const auto& [identity, state, date] : messages) list.Append(Message("1", identity, state, date));
    list.Sort(settings.SortColumn, settings.SortAscending != 0, accounts);
    CEnvelopeRows rows;
    rows.Fill(list, settings);
    return RowIdentities(rows);
  };
  // hidden has the newest date but is never listed; undated, with an empty date, comes last; same2
  // is Old and still listed under the default option.
  EXPECT_EQ(sortedRows({{"old", S::New, "2023/12/31 23:59:59"},
                        {"same1", S::New, "2024/02/01 10:00:00"},
                        {"newest", S::Notified, "2024/03/01 08:00:00"},
                        {"hidden", S::Hidden, "2025/01/01 00:00:00"},
                        {"same2", S::Old, "2024/02/01 10:00:00"},
                        {"same3", S::New, "2024/02/01 10:00:00"},
                        {"undated", S::New, ""}}),
            "newest,same1,same2,same3,old,undated");
  // Equal dates are never exchanged with each other, but the exchange that brings a newer one
  // forward can carry one equal date past another: the order is the exchange's, not a stable one.
  EXPECT_EQ(sortedRows({{"same1", S::New, "2024/02/01 10:00:00"},
                        {"same2", S::New, "2024/02/01 10:00:00"},
                        {"newer", S::New, "2024/02/02 10:00:00"}}),
            "newer,same2,same1");
}

TEST(EnvelopeView, KeysGiveTheirCommandsAndNothingElse) {
  // Every key is checked against this table with and without Ctrl and Shift, so any combination
  // missing from it must give 0; Delete appears with all four modifier combinations.
  const std::map<std::tuple<unsigned, bool, bool>, unsigned> table = {
      {{0x2E, false, false}, ID_ENVELOPE_DELETE},
      {{0x2E, true, false}, ID_ENVELOPE_DELETE},
      {{0x2E, false, true}, ID_ENVELOPE_DELETE},
      {{0x2E, true, true}, ID_ENVELOPE_DELETE},
      {{'C', true, false}, 2186},
      {{'F', true, false}, 40023},
      {{'H', true, false}, 40021},
      {{'H', true, true}, 40036},
      {{'M', true, false}, 2229},
      {{'N', true, false}, 40024},
      {{'O', true, false}, 2224},
      {{'P', true, false}, 40031},
      {{'R', true, false}, 40022},
      {{'R', true, true}, 40037},
      {{'U', true, false}, 40029},
  };
  // Keys 0 to 255 include Delete and every capital letter, so codes that should give nothing are
  // checked as well.
  for (unsigned key = 0; key < 256; ++key)
    for (bool ctrl : {false, true})
      for (bool shift : {false, true}) {
        auto it = table.find({key, ctrl, shift});
        EXPECT_EQ(EnvelopeKeyCommand(key, ctrl, shift), it == table.end() ? 0u : it->second)
            << key << " ctrl " << ctrl << " shift " << shift;
      }
}

TEST(EnvelopeView, GuardedCommands) {
  // 1 is kEnterCommand; each number in guarded must be refused and each in unguarded allowed, 0
  // included.
  const std::set<unsigned> guarded = {1, 2022, 2002, 40020, 2017, 40021, 40036, 40022, 40037, 40023, 40031};
  const unsigned unguarded[] = {0, 2, 2143, 3, 40029, 40017, 40018, 40019, 2229, 40024, 2186, 2224, 40003};
  for (unsigned command : guarded) EXPECT_TRUE(IsGuardedEnvelopeCommand(command)) << command;
  for (unsigned command : unguarded) EXPECT_FALSE(IsGuardedEnvelopeCommand(command)) << command;
}

}  // namespace tw
