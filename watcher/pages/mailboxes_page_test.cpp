/*
 * Tests the mailbox tree against a three-icon working copy: "Home" with two accounts, "Work" with
 * one, and "Spare" with none. A recording prompt object stands in for dialogs, so each test can
 * check the questions and refusals, the selection each edit returns, and what Commit writes into
 * the working copy. Table-driven tests call SetUp again before each case, so every case starts
 * from the same tree.
 */
#include "mailboxes_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "properties_working_copy.h"
#include "recording_prompts.h"

namespace tw {

namespace {

using testing::CRecordingPrompts;

// Builds an account with only its identifier and name set; all other fields keep the values the
// type gives them.
std::unique_ptr<CMailAccount> Account(const std::string& id, const std::string& name) {
  auto account = std::make_unique<CPop3Account>();
  account->id = id;
  account->name = name;
  return account;
}

std::unique_ptr<CMailIcon> Icon(const std::string& name, std::vector<std::string> ids,
                                const std::string& def) {
  auto icon = std::make_unique<CMailIcon>();
  icon->name = name;
  icon->accountIds = std::move(ids);
  icon->defaultAccountId = def;
  return icon;
}

// "Home" watches Zed (default) and alpha; "Work" watches Mid; "Spare" watches nothing.
class MailboxTree : public ::testing::Test {
 protected:
  // Also run again by the tables, so each case starts from the same tree.
  void SetUp() override {
    // SetUp is run several times on one fixture by the tables, so both lists are cleared first to
    // stop records from piling up.
    copy.accounts.Clear();
    copy.icons.Clear();
    copy.accounts.Append(Account("A1", "Zed"));
    copy.accounts.Append(Account("A2", "alpha"));
    copy.accounts.Append(Account("A3", "Mid"));
    copy.icons.Append(Icon("Home", {"A1", "A2"}, "A1"));
    copy.icons.Append(Icon("Work", {"A3"}, "A3"));
    copy.icons.Append(Icon("Spare", {}, ""));
    tree.Fill(copy.icons, copy.accounts);
  }
  // Flattens the tree into one list with accounts indented by two spaces, so a single comparison
  // checks both the order and which icon each account sits under.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < tree.IconCount(); ++i) {
      names.push_back(tree.Icon(i).name);
      for (std::size_t a = 0; a < tree.AccountCount(i); ++a) names.push_back("  " + tree.Account(i, a).name);
    }
    return names;
  }

  CPropertiesWorkingCopy copy;
  CMailboxTree tree;
  // By default every question is answered Ok, so edits that ask first go ahead.
  CRecordingPrompts prompts{PromptAnswer::Ok};
};

using Sel = CMailboxSelection;

}  // namespace

TEST_F(MailboxTree, FillsIconsInOrderWithTheirAccountsByNameAndTheDefaultMarked) {
  // The accounts under Home appear as alpha then Zed, which shows the sort ignores case.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "  alpha", "  Zed", "Work", "  Mid", "Spare"}));
  EXPECT_FALSE(tree.IsDefault(0, 0));
  // Home's default A1 is Zed, which sorting has moved to index 1.
  EXPECT_TRUE(tree.IsDefault(0, 1));
  EXPECT_TRUE(tree.IsDefault(1, 0));
  // The tree holds its own copies, so edits do not reach the working copy before a commit.
  EXPECT_NE(&tree.Account(0, 1), copy.accounts.At(0));
  EXPECT_NE(&tree.Icon(0), copy.icons.At(0));
  EXPECT_FALSE(tree.Changed());
}

