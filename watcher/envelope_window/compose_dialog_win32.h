// The Compose Message dialog ("Tidewatch Compose Message"): recipients, subject and body of a
// message before it is sent, with its toolbar and its remembered place on the screen.
#pragma once

#include <windows.h>

#include "compose_message.h"

namespace tw {

class CActivityLog;
struct CGlobalSettings;

class CWin32ComposeDialog : public CComposeDialog {
 public:
  CWin32ComposeDialog(HINSTANCE module, const CGlobalSettings& settings, CActivityLog& log)
      : m_module(module), m_settings(settings), m_log(log) {}
  bool Run(CComposeMessage& message) override;
  // The dialog while it runs, else nullptr.
  HWND Handle() const;

 private:
  class CDialog;

  HINSTANCE m_module;
  const CGlobalSettings& m_settings;  // "ShowCloseButtons"
  CActivityLog& m_log;
  RECT m_rect{-1, -1, -1, -1};  // remembered while the program runs
  CDialog* m_dialog = nullptr;
};

}  // namespace tw
