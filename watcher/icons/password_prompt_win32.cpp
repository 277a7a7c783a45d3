/*
 * Shows the icon's password prompt as a Windows dialog, modal through Run or modeless through
 * Open. Each OK hands the typed text to CPasswordAttempts. The dialog ends on acceptance, on
 * cancel, or on the verdict that gives up. Finish records only the first ending.
 */
#include "password_prompt_win32.h"

#include <utility>

#include "help_win32.h"
#include "resource.h"

namespace tw {

CPasswordPromptDialog::CPasswordPromptDialog(std::string password, CPrompts& prompts, HINSTANCE module)
    : CDialogBase(HELP_TOPIC_PASSWORD_PROMPT),
      m_attempts(std::move(password)),
      m_prompts(prompts),
      m_module(module) {}

bool CPasswordPromptDialog::Open(HWND owner) {
  // Both flags are cleared so that a reused dialog object starts again without an outcome.
  m_ended = m_accepted = false;
  return CreateModeless(m_module, IDD_PASSWORD_PROMPT, owner) != nullptr;
}

bool CPasswordPromptDialog::Run(HWND owner) {
  m_ended = m_accepted = false;
  // A quit request ends the dialog's loop, which posts it again for the outer loop.
  RunModal(m_module, IDD_PASSWORD_PROMPT, owner);
  return m_accepted;
}

BOOL CPasswordPromptDialog::OnInit() {
  // The edit's limit matches what the password field keeps.
  LimitItemText(IDC_PASSWORD_TEXT, CPasswordAttempts::kTypedLimit);
  CentreInWorkArea();
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  return TRUE;
}

// The window is centred on the whole screen, then pushed into the work area. Right and bottom are
// clamped before left and top, so a window larger than the work area keeps its top-left corner
// visible.
void CPasswordPromptDialog::CentreInWorkArea() {
  RECT work{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;
  RECT rc{};
  GetWindowRect(Handle(), &rc);
  const LONG width = rc.right - rc.left, height = rc.bottom - rc.top;
  LONG x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  LONG y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CPasswordPromptDialog::OnCommand(int id, int, HWND) {
  switch (id) {
    case IDOK: CheckTyped(); return true;
    case IDCANCEL: Finish(false); return true;
    default: return false;
  }
}

void CPasswordPromptDialog::CheckTyped() {
  const PasswordVerdict verdict = m_attempts.Check(SecretItemText(IDC_PASSWORD_TEXT));
  if (verdict == PasswordVerdict::Accepted) {
    Finish(true);
    return;
  }
  m_prompts.Message(reinterpret_cast<PromptOwner>(Handle()), PasswordVerdictMessage(verdict), "Tidewatch",
                    PromptButtons::Ok, PromptIcon::Information);
  // The message is shown before ending, so the closing message still appears over the dialog.
  if (verdict == PasswordVerdict::GiveUp) Finish(false);
}

void CPasswordPromptDialog::Finish(bool accepted) {
  // Later end requests are ignored, so the first outcome stands.
  if (m_ended) return;
  m_ended = true;
  m_accepted = accepted;
  End(accepted ? IDOK : IDCANCEL);
}

bool AskIconPassword(const std::string& password, CPrompts& prompts, HINSTANCE module, HWND owner) {
  CPasswordPromptDialog dialog(password, prompts, module);
  return dialog.Run(owner);
}

}  // namespace tw