TEST_F(MailboxTree, ButtonsFollowTheSelection) {
  struct Case {
    Sel selection;
    CMailboxButtons buttons;  // new icon, add account, up, down, remove, properties
  } cases[] = {
      {Sel::Nothing(), {true, false, false, false, false, false}},
      {Sel::OfIcon(0), {true, true, false, true, false, true}},
      {Sel::OfIcon(1), {true, true, true, true, false, true}},
      {Sel::OfIcon(2), {true, true, true, false, true, true}},
      {Sel::OfAccount(0, 0), {false, true, false, true, true, true}},
      {Sel::OfAccount(1, 0), {false, true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    // The trace value is kind times ten plus icon. For example, OfAccount(1, 0) gives 2 * 10 + 1 =
    // 21.
    SCOPED_TRACE(static_cast<int>(c.selection.kind) * 10 + static_cast<int>(c.selection.icon));
    EXPECT_EQ(tree.ButtonsFor(c.selection), c.buttons);
  }
  CMailboxTree single;
  CIconList one;
  one.Append(Icon("Only", {}, ""));
  // A lone icon without accounts still cannot be removed, because it is the last one.
  single.Fill(one, copy.accounts);
  EXPECT_EQ(single.ButtonsFor(Sel::OfIcon(0)), (CMailboxButtons{true, true, false, false, false, true}));
}

TEST_F(MailboxTree, RemoveAsksOrRefusesAndKeepsTheTreeUnlessConfirmed) {
  struct Case {
    Sel selection;
    PromptAnswer answer;
    const char* text;
    PromptButtons buttons;
    PromptIcon icon;
    bool removed;
  } cases[] = {
      {Sel::OfIcon(0), PromptAnswer::Ok, "Can't delete icon with accounts.", PromptButtons::Ok,
       PromptIcon::None, false},
      {Sel::OfAccount(0, 0), PromptAnswer::Cancel, "Delete account?", PromptButtons::OkCancel,
       PromptIcon::Question, false},
      {Sel::OfAccount(0, 0), PromptAnswer::Ok, "Delete account?", PromptButtons::OkCancel,
       PromptIcon::Question, true},
      {Sel::OfIcon(2), PromptAnswer::Cancel, "Delete selected Icon?", PromptButtons::OkCancel,
       PromptIcon::Question, false},
      {Sel::OfIcon(2), PromptAnswer::Ok, "Delete selected Icon?", PromptButtons::OkCancel,
       PromptIcon::Question, true},
  };
  // Each case expects exactly one message. It is a refusal when Remove's checks fail, and
  // otherwise the question, answered as the case says.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    prompts.shown.clear();
    prompts.answer = c.answer;
    const auto before = Names();
    tree.Remove(c.selection, prompts, 7);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, c.text);
    EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
    EXPECT_EQ(prompts.shown[0].buttons, c.buttons);
    EXPECT_EQ(prompts.shown[0].icon, c.icon);
    // Removing one account or one empty icon drops exactly one line from Names.
    EXPECT_EQ(Names().size(), before.size() - (c.removed ? 1 : 0));
    EXPECT_EQ(tree.Changed(), c.removed);
  }

  // Checks the last-icon refusal, which only a one-icon tree can reach.
  CMailboxTree single;
  CIconList one;
  one.Append(Icon("Only", {}, ""));
  single.Fill(one, copy.accounts);
  prompts.shown.clear();
  single.Remove(Sel::OfIcon(0), prompts, 7);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "Can't delete last icon.");
  EXPECT_EQ(single.IconCount(), 1u);
}

