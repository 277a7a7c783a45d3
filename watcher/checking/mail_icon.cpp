/*
 * Implements how an icon turns a mouse gesture into a menu command, its acknowledge and flash
 * state, and list helpers that apply those to every icon. Gestures pick a stored action number,
 * and the table turns that number into a command.
 */
#include "mail_icon.h"

#include "resource.h"

namespace tw {

namespace {
// Each new icon takes the current value and advances it, so identities rise in order of
// construction until ResetIdCounter sets a new start.
std::int32_t g_nextIconId = 1;
}

unsigned MouseActionCommand(std::int32_t action) {
  static const unsigned kCommands[] = {ID_RUN_MAIL, ID_COMPOSE,    ID_ENVELOPE, ID_CHECK_NOW,
                                       ID_SUSPEND,  ID_PROPERTIES, ID_VIEW_LOG};
  // Only indices 0 to 6 fit the seven-entry table; for example, 7 or -1 falls back to running the
  // mail program.
  if (action < 0 || action > 6) return ID_RUN_MAIL;
  return kCommands[action];
}

CMailIcon::CMailIcon() : id(g_nextIconId++) {}

void CMailIcon::ResetIdCounter(std::int32_t next) {
  g_nextIconId = next;
}

unsigned CMailIcon::ActionCommand(bool doubleClick, bool shift, bool ctrl) const {
  // The gesture's enum position indexes mouseActions. With the default {0,1,3,2,5,4}, a plain
  // click reads index 3, which holds action 2 and gives ID_ENVELOPE.
  MouseGesture g;
  if (doubleClick)
    g = shift  ? MouseGesture::ShiftDoubleClick
        : ctrl ? MouseGesture::CtrlDoubleClick
               : MouseGesture::DoubleClick;
  else
    g = shift ? MouseGesture::ShiftClick : ctrl ? MouseGesture::CtrlClick : MouseGesture::Click;
  return MouseActionCommand(mouseActions[static_cast<int>(g)]);
}

void CMailIcon::Acknowledge(int value) {
  // Acknowledging with 0 starts flashing only if there is new mail; with no new mail, flashing
  // keeps its previous value.
  if (value == 0) {
    if (newCount > 0) flashing = true;
    if (acknowledged) acknowledged = false;
  } else if (!acknowledged) {
    acknowledged = true;
    flashing = false;
    flashPhase = false;
  }
}

void CMailIcon::ToggleFlashPhase() {
  // An acknowledged icon keeps its phase, so the shared blink timer has no effect on it.
  if (!acknowledged) flashPhase = !flashPhase;
}

// Returns the first icon with that id, or nullptr. The pointer stays owned by the list and is
// valid only until Clear.
CMailIcon* CIconList::FindById(std::int32_t id) const {
  for (const auto& i : m_items)
    if (i->id == id) return i.get();
  return nullptr;
}

void CIconList::AcknowledgeAll(int value) {
  for (const auto& i : m_items) i->Acknowledge(value);
}

void CIconList::ToggleAllFlashPhases() {
  for (const auto& i : m_items) i->ToggleFlashPhase();
}

}  // namespace tw
