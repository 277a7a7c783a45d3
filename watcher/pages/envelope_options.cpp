/*
 * Converts between the envelope settings in the notification defaults and an editable list of
 * column rows and sort choices. OpenEnvelopeOptions builds a row and a sort choice for each slot
 * and finds the sort choice that matches the current sort column. The move functions reorder the
 * rows around the selected one, and the CanMove checks tell whether a move is possible.
 * AcceptEnvelopeOptions writes the order, visibility, sort and display flags back into the
 * settings.
 */
#include "envelope_options.h"

#include <utility>

#include "notification.h"

namespace tw {

namespace {

// Indexed by column number, not by slot.
const char* const kColumnCaptions[kEnvelopeColumnSlots] = {"Account", "From", "Subject", "Received", "Size"};

// Swaps the selected row with the row `by` places away and moves the selection with it. It returns
// the new index, or -1 with nothing changed when either row is out of range: for example, selected
// 0 with by -1 gives to = -1, which returns -1.
int Move(CEnvelopeOptionsValues& values, int by) {
  const int from = values.selected;
  const int to = from + by;
  const int count = static_cast<int>(values.columns.size());
  if (from < 0 || from >= count || to < 0 || to >= count) return -1;
  std::swap(values.columns[static_cast<std::size_t>(from)], values.columns[static_cast<std::size_t>(to)]);
  values.selected = to;
  return to;
}

}  // namespace

std::string EnvelopeColumnCaption(std::int32_t column) {
  // A column number outside the table gives an empty caption instead of an out-of-range read.
  return column >= 0 && column < kEnvelopeColumnSlots ? kColumnCaptions[column] : "";
}

CEnvelopeOptionsValues OpenEnvelopeOptions(const CDefaultNotification& settings) {
  CEnvelopeOptionsValues values;
  for (int slot = 0; slot < kEnvelopeColumnSlots; ++slot) {
    const std::int32_t column = settings.EnvelopeColumn[slot];
    values.columns.push_back(
        {EnvelopeColumnCaption(column), settings.EnvelopeColumnVisible[slot] != 0, column});
    values.sortChoices.push_back({EnvelopeColumnCaption(column), false, column});
    // Only taken while sortChoice is still negative, so the first slot showing the sort column
    // wins.
    if (column == settings.SortColumn && values.sortChoice < 0) values.sortChoice = slot;
  }
  values.selected = 0;
  values.ascending = settings.SortAscending != 0;
  values.onTop = settings.EnvelopeOnTop != 0;
  values.showPane = settings.ShowEnvelopePane != 0;
  // Inverted: an EIShowUnread of 0 means only new messages are shown.
  values.onlyNew = settings.EIShowUnread == 0;
  return values;
}

bool CanMoveColumnUp(const CEnvelopeOptionsValues& values) {
  // The upper bound also turns down a selection past the end of the list.
  return values.selected > 0 && values.selected < static_cast<int>(values.columns.size());
}

bool CanMoveColumnDown(const CEnvelopeOptionsValues& values) {
  return values.selected >= 0 && values.selected + 1 < static_cast<int>(values.columns.size());
}

int MoveColumnUp(CEnvelopeOptionsValues& values) {
  return Move(values, -1);
}
int MoveColumnDown(CEnvelopeOptionsValues& values) {
  return Move(values, 1);
}

void AcceptEnvelopeOptions(const CEnvelopeOptionsValues& values, CDefaultNotification& settings) {
  // Writes no more than the rows present and no more than the fixed slots, whichever is smaller.
  for (std::size_t slot = 0; slot < values.columns.size() && slot < kEnvelopeColumnSlots; ++slot) {
    settings.EnvelopeColumn[slot] = values.columns[slot].column;
    settings.EnvelopeColumnVisible[slot] = values.columns[slot].checked ? 1 : 0;
  }
  settings.EnvelopeOnTop = values.onTop ? 1 : 0;
  settings.ShowEnvelopePane = values.showPane ? 1 : 0;
  settings.SortAscending = values.ascending ? 1 : 0;
  settings.EIShowUnread = values.onlyNew ? 0 : 1;
  // An out-of-range sortChoice leaves the stored sort column unchanged.
  if (values.sortChoice >= 0 && values.sortChoice < static_cast<int>(values.sortChoices.size()))
    settings.SortColumn = values.sortChoices[static_cast<std::size_t>(values.sortChoice)].column;
}

}  // namespace tw
