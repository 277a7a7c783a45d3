// The "Tide Watch Notification" windows: one small topmost window per notified message, showing
// its sender, subject, date received and the rule's text, cascading down the screen. Windows only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry.h"

namespace tw {

class CNotificationWindows {
 public:
  explicit CNotificationWindows(HINSTANCE module);
  CNotificationWindows(const CNotificationWindows&) = delete;
  CNotificationWindows& operator=(const CNotificationWindows&) = delete;
  // Windows still open are destroyed without telling onLastActiveChanged.
  ~CNotificationWindows();

  // The next window goes to a quarter of the screen again: at the start of each notification run.
  void ResetPosition();

  // Opens one more window owned by owner at the current position, topmost, and makes it the
  // last active one; the position moves on by a caption's height. nullptr when the window
  // cannot be created (the notification then goes without it).
  HWND Show(HWND owner, const std::string& from, const std::string& subject, const std::string& received,
            const std::string& text);

  // The most recently activated window that is still open, or nullptr.
  HWND LastActive() const { return m_lastActive; }
  std::size_t OpenCount() const;
  CPoint NextPosition() const { return m_next; }

  // Told the last active window whenever it changes, and nullptr when that window closes: the
  // message loop offers it keyboard messages. May run while the owner is being destroyed.
  std::function<void(HWND)> onLastActiveChanged;

 private:
  class CWindow;
  void Activated(HWND window);
  void Destroyed(HWND window);
  void ForgetClosed();

  HINSTANCE m_module;
  CPoint m_next;
  HWND m_lastActive = nullptr;
  std::vector<std::unique_ptr<CWindow>> m_windows;
};

}  // namespace tw
