/*
 * Checks the envelope dialog's rules without a window. The tests cover opening on a default record
 * and on a changed one, moving entries up and down, when moves are allowed, and what accepting
 * writes back. Each test builds a CDefaultNotification and turns it into plain values with
 * OpenEnvelopeOptions. It then edits those values as the controls would and reads the results
 * either from the values or from the record after AcceptEnvelopeOptions. The two helpers flatten
 * entries into lists, so a whole list compares in one assertion.
 */
#include "envelope_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "notification.h"

namespace tw {

namespace {

// Captions in list order, so one comparison checks both the names and the slot order.
std::vector<std::string> Captions(const std::vector<CEnvelopeColumnEntry>& entries) {
  std::vector<std::string> captions;
  for (const auto& entry : entries) captions.push_back(entry.caption);
  return captions;
}

// Only the visible-columns list carries meaningful checks, since sortChoices leaves them unused,
// so this reads values.columns alone.
std::vector<bool> Checks(const CEnvelopeOptionsValues& values) {
  std::vector<bool> checks;
  for (const auto& entry : values.columns) checks.push_back(entry.checked);
  return checks;
}

}  // namespace

TEST(EnvelopeOptions, OpensOnTheDefaults) {
  const CDefaultNotification settings;
  const CEnvelopeOptionsValues values = OpenEnvelopeOptions(settings);
  const std::vector<std::string> slots{"From", "Subject", "Received", "Size", "Account"};
  EXPECT_EQ(Captions(values.columns), slots);
  EXPECT_EQ(Captions(values.sortChoices), slots);
  EXPECT_EQ(Checks(values), std::vector<bool>(5, true));
  // Slot and data column differ: the fifth slot, Account, holds data column 0, so a slot index is
  // not a column number.
  EXPECT_EQ(values.columns[4].column, 0);
  EXPECT_EQ(values.sortChoice, 2);  // Received
  // Opening selects the first entry, which is why Up starts disabled in the window tests.
  EXPECT_EQ(values.selected, 0);
  EXPECT_FALSE(values.ascending);
  EXPECT_TRUE(values.onTop);
  EXPECT_FALSE(values.showPane);
  EXPECT_FALSE(values.onlyNew);
}

TEST(EnvelopeOptions, OpensOnAChangedRecord) {
  CDefaultNotification settings;
  // Reading captions back from these columns gives the caption of each data column: 4 is Size, 0
  // Account, 1 From, 3 Received and 2 Subject.
  const std::int32_t columns[] = {4, 0, 1, 3, 2};
  const std::int32_t visible[] = {1, 0, 1, 0, 1};
  std::copy(std::begin(columns), std::end(columns), settings.EnvelopeColumn);
  std::copy(std::begin(visible), std::end(visible), settings.EnvelopeColumnVisible);
  // SortColumn names a data column, while sortChoice is an index into sortChoices, which follow
  // slot order here. Column 0 (Account, in slot 1) therefore opens as choice 1.
  settings.SortColumn = 0;
  settings.SortAscending = 1;
  settings.EnvelopeOnTop = 0;
  settings.ShowEnvelopePane = 1;
  // EIShowUnread is the inverse of onlyNew: 0 here opens with onlyNew true.
  settings.EIShowUnread = 0;
  const CEnvelopeOptionsValues values = OpenEnvelopeOptions(settings);
  EXPECT_EQ(Captions(values.columns),
            (std::vector<std::string>{"Size", "Account", "From", "Received", "Subject"}));
  EXPECT_EQ(Checks(values), (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(values.sortChoices[1].column, 0);
  EXPECT_EQ(values.sortChoice, 1);
  EXPECT_TRUE(values.ascending);
  EXPECT_FALSE(values.onTop);
  EXPECT_TRUE(values.showPane);
  EXPECT_TRUE(values.onlyNew);
}

TEST(EnvelopeOptions, MovingAColumnKeepsItsCheckAndValueAndTheSelectionFollows) {
  CDefaultNotification settings;
  // Slot 2 of the default layout is Received, data column 3.
  settings.EnvelopeColumnVisible[2] = 0;  // Received
  CEnvelopeOptionsValues values = OpenEnvelopeOptions(settings);
  // The selection is set directly, as the window does after a click.
  values.selected = 2;
  EXPECT_EQ(MoveColumnUp(values), 1);
  EXPECT_EQ(values.selected, 1);
  EXPECT_EQ(Captions(values.columns),
            (std::vector<std::string>{"From", "Received", "Subject", "Size", "Account"}));
  EXPECT_EQ(Checks(values), (std::vector<bool>{true, false, true, true, true}));
  // The moved entry takes its data column 3 along, so the value travels with the caption rather
  // than staying with the slot.
  EXPECT_EQ(values.columns[1].column, 3);
  // Two moves down from slot 1: first back over Subject to 2, then over Size to 3.
  EXPECT_EQ(MoveColumnDown(values), 2);
  EXPECT_EQ(MoveColumnDown(values), 3);
  EXPECT_EQ(Captions(values.columns),
            (std::vector<std::string>{"From", "Subject", "Size", "Received", "Account"}));
  EXPECT_FALSE(values.columns[3].checked);
}

TEST(EnvelopeOptions, MovingPastAnEndDoesNothing) {
  const CDefaultNotification settings;
  const CEnvelopeOptionsValues opened = OpenEnvelopeOptions(settings);
  struct Case {
    int selected;
    bool up;
  } cases[] = {{0, true}, {4, false}, {-1, true}, {-1, false}};
  for (const auto& c : cases) {
    // A fresh copy for each case, so a move done in one case cannot carry into the next.
    CEnvelopeOptionsValues values = opened;
    values.selected = c.selected;
    EXPECT_EQ(c.up ? MoveColumnUp(values) : MoveColumnDown(values), -1) << c.selected;
    EXPECT_EQ(values.selected, c.selected);
    EXPECT_EQ(Captions(values.columns), Captions(opened.columns));
  }
}

TEST(EnvelopeOptions, UpAndDownAreEnabledAwayFromTheirEnds) {
  CEnvelopeOptionsValues values = OpenEnvelopeOptions(CDefaultNotification());
  // The middle entry can go both ways; a selection of -1 disables both.
  struct Case {
    int selected;
    bool up, down;
  } cases[] = {{0, false, true}, {2, true, true}, {4, true, false}, {-1, false, false}};
  for (const auto& c : cases) {
    // The same values are reused because only the selection changes and no move is made.
    values.selected = c.selected;
    EXPECT_EQ(CanMoveColumnUp(values), c.up) << c.selected;
    EXPECT_EQ(CanMoveColumnDown(values), c.down) << c.selected;
  }
}

TEST(EnvelopeOptions, AcceptStoresSlotsFlagsAndTheSortColumn) {
  CDefaultNotification settings;
  CEnvelopeOptionsValues values = OpenEnvelopeOptions(settings);
  // Unchecking From makes slot 0 store visible 0.
  values.columns[0].checked = false;  // From
  values.selected = 3;
  // Slot 3 (Size, column 4) goes up to slot 2, giving the columns {1, 2, 4, 3, 0}.
  MoveColumnUp(values);   // Size before Received
  // The move does not reorder sortChoices, so index 4 is still Account and stores SortColumn 0.
  values.sortChoice = 4;  // Account
  values.ascending = true;
  values.onTop = false;
  values.showPane = true;
  values.onlyNew = true;
  AcceptEnvelopeOptions(values, settings);
  const std::int32_t columns[] = {1, 2, 4, 3, 0};
  const std::int32_t visible[] = {0, 1, 1, 1, 1};
  EXPECT_TRUE(std::equal(std::begin(columns), std::end(columns), settings.EnvelopeColumn));
  EXPECT_TRUE(std::equal(std::begin(visible), std::end(visible), settings.EnvelopeColumnVisible));
  EXPECT_EQ(settings.SortColumn, 0);
  EXPECT_EQ(settings.SortAscending, 1);
  EXPECT_EQ(settings.EnvelopeOnTop, 0);
  EXPECT_EQ(settings.ShowEnvelopePane, 1);
  // onlyNew true stores EIShowUnread 0, the inverse.
  EXPECT_EQ(settings.EIShowUnread, 0);

  // -1 means no sort column was chosen. The 0 stored by the first accept stays, while the flags
  // are still written.
  values.sortChoice = -1;
  values.onlyNew = false;
  AcceptEnvelopeOptions(values, settings);
  EXPECT_EQ(settings.SortColumn, 0);  // nothing chosen: kept
  EXPECT_EQ(settings.EIShowUnread, 1);
}

}  // namespace tw
