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

  // Opens the dialog without waiting, for a caller that runs the messages itself; false when
  // it cannot be created.
  bool Open(HWND owner);
  // Runs the dialog modally, with the owner disabled meanwhile. True when it ended with OK.
  bool Run(HWND owner);

  bool Ended() const { return m_ended; }
  bool Accepted() const { return m_accepted; }

 protected:
  BOOL OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnClose() override { Finish(false); }

 private:
  void Finish(bool accepted);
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
