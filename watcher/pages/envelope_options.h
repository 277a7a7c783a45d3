// The rules of the "Envelope Options" dialog: the envelope settings as the dialog shows them,
// moving a column up or down the list, and what OK stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class CDefaultNotification;

// The captions of the data columns 0 to 4; empty for a column outside them.
std::string EnvelopeColumnCaption(std::int32_t column);

struct CEnvelopeColumnEntry {
  std::string caption;
  bool checked = false;
  std::int32_t column = 0;  // the data column, the entry's value
};

// The dialog's controls as plain values.
struct CEnvelopeOptionsValues {
  std::vector<CEnvelopeColumnEntry> columns;      // the visible-columns list, in slot order
  int selected = -1;                              // the selected entry of that list
  std::vector<CEnvelopeColumnEntry> sortChoices;  // the sort column's choices (checked unused)
  int sortChoice = -1;                            // -1: none chosen
  bool ascending = false;
  bool onTop = false;
  bool showPane = false;
  bool onlyNew = false;
};

CEnvelopeOptionsValues OpenEnvelopeOptions(const CDefaultNotification& settings);

bool CanMoveColumnUp(const CEnvelopeOptionsValues& values);
bool CanMoveColumnDown(const CEnvelopeOptionsValues& values);
// Moves the selected entry one place with its caption, check and column; the selection follows.
// The entry's new position, -1 when it cannot move that way.
int MoveColumnUp(CEnvelopeOptionsValues& values);
int MoveColumnDown(CEnvelopeOptionsValues& values);

// Slot i takes entry i's column and check; a sort column with nothing chosen is kept.
void AcceptEnvelopeOptions(const CEnvelopeOptionsValues& values, CDefaultNotification& settings);

}  // namespace tw
