// The Compose Message dialog ("Tidewatch Compose Message"): recipients, subject and body of a
// message before it is sent, with its toolbar and its remembered place on the screen.
#pragma once

#include <windows.h>

#include <functional>

#include "compose_message.h"

namespace tw {

class CActivityLog;
struct CGlobalSettings;

class CWin32ComposeDialog : public CComposeDialog {
 public:
  CWin32ComposeDialog(HINSTANCE module, const CGlobalSettings& settings, CActivityLog& log)
      : m_module(module), m_settings(settings), m_log(log) {}
  bool Run(CComposeMessage& message) override;
  bool BringForward() override;
  // Gives up the message being written, as its Cancel does; false when none is open. Its Run
  // returns once the command that asked has returned to the dialog's loop.
  bool Cancel();
  // The dialog while it runs, else nullptr.
  HWND Handle() const;

  // Whether the dialog stands above other windows, asked as it opens: it belongs to the main
  // window (so closing the envelope window never takes the text with it), and must then not
  // open behind an envelope window that stays on top.
  std::function<bool()> onTop;

 private:
  class CDialog;

  HINSTANCE m_module;
  const CGlobalSettings& m_settings;  // "ShowCloseButtons"
  CActivityLog& m_log;
  RECT m_rect{-1, -1, -1, -1};  // remembered while the program runs
  CDialog* m_dialog = nullptr;
};

}  // namespace tw
