#include "notification_window_win32.h"

#include <windowsx.h>

#include <algorithm>

#include "dialog_base_win32.h"
#include "help_win32.h"
#include "notification_cascade.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Message bodies often end their lines with a bare LF, which a multi-line edit shows as one line.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

}  // namespace

class CNotificationWindows::CWindow : public CDialogBase {
 public:
  explicit CWindow(CNotificationWindows& windows) : m_windows(windows) {}

  bool Create(HINSTANCE module, HWND owner) {
    return CreateModeless(module, IDD_NOTIFICATION, owner) != nullptr;
  }
  bool IsOpen() const { return Handle() != nullptr; }

 protected:
  BOOL OnInit() override {
    m_hwnd = Handle();
    // The edit keeps its margins from the dialog's left and top as the window is resized.
    RECT edit{};
    GetWindowRect(GetDlgItem(m_hwnd, IDC_NOTIFY_TEXT), &edit);
    MapWindowPoints(HWND_DESKTOP, m_hwnd, reinterpret_cast<POINT*>(&edit), 2);
    m_editLeft = edit.left;
    m_editTop = edit.top;
    return TRUE;
  }

  bool OnCommand(int id, int /*code*/, HWND /*control*/) override {
    if (id != IDOK && id != IDCANCEL) return false;
    Destroy();
    return true;
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_SIZE: Layout(LOWORD(lParam), HIWORD(lParam)); return true;
      case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) m_windows.Activated(m_hwnd);
        // The dialog manager still restores the focus.
        return false;
      case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        HWND control = info->iContextType == HELPINFO_WINDOW ? static_cast<HWND>(info->hItemHandle) : nullptr;
        ShowControlHelp(control, HELP_TOPIC_NOTIFICATION);
        return true;
      }
      case WM_CONTEXTMENU: {
        HWND control = reinterpret_cast<HWND>(wParam);
        if (lParam == -1) {
          control = GetFocus();
        } else if (control == m_hwnd) {
          // Static controls pass the click on to the dialog.
          POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          ScreenToClient(m_hwnd, &pt);
          control = ChildWindowFromPointEx(m_hwnd, pt, CWP_SKIPINVISIBLE);
        }
        ShowControlHelp(control, HELP_TOPIC_NOTIFICATION);
        return true;
      }
      default: return false;
    }
  }

  void OnDestroyed() override { m_windows.Destroyed(m_hwnd); }

 private:
  void Layout(int clientWidth, int clientHeight) {
    HWND edit = GetDlgItem(m_hwnd, IDC_NOTIFY_TEXT);
    if (!edit) return;
    MoveWindow(edit, m_editLeft, m_editTop, std::max(0, clientWidth - 2 * m_editLeft),
               std::max(0, clientHeight - m_editTop - m_editLeft), TRUE);
  }

  CNotificationWindows& m_windows;
  HWND m_hwnd = nullptr;  // kept past the destruction, to be named to the list
  int m_editLeft = 0;
  int m_editTop = 0;
};

CNotificationWindows::CNotificationWindows(HINSTANCE module) : m_module(module) {
  ResetPosition();
}

CNotificationWindows::~CNotificationWindows() {
  onLastActiveChanged = nullptr;
  m_windows.clear();
}

void CNotificationWindows::ResetPosition() {
  m_next = FirstNotificationPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

HWND CNotificationWindows::Show(HWND owner, const std::string& from, const std::string& subject,
                                const std::string& received, const std::string& text) {
  ForgetClosed();
  auto window = std::make_unique<CWindow>(*this);
  if (!window->Create(m_module, owner)) return nullptr;
  HWND hwnd = window->Handle();
  m_windows.push_back(std::move(window));
  SetDlgItemTextW(hwnd, IDC_NOTIFY_FROM, Widen(from).c_str());
  SetDlgItemTextW(hwnd, IDC_NOTIFY_SUBJECT, Widen(subject).c_str());
  SetDlgItemTextW(hwnd, IDC_NOTIFY_RECEIVED, Widen(received).c_str());
  SetDlgItemTextW(hwnd, IDC_NOTIFY_TEXT, WithCrLf(Widen(text)).c_str());
  SetWindowPos(hwnd, HWND_TOPMOST, m_next.x, m_next.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  // Set here as well: a window shown while another program is in front is not activated.
  Activated(hwnd);
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  m_next = NextNotificationPosition(m_next, frame.right - frame.left, frame.bottom - frame.top,
                                    GetSystemMetrics(SM_CYCAPTION), GetSystemMetrics(SM_CXSCREEN),
                                    GetSystemMetrics(SM_CYSCREEN));
  return hwnd;
}

std::size_t CNotificationWindows::OpenCount() const {
  return static_cast<std::size_t>(
      std::count_if(m_windows.begin(), m_windows.end(), [](const auto& w) { return w->IsOpen(); }));
}

void CNotificationWindows::Activated(HWND window) {
  if (m_lastActive == window) return;
  m_lastActive = window;
  if (onLastActiveChanged) onLastActiveChanged(window);
}

void CNotificationWindows::Destroyed(HWND window) {
  if (m_lastActive != window) return;
  m_lastActive = nullptr;
  if (onLastActiveChanged) onLastActiveChanged(nullptr);
}

void CNotificationWindows::ForgetClosed() {
  // Closed windows are dropped here rather than from their own destruction, which runs inside
  // their dialog procedure.
  m_windows.erase(
      std::remove_if(m_windows.begin(), m_windows.end(), [](const auto& w) { return !w->IsOpen(); }),
      m_windows.end());
}

}  // namespace tw
