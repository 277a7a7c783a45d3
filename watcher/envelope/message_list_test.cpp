/*
 * Exercises CMessageList through GoogleTest, building each list from Message records and answering
 * account questions from CFakeAccounts, where three ids exist and any other id is gone. The tests
 * cover unread rules and counts, the icon refill done by Recount, the state moves around a check,
 * removals, exact lookups by Find, and Sort. Each test reads results back by position with At, or
 * as a comma-joined string from Identities. The last test checks Sort against a stable sort
 * written directly on the record fields, using seeded random lists.
 */
#include "message_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>

namespace tw {

namespace {

using S = MessageState;

// Accounts "1" (POP3 "Pop"), "2" (IMAP4 "Imap") and "3" (IMAP4 "Other"); any other id is gone.
class CFakeAccounts : public CAccountFacts {
 public:
  // Maps an account id to its display name and a POP3 flag; it is public so a test can erase an
  // account mid-test and make its messages orphans.
  std::map<std::string, std::pair<std::string, bool>> accounts{
      {"1", {"Pop", true}}, {"2", {"Imap", false}}, {"3", {"Other", false}}};
  const std::string* FindName(const std::string& id) const override {
    auto it = accounts.find(id);
    return it == accounts.end() ? nullptr : &it->second.first;
  }
  bool IsPop3(const std::string& id) const override {
    auto it = accounts.find(id);
    return it != accounts.end() && it->second.second;
  }
};

// Starts each icon's counts at a value a test chooses, so the test can see whether Recount reset
// them before adding.
struct CFakeIcon {
  std::vector<std::string> accountIds;
  int newCount = 0;
  int unreadCount = 0;
};

// Holds an account without regard to case, as icons do.
class CFakeIcons : public CIconCounts {
 public:
  std::vector<CFakeIcon> icons;
  void ResetCounts() override {
    for (auto& icon : icons) icon.newCount = icon.unreadCount = 0;
  }
  // Adds to an icon at most once per call, because the break stops at the first held id that
  // matches, even if the icon holds the id twice in different case.
  void AddCounts(const std::string& id, int newCount, int unreadCount) override {
    for (auto& icon : icons)
      for (const auto& held : icon.accountIds)
        if (std::equal(held.begin(), held.end(), id.begin(), id.end(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
          icon.newCount += newCount;
          icon.unreadCount += unreadCount;
          break;
        }
  }
};

// Sets only the fields Find and the counts read; tests fill in sort fields on the returned pointer
// after Append.
std::unique_ptr<CMessageSummary> Message(const std::string& account, const std::string& identity,
                                         S state = S::New) {
  auto m = std::make_unique<CMessageSummary>();
  m->accountId = account;
  m->identity = identity;
  m->state = state;
  return m;
}

// Returns "b,c,e" for three records in that order and an empty string for an empty list.
std::string Identities(const CMessageList& list) {
  std::string out;
  for (std::size_t i = 0; i < list.Count(); ++i) out += (i ? "," : "") + list.At(i)->identity;
  return out;
}

}  // namespace

// Account "9" does not exist, so it counts as not POP3 and its message stays unread.
TEST(MessageList, CountsAsUnreadUnlessTheAccountIsAnExistingPop3Account) {
  CFakeAccounts accounts;
  EXPECT_FALSE(countsAsUnread(*Message("1", "a"), accounts));
  EXPECT_TRUE(countsAsUnread(*Message("2", "a"), accounts));
  EXPECT_TRUE(countsAsUnread(*Message("9", "a"), accounts));
}

// Accounts "1" and "2" each get new messages a and b; account "3" gets one message in each state.
TEST(MessageList, CountForAccount) {
  CFakeAccounts accounts;
  CMessageList list;
  for (const std::string account : {"1", "2"}) {
    list.Append(Message(account, "a", S::New));
    list.Append(Message(account, "b", S::New));
  }
  list.Append(Message("3", "c", S::Notified));
  list.Append(Message("3", "d", S::Old));
  list.Append(Message("3", "e", S::Hidden));
  list.Append(Message("3", "f", S::Unconfirmed));
  list.Append(Message("3", "g", S::Removed));
  list.Append(Message("3", "h", S::New));

  struct Case {
    const char* account;
    int newCount, unreadCount, notifiedCount;
  } cases[] = {{"1", 2, 0, 0}, {"2", 2, 2, 0}, {"3", 1, 3, 1}, {"9", 0, 0, 0}};
  for (const auto& c : cases) {
    CAccountMessageCounts counts = list.CountForAccount(c.account, accounts);
    EXPECT_EQ(counts.newCount, c.newCount) << c.account;
    EXPECT_EQ(counts.unreadCount, c.unreadCount) << c.account;
    EXPECT_EQ(counts.notifiedCount, c.notifiedCount) << c.account;
  }
  // A POP3 account that is gone counts its messages as unread again.
  accounts.accounts.erase("1");
  // With "1" gone, FindName is null, so the POP3 override is skipped and both New messages count.
  EXPECT_EQ(list.CountForAccount("1", accounts).unreadCount, 2);
}

TEST(MessageList, RecountTotalsAndRefillsEveryIconHoldingTheAccount) {
  CFakeAccounts accounts;
  CMessageList list;
  list.Append(Message("1", "p1", S::New));
  list.Append(Message("1", "p2", S::Old));
  list.Append(Message("2", "i1", S::Notified));
  list.Append(Message("2", "i2", S::Old));
  list.Append(Message("2", "i3", S::Hidden));
  list.Append(Message("2", "i4", S::Unconfirmed));
  list.Append(Message("3", "o1", S::Removed));
  list.Append(Message("9", "x1", S::New));

  CFakeIcons icons;
  // Every icon starts at 7, 7, so a zero in the results proves ResetCounts ran. The last icon
  // holds no account at all.
  icons.icons = {{{"1"}, 7, 7}, {{"2", "9"}, 7, 7}, {{"1", "2"}, 7, 7}, {{"3"}, 7, 7}, {{}, 7, 7}};
  CMessageCounts total = list.Recount(accounts, &icons);
  EXPECT_EQ(total.newCount, 3);
  EXPECT_EQ(total.unreadCount, 3);  // i1, i2 and x1; POP3 messages never count as unread
  struct Expected {
    int newCount, unreadCount;
  } expected[] = {{1, 0}, {2, 3}, {2, 2}, {0, 0}, {0, 0}};
  for (std::size_t k = 0; k < icons.icons.size(); ++k) {
    EXPECT_EQ(icons.icons[k].newCount, expected[k].newCount) << k;
    EXPECT_EQ(icons.icons[k].unreadCount, expected[k].unreadCount) << k;
  }

  // Without icons only the totals come back.
  CMessageCounts alone = list.Recount(accounts);
  EXPECT_EQ(alone.newCount, 3);
  EXPECT_EQ(alone.unreadCount, 3);

  // With everything Hidden nothing is counted, yet icons must still come back zeroed rather than
  // keep their earlier values.
  for (std::size_t i = 0; i < list.Count(); ++i) list.At(i)->state = S::Hidden;
  total = list.Recount(accounts, &icons);
  EXPECT_EQ(total.newCount, 0);
  EXPECT_EQ(total.unreadCount, 0);
  for (const auto& icon : icons.icons) {
    EXPECT_EQ(icon.newCount, 0);
    EXPECT_EQ(icon.unreadCount, 0);
  }
}

TEST(MessageList, StateChangesTouchOnlyTheirStates) {
  const S all[] = {S::Unconfirmed, S::Old, S::New, S::Notified, S::Hidden, S::Removed};
  struct Case {
    const char* name;
    void (*run)(CMessageList&);
    // PrepareForCheck and RestoreUnconfirmed act on one account, so account "3" must stay as
    // built. MarkNewNotified and UnhideAll act on the whole list, so "3" must end up like "2".
    S account2[6];  // the states of account "2" afterwards, in the order of `all`
    bool account3Untouched;
  } cases[] = {
      {"PrepareForCheck",
       [](CMessageList& l) { l.PrepareForCheck("2"); },
       {S::Unconfirmed, S::Unconfirmed, S::Unconfirmed, S::Unconfirmed, S::Hidden, S::Unconfirmed},
       true},
      {"RestoreUnconfirmed",
       [](CMessageList& l) { l.RestoreUnconfirmed("2"); },
       {S::Removed, S::Old, S::New, S::Notified, S::Hidden, S::Removed},
       true},
      {"MarkNewNotified",
       [](CMessageList& l) { l.MarkNewNotified(); },
       {S::Unconfirmed, S::Old, S::Notified, S::Notified, S::Hidden, S::Removed},
       false},
      {"UnhideAll",
       [](CMessageList& l) { l.UnhideAll(); },
       {S::Unconfirmed, S::Old, S::New, S::Notified, S::Notified, S::Removed},
       false},
  };
  for (const auto& c : cases) {
    CMessageList list;
    for (const std::string account : {"2", "3"})
      for (S s : all) {
        CMessageSummary* m = list.Append(Message(account, "m", s));
        // Restoring then puts an Unconfirmed record back to Removed, which shows the first entry
        // of the RestoreUnconfirmed row came from savedState.
        m->savedState = S::Removed;
      }
    c.run(list);
    for (std::size_t k = 0; k < 6; ++k) {
      const CMessageSummary& m2 = *list.At(k);
      const CMessageSummary& m3 = *list.At(6 + k);
      EXPECT_EQ(m2.state, c.account2[k]) << c.name << " " << k;
      if (c.account3Untouched) {
        EXPECT_EQ(m3.state, all[k]) << c.name << " " << k;
        EXPECT_EQ(m3.savedState, S::Removed) << c.name << " " << k;
      } else {
        EXPECT_EQ(m3.state, c.account2[k]) << c.name << " " << k;
      }
    }
  }

  // The state before the check is kept, except on Hidden messages, which the check leaves alone.
  CMessageList list;
  for (S s : all) list.Append(Message("2", "m", s))->savedState = S::Removed;
  list.PrepareForCheck("2");
  for (std::size_t k = 0; k < 6; ++k)
    EXPECT_EQ(list.At(k)->savedState, all[k] == S::Hidden ? S::Removed : all[k]) << k;
}

// Account "3" starts Unconfirmed with a saved state, so an unchanged result shows that restoring
// "2" leaves other accounts alone.
TEST(MessageList, AFailedCheckPutsBackWhatItsWalkDidNotReach) {
  CMessageList list;
  for (S s : {S::New, S::Notified, S::Old, S::Hidden}) list.Append(Message("2", "m", s));
  list.Append(Message("3", "m", S::Unconfirmed))->savedState = S::New;
  list.PrepareForCheck("2");
  // Setting Old by hand plays the part of the check walk reaching this message; the restore must
  // keep Old rather than put back Notified.
  list.At(1)->state = S::Old;  // the walk reached this one before it failed
  list.RestoreUnconfirmed("2");
  const S expected[] = {S::New, S::Old, S::Old, S::Hidden, S::Unconfirmed};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(list.At(k)->state, expected[k]) << k;
}

TEST(MessageList, RemovalsKeepTheOrderOfTheRestAndFindForgetsTheRemoved) {
  CFakeAccounts accounts;
  CMessageList list;
  list.Append(Message("2", "a", S::Removed));
  list.Append(Message("2", "b", S::New));
  list.Append(Message("9", "c", S::New));
  list.Append(Message("3", "d", S::Removed));
  list.Append(Message("3", "e", S::Old));
  list.Append(Message("8", "f", S::Hidden));
  list.Append(Message("2", "g", S::Removed));

  list.PurgeRemoved();
  EXPECT_EQ(Identities(list), "b,c,e,f");
  EXPECT_EQ(list.Find("2", "a"), nullptr);
  EXPECT_EQ(list.Find("2", "g"), nullptr);
  // The removals marked the index stale, so this Find rebuilds it, and the pointer must match the
  // record now at position 2.
  EXPECT_EQ(list.Find("3", "e"), list.At(2));

  // Accounts "9" and "8" do not exist, so c and f go even though f is Hidden.
  list.DropOrphans(accounts);
  EXPECT_EQ(Identities(list), "b,e");
  EXPECT_EQ(list.Find("9", "c"), nullptr);
  EXPECT_EQ(list.Find("2", "b"), list.At(0));

  list.DeleteAll();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Find("2", "b"), nullptr);
  list.Append(Message("2", "b"));
  EXPECT_EQ(list.Find("2", "b"), list.At(0));
}

// The same key is appended twice; the index keeps the first record until a reorder.
TEST(MessageList, FindComparesExactlyAndGivesTheFirstInListOrder) {
  CFakeAccounts accounts;
  CMessageList list;
  list.Append(Message("1", "Id"));
  CMessageSummary* first = list.Append(Message("12", "3"));
  CMessageSummary* second = list.Append(Message("12", "3"));
  first->size = 5;
  second->size = 1;

  EXPECT_EQ(list.Find("1", "Id"), list.At(0));
  EXPECT_EQ(list.Find("1", "id"), nullptr);
  EXPECT_EQ(list.Find("1", "Id "), nullptr);
  // "1"+"23" and "12"+"3" share their concatenated text; only the length prefix in the key tells
  // them apart, and the same holds for "123"+"".
  EXPECT_EQ(list.Find("1", "23"), nullptr);
  EXPECT_EQ(list.Find("123", ""), nullptr);
  EXPECT_EQ(list.Find("12", "3"), first);

  // Sorting by size ascending moves second (size 1) ahead of first (size 5). The stale index then
  // resolves to second as the first in list order.
  list.Sort(4, true, accounts);
  EXPECT_EQ(list.Find("12", "3"), second);
}

// Finding before and after each append checks that Append keeps the index current without a
// rebuild.
TEST(MessageList, FindsEachOfTenThousandMessagesWhileTheyAreAppended) {
  CMessageList list;
  const std::string accounts[] = {"1", "2", "3"};
  for (int k = 0; k < 10000; ++k) {
    const std::string& account = accounts[k % 3];
    const std::string identity = "UID" + std::to_string(k);
    ASSERT_EQ(list.Find(account, identity), nullptr) << k;
    CMessageSummary* added = list.Append(Message(account, identity));
    ASSERT_EQ(list.Find(account, identity), added) << k;
  }
  for (int k = 0; k < 10000; ++k) {
    CMessageSummary* found = list.Find(accounts[k % 3], "UID" + std::to_string(k));
    ASSERT_EQ(found, list.At(static_cast<std::size_t>(k))) << k;
  }
  // UID0 was appended under account "1", so looking it up under "2" must miss.
  EXPECT_EQ(list.Find(accounts[1], "UID0"), nullptr);
}

TEST(MessageList, SortOrdersEachColumnAndKeepsEqualKeysInOrder) {
  CFakeAccounts accounts;
  struct Row {
    const char* identity;
    const char* account;
    const char* address;
    const char* name;
    const char* subject;
    const char* date;
    std::int64_t size;
  };
  struct Case {
    int column;
    bool ascending;
    std::vector<Row> rows;
    const char* expected;
  } cases[] = {
      // Equal keys keep their order, though c moves past both.
      {4,
       true,
       {{"a", "2", "", "", "", "", 2}, {"b", "2", "", "", "", "", 2}, {"c", "2", "", "", "", "", 1}},
       "c,a,b"},
      {4,
       false,
       {{"a", "2", "", "", "", "", 1},
        {"b", "2", "", "", "", "", 3},
        {"c", "2", "", "", "", "", 2},
        {"d", "2", "", "", "", "", 3}},
       "b,d,c,a"},
      // Account names; a message whose account is gone keeps its place.
      {0,
       true,
       {{"a", "3", "", "", "", "", 0}, {"b", "9", "", "", "", "", 0}, {"c", "2", "", "", "", "", 0}},
       "c,b,a"},
      {0,
       false,
       {{"a", "2", "", "", "", "", 0}, {"b", "1", "", "", "", "", 0}, {"c", "3", "", "", "", "", 0}},
       "b,c,a"},
      // The sender's address decides, not the name the window shows.
      {1, true, {{"a", "2", "z@x", "Al", "", "", 0}, {"b", "2", "m@x", "Zoe", "", "", 0}}, "b,a"},
      // Letters are compared without regard to case, as lower case: "_" comes before letters, and
      // "A" and "a" are equal, so they keep their order.
      {2,
       true,
       {{"a", "2", "", "", "b", "", 0},
        {"b", "2", "", "", "A", "", 0},
        {"c", "2", "", "", "a", "", 0},
        {"d", "2", "", "", "_", "", 0}},
       "d,b,c,a"},
      {3,
       false,
       {{"a", "2", "", "", "", "2001/01/01 10:00:00", 0},
        {"b", "2", "", "", "", "2002/01/01 09:00:00", 0},
        {"c", "2", "", "", "", "2001/12/31 23:59:59", 0}},
       "b,c,a"},
      // Any other column sorts by date received.
      {7,
       true,
       {{"a", "2", "", "", "z", "2002/01/01 00:00:00", 0}, {"b", "2", "", "", "a", "2001/01/01 00:00:00", 0}},
       "b,a"},
  };
  // Rows are appended in order, so the expected string also tells how far each message moved.
  for (const auto& c : cases) {
    CMessageList list;
    for (const Row& r : c.rows) {
      CMessageSummary* m = list.Append(Message(r.account, r.identity));
      m->from.address = r.address;
      m->from.name = r.name;
      m->subject = r.subject;
      m->dateReceived = r.date;
      m->size = r.size;
    }
    list.Sort(c.column, c.ascending, accounts);
    EXPECT_EQ(Identities(list), c.expected) << c.column << (c.ascending ? " ascending" : " descending");
  }
}

// A stable sort written out directly on the record fields, against many small random lists.
TEST(MessageList, SortMatchesAStableSortOnRandomLists) {
  CFakeAccounts accounts;
  auto fold = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  // Strictly-greater comparisons on folded text; for column 0, a pair with a missing account
  // compares as not greater, though those messages are left out of the sort below.
  auto greater = [&](const CMessageSummary& a, const CMessageSummary& b, int column) {
    switch (column) {
      case 0: {
        const std::string* na = accounts.FindName(a.accountId);
        const std::string* nb = accounts.FindName(b.accountId);
        return na && nb && fold(*na) > fold(*nb);
      }
      case 1: return fold(a.from.address) > fold(b.from.address);
      case 2: return fold(a.subject) > fold(b.subject);
      case 4: return a.size > b.size;
      default: return fold(a.dateReceived) > fold(b.dateReceived);
    }
  };
  // A fixed seed makes each failing round repeat with the same lists.
  std::mt19937 random(7);
  const char* texts[] = {"a", "B", "b", "A", "c", "_", ""};
  const char* ids[] = {"1", "2", "3", "9"};
  for (int round = 0; round < 300; ++round) {
    // Columns 0 to 5 in turn, with column 5 taking the date-received default. The direction flips
    // every six rounds, so each column is tried both ways.
    const int column = round % 6;
    const bool ascending = (round / 6) % 2 == 0;
    const std::size_t n = random() % 9;
    CMessageList list;
    std::vector<const CMessageSummary*> expected;
    for (std::size_t k = 0; k < n; ++k) {
      CMessageSummary* m = list.Append(Message(ids[random() % 4], std::to_string(k)));
      m->from.address = texts[random() % 7];
      m->subject = texts[random() % 7];
      m->dateReceived = texts[random() % 7];
      m->size = static_cast<std::int64_t>(random() % 3);
      expected.push_back(m);
    }
    // By account name, messages of a missing account stay where they are.
    std::vector<std::size_t> slots;
    std::vector<const CMessageSummary*> movable;
    for (std::size_t k = 0; k < n; ++k)
      if (column != 0 || accounts.FindName(expected[k]->accountId)) {
        slots.push_back(k);
        movable.push_back(expected[k]);
      }
    // Ascending asks whether b is greater than a, so the reference sort never orders equal keys
    // and stable_sort keeps their order.
    std::stable_sort(movable.begin(), movable.end(), [&](const CMessageSummary* a, const CMessageSummary* b) {
      return ascending ? greater(*b, *a, column) : greater(*a, *b, column);
    });
    // Writes the sorted movable records back into only the slots they came from, leaving records
    // of missing accounts in place, as Sort does.
    for (std::size_t k = 0; k < slots.size(); ++k) expected[slots[k]] = movable[k];
    list.Sort(column, ascending, accounts);
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(list.At(k), expected[k]) << round << " " << k;
  }
}

}  // namespace tw