TEST_F(MailboxTree, MovesIconsWithTheirAccountsAndAccountsToTheNeighbouringIcon) {
  struct Case {
    const char* name;
    Sel selection;
    bool up;
    Sel after;
    std::vector<std::string> names;
  } cases[] = {
      {"icon down",
       Sel::OfIcon(0),
       false,
       Sel::OfIcon(1),
       {"Work", "  Mid", "Home", "  alpha", "  Zed", "Spare"}},
      {"icon up",
       Sel::OfIcon(2),
       true,
       Sel::OfIcon(1),
       {"Home", "  alpha", "  Zed", "Spare", "Work", "  Mid"}},
      {"first icon up",
       Sel::OfIcon(0),
       true,
       Sel::OfIcon(0),
       {"Home", "  alpha", "  Zed", "Work", "  Mid", "Spare"}},
      {"account down",
       Sel::OfAccount(0, 1),
       false,
       Sel::OfAccount(1, 1),
       {"Home", "  alpha", "Work", "  Mid", "  Zed", "Spare"}},
      {"account up",
       Sel::OfAccount(1, 0),
       true,
       Sel::OfAccount(0, 1),
       {"Home", "  alpha", "  Mid", "  Zed", "Work", "Spare"}},
      {"account of the first icon up",
       Sel::OfAccount(0, 0),
       true,
       Sel::OfAccount(0, 0),
       {"Home", "  alpha", "  Zed", "Work", "  Mid", "Spare"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // "account down" moves Zed into Work, where it sorts after Mid at (1, 1). "account up" moves
    // Mid into Home, where it lands between alpha and Zed at (0, 1).
    const Sel after = c.up ? tree.MoveUp(c.selection) : tree.MoveDown(c.selection);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(Names(), c.names);
    // A move that returns the same selection changed nothing, so the tree must not be marked
    // changed.
    EXPECT_EQ(tree.Changed(), !(after == c.selection));
  }
}

TEST_F(MailboxTree, InsertsIconsAfterTheSelectionAndAccountsInNameOrder) {
  // The new icon goes right after Home. Its name is the one a default-built icon carries.
  EXPECT_EQ(tree.InsertIcon(Sel::OfIcon(0), std::make_unique<CMailIcon>()), Sel::OfIcon(1));
  EXPECT_EQ(tree.Icon(1).name, "New Icon");
  // An account selection adds to that account's icon. Bee sorts between alpha and Zed.
  EXPECT_EQ(tree.InsertAccount(Sel::OfAccount(0, 1), Account("A9", "Bee")), Sel::OfAccount(0, 1));
  EXPECT_EQ(tree.InsertAccount(Sel::OfIcon(1), Account("A8", "Cee")), Sel::OfAccount(1, 0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "  alpha", "  Bee", "  Zed", "New Icon", "  Cee",
                                               "Work", "  Mid", "Spare"}));
  // The name is changed directly, so Renamed must sort again: Home becomes Bee, Zed, Zulu, and the
  // account moves to index 2.
  tree.Account(0, 0).name = "Zulu";
  EXPECT_EQ(tree.Renamed(Sel::OfAccount(0, 0)), Sel::OfAccount(0, 2));
  EXPECT_TRUE(tree.Changed());
}

// The sheet edits a copy; only a confirmed copy replaces the account, and then moves with its name.
TEST_F(MailboxTree, AConfirmedCopyTakesTheAccountsPlace) {
  std::unique_ptr<CMailAccount> edited = tree.Account(0, 0).Clone();
  edited->name = "Zulu";
  edited->mailServer = "new.example.com";
  // The clone is a separate object, so the tree still shows the old name.
  EXPECT_EQ(tree.Account(0, 0).name, "alpha");
  // The copy replaces alpha and sorts after Zed, so the result is index 1. Its other fields come
  // along with it.
  EXPECT_EQ(tree.Edited(Sel::OfAccount(0, 0), std::move(edited)), Sel::OfAccount(0, 1));
  EXPECT_EQ(tree.Account(0, 1).mailServer, "new.example.com");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "  Zed", "  Zulu", "Work", "  Mid", "Spare"}));
  EXPECT_TRUE(tree.Changed());
}

TEST_F(MailboxTree, CancelAsksOnlyWhenSomethingChanged) {
  // Nothing has changed yet, so Cancel goes through without a question.
  EXPECT_TRUE(tree.ConfirmCancel(prompts, 7));
  EXPECT_TRUE(prompts.shown.empty());
  tree.MoveDown(Sel::OfIcon(0));
  for (PromptAnswer answer : {PromptAnswer::Ok, PromptAnswer::Cancel}) {
    prompts.answer = answer;
    // Ok means discard, so ConfirmCancel returns true. Cancel means keep the changes, so it
    // returns false.
    EXPECT_EQ(tree.ConfirmCancel(prompts, 7), answer == PromptAnswer::Ok);
    EXPECT_EQ(prompts.shown.back().text, "Discard changes?.");
    EXPECT_EQ(prompts.shown.back().icon, PromptIcon::Question);
  }
}

