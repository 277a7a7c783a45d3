#include "notification_window_win32.h"

#include <algorithm>

#include "dialog_base_win32.h"
#include "notification_cascade.h"
#include "resource.h"

namespace tw {

namespace {

// Message bodies often end their lines with a bare LF, which a multi-line edit shows as one line.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

class CNotificationWindows::CWindow : public CDialogBase {
 public:
  explicit CWindow(CNotificationWindows& windows)
      : CDialogBase(HELP_TOPIC_NOTIFICATION), m_windows(windows) {}

  bool Create(HINSTANCE module, HWND owner) {
    return CreateModeless(module, IDD_NOTIFICATION, owner) != nullptr;
  }
  bool IsOpen() const { return Handle() != nullptr; }

 protected:
  BOOL OnInit() override {
    m_hwnd = Handle();
    // The edit keeps its margins from the dialog's left and top as the window is resized.
    RECT edit{};
    GetWindowRect(Item(IDC_NOTIFY_TEXT), &edit);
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
      default: return false;
    }
  }

  void OnDestroyed() override { m_windows.Destroyed(m_hwnd); }

 private:
  void Layout(int clientWidth, int clientHeight) {
    HWND edit = Item(IDC_NOTIFY_TEXT);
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
  window->SetItemText(IDC_NOTIFY_FROM, from);
  window->SetItemText(IDC_NOTIFY_SUBJECT, subject);
  window->SetItemText(IDC_NOTIFY_RECEIVED, received);
  window->SetItemText(IDC_NOTIFY_TEXT, WithCrLf(text));
  m_windows.push_back(std::move(window));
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
