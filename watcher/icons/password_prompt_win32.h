// The icon's password prompt, dialog "Tidewatch Password Requried". Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "dialog_base_win32.h"
#include "password_prompt.h"
#include "prompts.h"

namespace tw {

class CPasswordPromptDialog : public CDialogBase {
 public:
  // The prompts show the wrong-entry messages, owned by the dialog.
  CPasswordPromptDialog(std::string password, CPrompts& prompts, HINSTANCE module);

  // Opens the dialog without waiting; false when it cannot be created.
  bool Open(HWND owner);
  // Opens the dialog and runs its loop until it ends, with the owner disabled meanwhile.
  // True when it ended with OK.
  bool Run(HWND owner);

  bool Ended() const { return m_ended; }
  bool Accepted() const { return m_accepted; }

 protected:
  BOOL OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnClose() override { End(false); }
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void End(bool accepted);
  void CheckTyped();
  void CentreInWorkArea();

  CPasswordAttempts m_attempts;
  CPrompts& m_prompts;
  HINSTANCE m_module;
  bool m_ended = false;
  bool m_accepted = false;
};

// The prompt for an icon's password, as the icons ask for it.
bool AskIconPassword(const std::string& password, CPrompts& prompts, HINSTANCE module, HWND owner);

}  // namespace tw