TEST_F(MailboxTree, CommitRefusesIconsWithoutAccountsOrValidDefault) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*edit)(CMailboxTree&, CRecordingPrompts&);
    const char* message;  // nullptr: accepted
    const char* homeDefault;
  } cases[] = {
      {"icon without accounts", [](CMailboxTree&, CRecordingPrompts&) {},
       "Icon 'Spare' does not have any accounts.", nullptr},
      {"default removed, one left",
       [](CMailboxTree& t, CRecordingPrompts& p) {
         // Removes Zed, Home's default, and then Spare so that Spare does not fail first. Home is
         // left with alpha alone, which becomes its default A2.
         t.Remove(Sel::OfAccount(0, 1), p, 0);
         t.Remove(Sel::OfIcon(2), p, 0);
       },
       nullptr, "A2"},
      {"default removed, two left",
       [](CMailboxTree& t, CRecordingPrompts& p) {
         // Moves Mid up into Home (alpha, Mid, Zed), then removes Zed. Home keeps two accounts and
         // has no valid default.
         t.MoveUp(Sel::OfAccount(1, 0));
         t.Remove(Sel::OfAccount(0, 2), p, 0);
         t.Remove(Sel::OfIcon(2), p, 0);
       },
       "Icon 'Home' does not have a valid default account.", nullptr},
      {"default moved to another icon",
       [](CMailboxTree& t, CRecordingPrompts&) {
         // Work becomes Bee, Cee, Mid. Moving Mid to Spare gives Spare an account, so Home passes
         // and Work is the first icon to fail.
         t.InsertAccount(Sel::OfIcon(1), Account("A4", "Bee"));
         t.InsertAccount(Sel::OfIcon(1), Account("A5", "Cee"));
         t.MoveDown(Sel::OfAccount(1, 2));  // Mid, Work's default, to Spare
       },
       "Icon 'Work' does not have a valid default account.", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.edit(tree, prompts);
    // Clears the questions the edits asked, so only Commit's messages are counted.
    prompts.shown.clear();
    const bool accepted = tree.Commit(copy, prompts, 7);
    EXPECT_EQ(accepted, c.message == nullptr);
    if (c.message) {
      ASSERT_EQ(prompts.shown.size(), 1u);
      EXPECT_EQ(prompts.shown[0].text, c.message);
      EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Input Error");
      // A refused commit leaves the working copy as SetUp built it.
      EXPECT_EQ(copy.icons.Count(), 3u);
      EXPECT_EQ(copy.accounts.Count(), 3u);
    } else {
      EXPECT_TRUE(prompts.shown.empty());
      EXPECT_EQ(copy.icons.At(0)->defaultAccountId, c.homeDefault);
    }
  }
}

TEST_F(MailboxTree, CommitGivesTheWorkingCopyTheTreeAndDropsAccountsUnderNoIcon) {
  prompts.answer = PromptAnswer::Ok;
  // Work loses Mid and then gets alpha, so A3 is under no icon. Work's old default is gone and its
  // one account becomes the default.
  tree.Remove(Sel::OfAccount(1, 0), prompts, 0);  // Mid
  tree.MoveDown(Sel::OfAccount(0, 0));            // alpha to Work
  tree.Remove(Sel::OfIcon(2), prompts, 0);
  // The working copy's value is set to false first, to show that Commit writes true over it.
  copy.icons.At(0)->notInTray = false;
  ASSERT_TRUE(tree.Commit(copy, prompts, 7));

  ASSERT_EQ(copy.icons.Count(), 2u);
  EXPECT_EQ(copy.icons.At(0)->accountIds, (std::vector<std::string>{"A1"}));
  EXPECT_EQ(copy.icons.At(1)->accountIds, (std::vector<std::string>{"A2"}));
  EXPECT_EQ(copy.icons.At(1)->defaultAccountId, "A2");
  EXPECT_TRUE(copy.icons.At(0)->notInTray);
  ASSERT_EQ(copy.accounts.Count(), 2u);
  // Accounts follow tree order: Zed under Home, then alpha under Work.
  EXPECT_EQ(copy.accounts.At(0)->name, "Zed");
  EXPECT_EQ(copy.accounts.At(1)->name, "alpha");
  EXPECT_EQ(copy.accounts.FindById("A3"), nullptr);
  // Commit wrote the chosen default back into the tree, so Work's only account now shows in bold.
  EXPECT_TRUE(tree.IsDefault(1, 0));
}

TEST_F(MailboxTree, AnAccountUnderTwoIconsJoinsTheListOnce) {
  // The clone has the same identifier as Mid under Work. The list keeps one record, and Spare now
  // has an account, so the commit is accepted.
  tree.InsertAccount(Sel::OfIcon(2), Account("A3", "Mid"));
  ASSERT_TRUE(tree.Commit(copy, prompts, 7));
  EXPECT_EQ(copy.accounts.Count(), 3u);
  EXPECT_EQ(copy.icons.At(2)->accountIds, (std::vector<std::string>{"A3"}));
}

