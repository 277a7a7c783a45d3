#include "dialog_base_win32.h"

namespace tw {

CDialogBase::~CDialogBase() {
  if (m_hwnd) {
    SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
    DestroyWindow(m_hwnd);
  }
}

HWND CDialogBase::CreateModeless(HINSTANCE module, int resourceId, HWND owner) {
  return CreateDialogParamW(module, MAKEINTRESOURCEW(resourceId), owner, Proc,
                            reinterpret_cast<LPARAM>(this));
}

void CDialogBase::Destroy() {
  if (m_hwnd) DestroyWindow(m_hwnd);
}

INT_PTR CALLBACK CDialogBase::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDialogBase*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->m_hwnd = hwnd;
    return self->OnInit();
  }
  // Messages before WM_INITDIALOG (WM_SETFONT) and after the detach have no object.
  auto* self = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      return self->OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
    case WM_CLOSE: self->OnClose(); return TRUE;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      self->m_hwnd = nullptr;
      self->OnDestroyed();
      return FALSE;
    default: return self->OnMessage(msg, wParam, lParam) ? TRUE : FALSE;
  }
}

}  // namespace tw
