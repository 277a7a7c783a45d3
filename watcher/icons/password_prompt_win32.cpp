#include "password_prompt_win32.h"

#include <utility>

#include "help_win32.h"
#include "resource.h"
#include "utf.h"

namespace tw {

CPasswordPromptDialog::CPasswordPromptDialog(std::string password, CPrompts& prompts, HINSTANCE module)
    : m_attempts(std::move(password)), m_prompts(prompts), m_module(module) {}

bool CPasswordPromptDialog::Open(HWND owner) {
  m_ended = m_accepted = false;
  return CreateModeless(m_module, IDD_PASSWORD_PROMPT, owner) != nullptr;
}

bool CPasswordPromptDialog::Run(HWND owner) {
  if (!Open(owner)) return false;
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  MSG msg;
  while (!m_ended) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit request belongs to the outer loop; it sees it again once the prompt is gone.
      End(false);
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) {
      End(false);
      break;
    }
    if (Handle() && IsDialogMessageW(Handle(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The owner comes back before the dialog goes, so the focus returns to it.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  Destroy();
  return m_accepted;
}

BOOL CPasswordPromptDialog::OnInit() {
  SendDlgItemMessageW(Handle(), IDC_PASSWORD_TEXT, EM_LIMITTEXT, 30, 0);
  CentreInWorkArea();
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  return TRUE;
}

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
    case IDCANCEL: End(false); return true;
    case IDHELP: ShowHelpTopic(Handle(), HELP_TOPIC_PASSWORD_PROMPT); return true;
    default: return false;
  }
}

bool CPasswordPromptDialog::OnMessage(UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_HELP) {
    auto* info = reinterpret_cast<HELPINFO*>(lParam);
    ShowControlHelp(static_cast<HWND>(info->hItemHandle), HELP_TOPIC_PASSWORD_PROMPT);
    return true;
  }
  if (msg == WM_CONTEXTMENU) {
    ShowControlHelp(reinterpret_cast<HWND>(lParam), HELP_TOPIC_PASSWORD_PROMPT);
    return true;
  }
  return false;
}

void CPasswordPromptDialog::CheckTyped() {
  HWND edit = GetDlgItem(Handle(), IDC_PASSWORD_TEXT);
  std::wstring typed(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  typed.resize(static_cast<std::size_t>(GetWindowTextW(edit, &typed[0], static_cast<int>(typed.size()))));
  const PasswordVerdict verdict = m_attempts.Check(Narrow(typed));
  SecureZeroMemory(&typed[0], typed.size() * sizeof(wchar_t));
  if (verdict == PasswordVerdict::Accepted) {
    End(true);
    return;
  }
  m_prompts.Message(reinterpret_cast<PromptOwner>(Handle()), PasswordVerdictMessage(verdict), "Tidewatch",
                    PromptButtons::Ok, PromptIcon::Information);
  if (verdict == PasswordVerdict::GiveUp) End(false);
}

void CPasswordPromptDialog::End(bool accepted) {
  if (m_ended) return;
  m_ended = true;
  m_accepted = accepted;
  // Hidden at once; Run destroys the window after giving the owner back its input.
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
}

bool AskIconPassword(const std::string& password, CPrompts& prompts, HINSTANCE module, HWND owner) {
  CPasswordPromptDialog dialog(password, prompts, module);
  return dialog.Run(owner);
}

}  // namespace tw