// After a commit the working copy is what the other pages change (the start-up check marks of
// the accounts): leaving again puts nothing back, and the tree filled again shows their values,
// so a later edit commits them too.
TEST_F(MailboxTree, ACommitLeavesNothingPendingAndARefreshTakesWhatOtherPagesChangedSince) {
  // Removing Spare leaves an edit pending until the commit.
  tree.Remove(Sel::OfIcon(2), prompts, 0);
  ASSERT_TRUE(tree.Pending());
  ASSERT_TRUE(tree.Commit(copy, prompts, 7));
  EXPECT_FALSE(tree.Pending());
  EXPECT_TRUE(tree.Changed());  // the sheet's Cancel still asks
  // Simulates another page changing the working copy after the commit.
  copy.accounts.FindById("A3")->checkOnStart = true;

  // Nothing is pending, so Refresh fills the tree again and finds Mid by its key at the same
  // place.
  EXPECT_EQ(tree.Refresh(copy.icons, copy.accounts, Sel::OfAccount(1, 0)), Sel::OfAccount(1, 0));
  EXPECT_TRUE(tree.Account(1, 0).checkOnStart);
  EXPECT_TRUE(tree.Changed());
  EXPECT_FALSE(tree.Pending());

  // This move leaves an edit pending, so the next Refresh returns the selection unchanged and
  // keeps the moved order.
  tree.MoveUp(Sel::OfIcon(1));
  // Edits still to commit are not overwritten.
  EXPECT_EQ(tree.Refresh(copy.icons, copy.accounts, Sel::OfIcon(0)), Sel::OfIcon(0));
  EXPECT_EQ(tree.Icon(0).name, "Work");
  ASSERT_TRUE(tree.Pending());
  // The commit takes the refreshed clone of A3, so the other page's change survives this commit.
  ASSERT_TRUE(tree.Commit(copy, prompts, 7));
  EXPECT_EQ(copy.icons.At(0)->name, "Work");
  EXPECT_TRUE(copy.accounts.FindById("A3")->checkOnStart);
}

TEST_F(MailboxTree, AKeyFindsItsItemAfterTheTreeChangedAndNothingOnceItIsGone) {
  // The keys are taken before the edits change the positions.
  const CMailboxKey mid = tree.KeyOf(Sel::OfAccount(1, 0));
  const CMailboxKey work = tree.KeyOf(Sel::OfIcon(1));
  tree.MoveUp(Sel::OfIcon(1));
  // Work is now first, and Bee sorts before Mid, which moves Mid to index 1.
  tree.InsertAccount(Sel::OfIcon(0), Account("A4", "Bee"));  // sorts before Mid
  EXPECT_EQ(tree.Find(mid), Sel::OfAccount(0, 1));
  EXPECT_EQ(tree.Find(work), Sel::OfIcon(0));
  // The prompt answers Ok, so Mid is removed and its key now finds nothing. Work's key still finds
  // Work.
  tree.Remove(Sel::OfAccount(0, 1), prompts, 0);
  EXPECT_EQ(tree.Find(mid), Sel::Nothing());
  EXPECT_EQ(tree.Find(work), Sel::OfIcon(0));
  EXPECT_EQ(tree.Find(tree.KeyOf(Sel::Nothing())), Sel::Nothing());
}

// The names an account must differ from are those of the tree being edited: a rename not yet
// committed holds its new name and frees the old one.
TEST_F(MailboxTree, AccountNamesAreUniqueAmongTheTreesAccountsRenamesNotCommittedIncluded) {
  // The rename happens only in the tree; the working copy still has Mid.
  std::unique_ptr<CMailAccount> renamed = tree.Account(1, 0).Clone();
  renamed->name = "Office";
  tree.Edited(Sel::OfAccount(1, 0), std::move(renamed));
  ASSERT_EQ(copy.accounts.FindById("A3")->name, "Mid");
  CAccountList names(false);
  // The list is filled from the tree, so it holds Office and no longer holds Mid.
  tree.ShareAccounts(names);
  struct Case {
    const char* id;
    const char* name;
    bool accepted;
  } cases[] = {
      {"A1", "Office", false},  // Zed renamed after the uncommitted rename
      {"A9", "Office", false},  // a new account
      {"A1", "Mid", true},      // the old name is free again
      {"A3", "Office", true},   // the renamed account itself
      {"A2", "alpha", true},
  };
  for (const Case& c : cases) {
    prompts.shown.clear();
    const std::unique_ptr<CMailAccount> account = Account(c.id, c.name);
    // Each check uses the tree's list. Messages are shown, every file counts as readable and a
    // mail path is set, so only the identifier and name differ between cases.
    CAccountValidation validation{prompts};
    validation.workingList = &names;
    validation.showMessages = true;
    validation.fileIsReadable = [](const std::string&) { return true; };
    account->mailPath = "C:\\mail.exe";
    EXPECT_EQ(account->ValidateGeneral(validation), c.accepted) << c.id << " " << c.name;
    // Each refusal shows one message, and an accepted name shows none.
    EXPECT_EQ(prompts.shown.size(), c.accepted ? 0u : 1u) << c.id << " " << c.name;
  }
}

}  // namespace tw
