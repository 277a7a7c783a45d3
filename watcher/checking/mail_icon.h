// The notification-area icons and the accounts each one watches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tw {

// The six mouse gestures of an icon, in the order their actions are stored.
enum class MouseGesture { DoubleClick, ShiftDoubleClick, CtrlDoubleClick, Click, ShiftClick, CtrlClick };

// The command a stored mouse action posts; any value outside the table runs the mail program.
unsigned MouseActionCommand(std::int32_t action);

class CMailIcon {
 public:
  CMailIcon();

  std::int32_t id;
  std::string name = "New Icon";
  std::vector<std::string> accountIds;
  std::string defaultAccountId;
  // Double-click, shift+double-click, ctrl+double-click, click, shift+click, ctrl+click.
  std::int32_t mouseActions[6] = {0, 1, 3, 2, 5, 4};
  bool promptRunMailCompose = false;
  bool promptProperties = false;
  std::string password;

  int newCount = 0;
  int unreadCount = 0;
  bool acknowledged = false;
  bool flashing = false;
  bool flashPhase = false;

  // The command of a gesture; shift is tested before ctrl.
  unsigned ActionCommand(bool doubleClick, bool shift, bool ctrl) const;
  // 0: new mail has arrived (flash when there is some); 1: the user has seen it.
  void Acknowledge(int value);
  void ToggleFlashPhase();

  // Identities come from a process-wide counter starting at 1.
  static void ResetIdCounter(std::int32_t next = 1);
};

class CIconList {
 public:
  void Append(std::unique_ptr<CMailIcon> icon) { m_items.push_back(std::move(icon)); }
  std::size_t Count() const { return m_items.size(); }
  CMailIcon* At(std::size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }
  CMailIcon* First() const { return At(0); }
  CMailIcon* FindById(std::int32_t id) const;
  void Clear() { m_items.clear(); }

  void AcknowledgeAll(int value);
  void ToggleAllFlashPhases();

 private:
  std::vector<std::unique_ptr<CMailIcon>> m_items;
};

}  // namespace tw
