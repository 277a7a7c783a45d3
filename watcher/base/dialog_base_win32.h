// A dialog object behind a dialog resource: the dialog procedure finds the object through
// DWLP_USER and hands it the messages. Windows only.
#pragma once

#include <windows.h>

namespace tw {

class CDialogBase {
 public:
  CDialogBase() = default;
  CDialogBase(const CDialogBase&) = delete;
  CDialogBase& operator=(const CDialogBase&) = delete;
  // A window still open is destroyed without calling back into the object being torn down.
  virtual ~CDialogBase();

  HWND Handle() const { return m_hwnd; }

 protected:
  // A modeless dialog from the resource; nullptr when it cannot be created.
  HWND CreateModeless(HINSTANCE module, int resourceId, HWND owner);
  void Destroy();

  // The result of WM_INITDIALOG: TRUE lets the dialog manager set the focus.
  virtual BOOL OnInit() { return TRUE; }
  // A WM_COMMAND; false leaves it to the dialog manager.
  virtual bool OnCommand(int /*id*/, int /*code*/, HWND /*control*/) { return false; }
  // The close box (WM_CLOSE).
  virtual void OnClose() { Destroy(); }
  // Any other message; false leaves it to the dialog manager.
  virtual bool OnMessage(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return false; }
  // After the window is gone and Handle() is nullptr, however it was destroyed.
  virtual void OnDestroyed() {}

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND m_hwnd = nullptr;
};

}  // namespace tw
