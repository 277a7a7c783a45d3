#include "activity_log_window.h"

#include <shellapi.h>

#include <cstdint>
#include <utility>

#include "global_settings.h"
#include "log_window_placement.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Asks the window to show the lines that arrived since the message loop last ran.
constexpr UINT kShowPendingLines = WM_APP + 1;

// The edit's default limit of 30000 characters holds a few hundred of the log's 20000 lines.
constexpr std::size_t kEditTextLimit = 0x7FFFFFFE;

bool SystemTaskbarRect(RECT& rect) {
  APPBARDATA abd{};
  abd.cbSize = sizeof abd;
  if (!SHAppBarMessage(ABM_GETTASKBARPOS, &abd)) return false;
  rect = abd.rc;
  return true;
}

CRect ToRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

CActivityLogWindow::CActivityLogWindow(CActivityLog& log, CGlobalSettings& settings, CSettingsStore& store,
                                       std::string rootPath, HINSTANCE module)
    : CDialogBase(HELP_TOPIC_ACTIVITY_LOG),
      taskbarRect(SystemTaskbarRect),
      m_log(log),
      m_settings(settings),
      m_store(store),
      m_rootPath(std::move(rootPath)),
      m_module(module) {
  m_log.SetView(this);
}

CActivityLogWindow::~CActivityLogWindow() {
  m_log.SetView(nullptr);
  // Destroyed here, while OnDestroyed still reaches this class and can tell the owner.
  Destroy();
}

void CActivityLogWindow::Show(HWND owner) {
  if (IsOpen()) {
    BringToTop();
    return;
  }
  if (!CreateModeless(m_module, IDD_ACTIVITY_LOG, owner)) return;
  Place();
  ShowWindow(Handle(), SW_SHOW);
  if (onHandleChanged) onHandleChanged(Handle());
}

void CActivityLogWindow::ShowNewLine(const CLogEntry& entry) {
  if (!IsOpen()) return;
  // A burst of lines (a check in troubleshooting mode) is shown in one go once the message
  // loop runs: every change of the edit redraws its scroll bars and every raise goes through
  // the window manager, which line by line would cost more than the lines themselves.
  if (m_pending.empty()) PostMessageW(Handle(), kShowPendingLines, 0, 0);
  m_pending.push_back(Widen(m_log.FormatLine(entry)));
}

void CActivityLogWindow::ShowPendingLines() {
  if (!IsOpen() || m_pending.empty()) return;
  std::wstring text;
  for (auto line = m_pending.rbegin(); line != m_pending.rend(); ++line) text += *line;
  m_pending.clear();
  BringToTop();
  // Inserted in place: setting the whole text again would cost time in proportion to the
  // log's length, up to 20000 lines.
  HWND edit = Edit();
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

void CActivityLogWindow::ClearText() {
  m_pending.clear();
  if (IsOpen()) SetWindowTextW(Edit(), L"");
}

BOOL CActivityLogWindow::OnInit() {
  SetItemChecked(IDC_LOG_SHOW_EACH_ERROR, m_settings.showEachError != 0);
  LimitItemText(IDC_LOG_TEXT, kEditTextLimit);
  SetItemText(IDC_LOG_TEXT, m_log.FormatAll());
  // The default button takes the focus: Enter closes the window, and the check box does not
  // open with a focus frame, which some fonts' last glyph overhangs and which then hides the
  // end of its label.
  FocusItem(IDCANCEL);
  return FALSE;
}

bool CActivityLogWindow::OnCommand(int id, int code, HWND /*control*/) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_LOG_COPY: CopyAll(); return true;
    case IDC_LOG_CLEAR: m_log.ClearManually(); return true;
    case IDCANCEL: Close(); return true;
    default: return false;
  }
}

bool CActivityLogWindow::OnMessage(UINT msg, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (msg != kShowPendingLines) return false;
  ShowPendingLines();
  return true;
}

void CActivityLogWindow::OnDestroyed() {
  m_pending.clear();
  if (onHandleChanged) onHandleChanged(nullptr);
}

void CActivityLogWindow::Close() {
  std::uint32_t showEachError = IsItemChecked(IDC_LOG_SHOW_EACH_ERROR) ? 1 : 0;
  if (showEachError != m_settings.showEachError) {
    m_settings.showEachError = showEachError;
    m_settings.Save(m_store, m_rootPath);
  }
  Destroy();
}

void CActivityLogWindow::CopyAll() {
  HWND edit = Edit();
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_COPY, 0, 0);
  SendMessageW(edit, EM_SETSEL, 0, 0);
}

void CActivityLogWindow::Place() {
  RECT window{};
  RECT desktop{};
  GetWindowRect(Handle(), &window);
  GetWindowRect(GetDesktopWindow(), &desktop);
  RECT taskbar{};
  // No task bar is passed as one that covers the desktop, which the rule centres on.
  if (!taskbarRect || !taskbarRect(taskbar)) taskbar = desktop;
  CPoint at = PlaceBesideTaskbar(ToRect(taskbar), ToRect(desktop), window.right - window.left,
                                 window.bottom - window.top);
  SetWindowPos(Handle(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CActivityLogWindow::BringToTop() {
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

HWND CActivityLogWindow::Edit() const {
  return Item(IDC_LOG_TEXT);
}

}  // namespace tw
