/*
 * The viewer's main window: a frame with a rebar holding the tool bar and a header pane (From,
 * Received, To, Cc, Subject), a bar offering blocked remote content, the CHtmlView page and a
 * status bar with lock-key indicators. RunTideread hands a file named on the command line to a
 * viewer that is already running, or else creates a CMainFrame, opens the file and runs the
 * message loop. Open fills the header fields from CTidereadDoc, and ShowPage writes the page file
 * and shows it. Commands meant for the watcher go to its window as WM_COPYDATA, and a 500 ms timer
 * asks it whether they apply and refreshes the indicators.
 */
#include "main_frame_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <ole2.h>

#include <algorithm>
#include <cwctype>
#include <new>
#include <utility>
#include <vector>

#include "page_file_win32.h"
#include "tideread_resource.h"
#include "utf.h"

namespace tw::viewer {

// Every frame title ends with this text, and FindViewer recognises a running viewer by finding it
// anywhere in a window's title.
const wchar_t kViewerTitle[] = L"Tidewatch Message Viewer";
const wchar_t kOutOfMemoryText[] = L"There is not enough memory to show this message.";

namespace {

// The frame's window class, registered on first use.
const wchar_t kFrameClass[] = L"TidereadFrame";
// FindWatcher and AdoptWatcher recognise the watcher's window by this class name.
const wchar_t kWatcherClass[] = L"Tidewatch";
const wchar_t kWatcherTitle[] = L"Tidewatch";
constexpr int kViewId = 0xE900;
constexpr int kStatusBarId = 0xE801;
// The only timer; it drives UpdateCommandStates and UpdateIndicators.
constexpr UINT_PTR kUpdateTimer = 1;
// How often the tool bar asks the watcher whether its commands apply; there is no idle loop to
// do it, and the question is one message to a window on the same desktop.
constexpr UINT kUpdateMilliseconds = 500;
// A watcher that hangs must not freeze the viewer through the enable test.
constexpr UINT kEnableTestTimeout = 2000;
constexpr int kToolBarButton = 19;
constexpr int kToolBarImage = 18;

// Ties a command id to the dwData code sent to the watcher for it.
struct CCommandSend {
  int id;
  ULONG_PTR data;
  bool closes;  // hide, send, close; otherwise send and close only when the watcher answers 0
};

// The first five commands hand the message over and end the viewer. Previous and Next keep the
// viewer open unless the watcher answers 0.
const CCommandSend kCommandSends[] = {
    {ID_VIEWER_RUN_MAIL, kCopyDataRunMail, true},   {ID_VIEWER_REPLY, kCopyDataReply, true},
    {ID_VIEWER_REPLY_ALL, kCopyDataReplyAll, true}, {ID_VIEWER_FORWARD, kCopyDataForward, true},
    {ID_VIEWER_DELETE, kCopyDataDelete, true},      {ID_VIEWER_PREVIOUS, kCopyDataPrevious, false},
    {ID_VIEWER_NEXT, kCopyDataNext, false},
};

struct CTextSize {
  int id;
  const char* size;
};

// The dwData of each entry is the size string stored in the settings and passed to the view; "+0"
// is the default. OnInitMenuPopup radio-checks the entry equal to m_settings.fontSize.
const CTextSize kTextSizes[] = {
    {ID_VIEWER_SIZE_DEFAULT, "+0"}, {ID_VIEWER_SIZE_LARGEST, "6"}, {ID_VIEWER_SIZE_LARGER, "5"},
    {ID_VIEWER_SIZE_MEDIUM, "4"},   {ID_VIEWER_SIZE_SMALLER, "3"}, {ID_VIEWER_SIZE_SMALLEST, "2"},
};

// An image of -1 marks a separator. The others index the tool bar bitmap, whose 11 images are
// numbered 0 to 10.
const struct {
  int image;
  int id;
} kButtons[] = {
    {0, ID_VIEWER_RUN_MAIL},
    {1, ID_VIEWER_FILE_SAVE_AS},
    {2, ID_VIEWER_APP_EXIT},
    {-1, 0},
    {3, ID_VIEWER_EDIT_COPY},
    {-1, 0},
    {4, ID_VIEWER_REPLY},
    {5, ID_VIEWER_REPLY_ALL},
    {6, ID_VIEWER_FORWARD},
    {7, ID_VIEWER_DELETE},
    {-1, 0},
    {8, ID_VIEWER_PREVIOUS},
    {9, ID_VIEWER_NEXT},
    {-1, 0},
    {10, ID_VIEWER_FILE_PRINT},
};
constexpr int kImageCount = 11;

const struct {
  int label;
  int edit;
} kHeaderFields[] = {
    {IDC_VIEWER_FROM_LABEL, IDC_VIEWER_FROM},       {IDC_VIEWER_RECEIVED_LABEL, IDC_VIEWER_RECEIVED},
    {IDC_VIEWER_TO_LABEL, IDC_VIEWER_TO},           {IDC_VIEWER_CC_LABEL, IDC_VIEWER_CC},
    {IDC_VIEWER_SUBJECT_LABEL, IDC_VIEWER_SUBJECT},
};

// Converts a horizontal length in dialog units to pixels through the dialog's font. For example,
// when 4 units are 8 pixels, 40 units give 80 pixels.
int DialogUnits(HWND dialog, int units) {
  RECT r{0, 0, units, 0};
  MapDialogRect(dialog, &r);
  return r.right;
}

// Stretches the header pane's fields over its width: From and To take what the Received and Cc
// columns leave, Subject the whole line.
void LayOutHeader(HWND pane, int width) {
  const int margin = DialogUnits(pane, 2);
  const int labelWidth = DialogUnits(pane, 36);
  const int editLeft = DialogUnits(pane, 40);
  const int rightLabelWidth = DialogUnits(pane, 40);
  // Wide enough for a long date such as "Wednesday, September 24, 2025 11:59 PM".
  const int rightEditWidth = DialogUnits(pane, 150);
  const int gap = DialogUnits(pane, 4);
  // The right edge never comes closer than 300 units past the edit column, so a narrow window
  // clips the fields instead of crushing them. Example at 2 px per unit and width 1000: right 996,
  // Received edit 696 to 996, its label from 612, and the From edit from 80 to 604.
  const int right = std::max(width - margin, editLeft + DialogUnits(pane, 300));
  const int rightEditLeft = right - rightEditWidth;
  const int rightLabelLeft = rightEditLeft - DialogUnits(pane, 2) - rightLabelWidth;
  const int leftEditRight = rightLabelLeft - gap;
  // Only left and width change; each item keeps the top and height from the dialog template, read
  // in pane coordinates.
  const auto place = [&](int id, int left, int w) {
    HWND item = GetDlgItem(pane, id);
    RECT r{};
    GetWindowRect(item, &r);
    MapWindowPoints(HWND_DESKTOP, pane, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(item, nullptr, left, r.top, w, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(IDC_VIEWER_FROM_LABEL, margin, labelWidth);
  place(IDC_VIEWER_TO_LABEL, margin, labelWidth);
  place(IDC_VIEWER_SUBJECT_LABEL, margin, labelWidth);
  place(IDC_VIEWER_FROM, editLeft, leftEditRight - editLeft);
  place(IDC_VIEWER_TO, editLeft, leftEditRight - editLeft);
  place(IDC_VIEWER_RECEIVED_LABEL, rightLabelLeft, rightLabelWidth);
  place(IDC_VIEWER_CC_LABEL, rightLabelLeft, rightLabelWidth);
  place(IDC_VIEWER_RECEIVED, rightEditLeft, rightEditWidth);
  place(IDC_VIEWER_CC, rightEditLeft, rightEditWidth);
  place(IDC_VIEWER_SUBJECT, editLeft, right - editLeft);
}

// The buffer doubles until the path fits. A result equal to the buffer size means truncation, so
// the call is repeated. When the call fails, the bare file name is returned, relative to the
// current folder.
std::wstring HelpFilePath() {
  std::vector<wchar_t> module(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0) return L"Tidewatch.hlp";
    if (length < module.size()) break;
    module.resize(module.size() * 2);
  }
  std::wstring path(module.data());
  const std::size_t slash = path.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"Tidewatch.hlp";
}

struct CViewerSearch {
  HWND except;
  HWND found;
};

// EnumWindows callback. It skips search->except and untitled windows, and stops at the first
// window whose title contains kViewerTitle by returning FALSE.
BOOL CALLBACK FindViewer(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<CViewerSearch*>(param);
  if (hwnd == search->except) return TRUE;
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return TRUE;
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, title.data(), length + 1)));
  if (title.find(kViewerTitle) == std::wstring::npos) return TRUE;
  search->found = hwnd;
  return FALSE;
}

}  // namespace

CMainFrame::CMainFrame(HINSTANCE instance, CFrameOptions options)
    : m_instance(instance), m_options(std::move(options)) {}

CMainFrame::~CMainFrame() {
  if (m_hwnd) DestroyWindow(m_hwnd);
  // PrintSetup keeps the printer handles from the print setup dialog, and the frame frees them
  // here.
  if (m_printerMode) GlobalFree(m_printerMode);
  if (m_printerNames) GlobalFree(m_printerNames);
}

bool CMainFrame::Create(int show) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = m_instance;
  wc.hIcon = LoadIconW(m_instance, MAKEINTRESOURCEW(IDR_TIDEREAD));
  wc.hIconSm =
      static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDR_TIDEREAD), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszMenuName = MAKEINTRESOURCEW(IDR_TIDEREAD);
  wc.lpszClassName = kFrameClass;
  // A second frame in the same process (tests) finds the class already there.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  m_settings = LoadViewerSettings(m_options.settingsKey);
  m_accelerators = LoadAcceleratorsW(m_instance, MAKEINTRESOURCEW(IDR_TIDEREAD));
  const RECT& stored = m_settings.main;
  // A stored rectangle is used only when it has positive width and height; otherwise the system
  // places the window.
  const bool placed = stored.right - stored.left > 0 && stored.bottom - stored.top > 0;
  const std::wstring title = std::wstring(L"Untitled - ") + kViewerTitle;
  if (!CreateWindowExW(0, kFrameClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                       placed ? stored.left : CW_USEDEFAULT, placed ? stored.top : CW_USEDEFAULT,
                       placed ? stored.right - stored.left : CW_USEDEFAULT,
                       placed ? stored.bottom - stored.top : CW_USEDEFAULT, nullptr, nullptr, m_instance,
                       this))
    return false;
  // OnCreate makes both bars visible; a stored choice to hide one is applied by toggling it.
  if (!m_settings.toolBarVisible) ToggleToolBar();
  if (!m_settings.statusBarVisible) ToggleStatusBar();
  ShowWindow(m_hwnd, show);
  UpdateWindow(m_hwnd);
  // Seeds m_rect with the rectangle as shown; if the window starts minimised or maximised, nothing
  // is recorded yet.
  RecordRectangle();
  return true;
}

// The frame pointer is stored at WM_NCCREATE, and earlier messages go straight to DefWindowProcW.
// At WM_NCDESTROY both the pointer and m_hwnd are cleared, so the destructor does not destroy the
// window a second time.
LRESULT CALLBACK CMainFrame::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* frame = static_cast<CMainFrame*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    frame->m_hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  }
  auto* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!frame) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    frame->m_hwnd = nullptr;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // bad_alloc is caught here so that it does not unwind through the system's message dispatch.
  try {
    return frame->Handle(msg, wParam, lParam);
  } catch (const std::bad_alloc&) {
    // A message too large for the memory left: say so rather than vanish.
    frame->OutOfMemory();
    return 0;
  }
}

void CMainFrame::OutOfMemory() {
  // What the document holds may be half made: let it go, which also gives the memory back.
  m_doc = CTidereadDoc();
  Tell(kOutOfMemoryText, MB_OK | MB_ICONEXCLAMATION);
}

// Dialog procedure for the header pane. Returning TRUE at WM_INITDIALOG lets the dialog set the
// default focus, and each resize re-lays the fields to the new width.
INT_PTR CALLBACK CMainFrame::HeaderProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_SIZE: LayOutHeader(hwnd, LOWORD(lParam)); return TRUE;
    default: return FALSE;
  }
}

LRESULT CMainFrame::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Returning -1 from WM_CREATE makes CreateWindowExW fail, so Create returns false.
    case WM_CREATE: return OnCreate() ? 0 : -1;
    case WM_SIZE:
      Layout();
      // Only a restored size is recorded, so a maximised window still remembers its last normal
      // rectangle.
      if (wParam == SIZE_RESTORED) RecordRectangle();
      return 0;
    case WM_MOVE: RecordRectangle(); return 0;
    case WM_SETFOCUS:
      if (m_view.Handle()) SetFocus(m_view.Handle());
      return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_COPYDATA:
      // The sender is adopted before the data is handled. HandToRunningViewer sends a window
      // handle of 0, which AdoptWatcher ignores.
      AdoptWatcher(reinterpret_cast<HWND>(wParam));
      return OnCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_INITMENUPOPUP:
      // A nonzero high word marks the window menu, which has nothing to update.
      if (!HIWORD(lParam)) OnInitMenuPopup(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_MENUSELECT:
      // A high word of 0xFFFF with no menu means the menu closed, so the status returns to Ready.
      // Popups and separators have no prompt, so the status is cleared.
      if (HIWORD(wParam) == 0xFFFF && !lParam)
        SetStatusText(Prompt(IDS_VIEWER_READY, false));
      else if (!(HIWORD(wParam) & (MF_POPUP | MF_SEPARATOR)))
        SetStatusText(Prompt(LOWORD(wParam), false));
      else
        SetStatusText(L"");
      return 0;
    case WM_TIMER:
      if (wParam == kUpdateTimer) {
        UpdateCommandStates();
        UpdateIndicators();
      }
      return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    default: return DefWindowProcW(m_hwnd, msg, wParam, lParam);
  }
}

// Builds the children in dependency order: the rebar, the tool bar and header pane inside it,
// their bands, the page view, the remote-content bar, the status bar, and last the watcher lookup
// and timer. Any failure makes WM_CREATE fail.
bool CMainFrame::OnCreate() {
  m_rebar = CreateWindowExW(WS_EX_TOOLWINDOW, REBARCLASSNAMEW, nullptr,
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT |
                                RBS_BANDBORDERS | CCS_NODIVIDER | CCS_TOP,
                            0, 0, 0, 0, m_hwnd, nullptr, m_instance, nullptr);
  if (!m_rebar) return false;
  REBARINFO info{};
  info.cbSize = sizeof info;
  // An empty REBARINFO: the bands use no image list.
  SendMessageW(m_rebar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info));

  m_toolBar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                              WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                                  CCS_NORESIZE | CCS_NOPARENTALIGN,
                              0, 0, 0, 0, m_rebar, nullptr, m_instance, nullptr);
  if (!m_toolBar) return false;
  // The tool bar sits in the rebar; its tips and hot items are the frame's business.
  SendMessageW(m_toolBar, TB_SETPARENT, reinterpret_cast<WPARAM>(m_hwnd), 0);
  SendMessageW(m_toolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(m_toolBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(kToolBarButton, kToolBarImage));
  TBADDBITMAP bitmap{m_instance, IDB_VIEWER_TOOLBAR};
  SendMessageW(m_toolBar, TB_ADDBITMAP, kImageCount, reinterpret_cast<LPARAM>(&bitmap));
  std::vector<TBBUTTON> buttons;
  for (const auto& button : kButtons) {
    TBBUTTON b{};
    // For a separator, iBitmap is its width in pixels, here 8.
    b.iBitmap = button.image < 0 ? 8 : button.image;
    b.idCommand = button.id;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = button.image < 0 ? BTNS_SEP : BTNS_BUTTON;
    buttons.push_back(b);
  }
  SendMessageW(m_toolBar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  SIZE toolBarSize{};
  // The tool bar's full size becomes its band's minimum, so no button is cut off.
  SendMessageW(m_toolBar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&toolBarSize));

  // The header pane is a dialog from the IDR_TIDEREAD template; its size comes from that template.
  m_header = CreateDialogParamW(m_instance, MAKEINTRESOURCEW(IDR_TIDEREAD), m_rebar, HeaderProc, 0);
  if (!m_header) return false;
  RECT headerRect{};
  GetWindowRect(m_header, &headerRect);

  REBARBANDINFOW band{};
  band.cbSize = REBARBANDINFOW_V6_SIZE;
  band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID;
  band.fStyle = RBBS_GRIPPERALWAYS | RBBS_CHILDEDGE;
  band.hwndChild = m_toolBar;
  band.cxMinChild = static_cast<UINT>(toolBarSize.cx);
  band.cyMinChild = static_cast<UINT>(toolBarSize.cy);
  band.cx = static_cast<UINT>(toolBarSize.cx);
  // The tool bar band is inserted first, so it is band index 0, the index RB_SHOWBAND uses in
  // ToggleToolBar.
  band.wID = 1;
  SendMessageW(m_rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
  // RBBS_BREAK puts the header on a row of its own, at least 240 dialog units wide.
  band.fStyle = RBBS_GRIPPERALWAYS | RBBS_CHILDEDGE | RBBS_BREAK;
  band.hwndChild = m_header;
  band.cxMinChild = static_cast<UINT>(DialogUnits(m_header, 240));
  band.cyMinChild = static_cast<UINT>(headerRect.bottom - headerRect.top);
  band.cx = static_cast<UINT>(headerRect.right - headerRect.left);
  band.wID = 2;
  SendMessageW(m_rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));

  if (!m_view.Create(m_hwnd, kViewId)) return false;

  // The offer of left-out remote content, above the page; shown for pages that left some out.
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  // Created without WS_VISIBLE; ShowPage shows it only for pages that blocked remote content.
  m_remoteBar = CreateWindowExW(
      0, L"STATIC", L"Remote content was blocked", WS_CHILD | SS_LEFT | SS_CENTERIMAGE, 0, 0, 0, 0, m_hwnd,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_VIEWER_REMOTE_BAR)), m_instance, nullptr);
  m_remoteShow = CreateWindowExW(
      0, L"BUTTON", L"Show", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, m_hwnd,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_VIEWER_REMOTE_SHOW)), m_instance, nullptr);
  if (!m_remoteBar || !m_remoteShow) return false;
  // Without WM_SETFONT, these plain child windows would draw in the system font.
  SendMessageW(m_remoteBar, WM_SETFONT, font, FALSE);
  SendMessageW(m_remoteShow, WM_SETFONT, font, FALSE);

  m_statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0,
                                0, m_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)),
                                m_instance, nullptr);
  if (!m_statusBar) return false;
  SetStatusText(Prompt(IDS_VIEWER_READY, false));

  // Looked up once here; AdoptWatcher later replaces it with whichever watcher sends a message.
  m_watcher = FindWatcher();
  UpdateCommandStates();
  UpdateIndicators();
  SetTimer(m_hwnd, kUpdateTimer, kUpdateMilliseconds, nullptr);
  return true;
}

// Stacks the children from the top: the rebar at its own height, the remote-content row when
// visible, then the view down to the status bar. Sending WM_SIZE to the rebar and the status bar
// makes them fit themselves to the frame before their heights are read.
void CMainFrame::Layout() {
  if (!m_rebar) return;
  RECT client{};
  GetClientRect(m_hwnd, &client);
  SendMessageW(m_rebar, WM_SIZE, 0, 0);
  RECT rebar{};
  GetWindowRect(m_rebar, &rebar);
  int top = rebar.bottom - rebar.top;
  if (m_remoteBar && IsWindowVisible(m_remoteBar)) {
    const LONG units = GetDialogBaseUnits();
    // 14 vertical dialog units high, a 50-unit button and a 4-unit margin. With base units of 8 by
    // 16 pixels this gives a height of 28, a width of 100 and a margin of 8; the text then gets
    // the client width minus 124.
    const int height = MulDiv(14, HIWORD(units), 8);
    const int buttonWidth = MulDiv(50, LOWORD(units), 4);
    const int margin = MulDiv(4, LOWORD(units), 4);
    SetWindowPos(m_remoteBar, nullptr, margin, top + 1,
                 std::max(0, static_cast<int>(client.right) - buttonWidth - 3 * margin), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(m_remoteShow, nullptr, client.right - buttonWidth - margin, top + 1, buttonWidth, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The extra 2 pixels leave one pixel above and one below the row.
    top += height + 2;
  }
  int bottom = client.bottom;
  if (m_statusBar && m_statusBarVisible) {
    SendMessageW(m_statusBar, WM_SIZE, 0, 0);
    RECT status{};
    GetWindowRect(m_statusBar, &status);
    bottom -= status.bottom - status.top;
    // Message area, then Caps Lock, Num Lock and Scroll Lock, each as wide as its text.
    HDC dc = GetDC(m_statusBar);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(m_statusBar, WM_GETFONT, 0, 0)));
    int widths[3] = {};
    const int ids[3] = {IDS_VIEWER_CAPS, IDS_VIEWER_NUM, IDS_VIEWER_SCRL};
    for (int i = 0; i < 3; ++i) {
      const std::wstring text = Prompt(ids[i], false);
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
      // Each indicator is as wide as its text, plus both edges and 8 pixels of slack.
      widths[i] = size.cx + 2 * GetSystemMetrics(SM_CXEDGE) + 8;
    }
    SelectObject(dc, old);
    ReleaseDC(m_statusBar, dc);
    const int grip = GetSystemMetrics(SM_CXVSCROLL);
    int edges[4] = {};
    edges[3] = client.right - grip;
    edges[2] = edges[3] - widths[2];
    edges[1] = edges[2] - widths[1];
    edges[0] = edges[1] - widths[0];
    // Example with client width 800, grip 17 and widths 40, 36, 40: edges 667, 707, 743 and then
    // -1. So the message part ends at 667, Caps and Num follow, and Scroll Lock runs to the right
    // edge.
    edges[3] = -1;
    SendMessageW(m_statusBar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
  }
  if (m_view.Handle())
    SetWindowPos(m_view.Handle(), nullptr, 0, top, client.right, std::max(0, bottom - top),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainFrame::RecordRectangle() {
  // Minimised or maximised rectangles are skipped, so m_rect always holds the normal window
  // position that OnDestroy stores.
  if (!m_hwnd || IsIconic(m_hwnd) || IsZoomed(m_hwnd)) return;
  GetWindowRect(m_hwnd, &m_rect);
}

std::wstring CMainFrame::Prompt(int id, bool tip) const {
  const wchar_t* text = nullptr;
  // A buffer size of 0 makes LoadStringW return a read-only pointer into the resource instead of
  // copying.
  const int length = LoadStringW(m_instance, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return L"";
  const std::wstring whole(text, static_cast<std::size_t>(length));
  const std::size_t newline = whole.find(L'\n');
  // A string "prompt\ntip" supplies both parts. For "Copy the selection\nCopy", the status text is
  // "Copy the selection" and the tip is "Copy". Without a newline the whole string is the prompt
  // and the tip is empty.
  if (newline == std::wstring::npos) return tip ? L"" : whole;
  return tip ? whole.substr(newline + 1) : whole.substr(0, newline);
}

int CMainFrame::Tell(const std::wstring& text, UINT flags) {
  // A messageBox hook in the options answers in place of a real message box.
  if (m_options.messageBox) return m_options.messageBox(m_hwnd, text, flags);
  return MessageBoxW(m_hwnd, text.c_str(), kViewerTitle, flags);
}

void CMainFrame::SetStatusText(const std::wstring& text) {
  if (m_statusBar) SendMessageW(m_statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void CMainFrame::UpdateIndicators() {
  if (!m_statusBar) return;
  const struct {
    int key;
    int text;
  } kIndicators[] = {
      {VK_CAPITAL, IDS_VIEWER_CAPS}, {VK_NUMLOCK, IDS_VIEWER_NUM}, {VK_SCROLL, IDS_VIEWER_SCRL}};
  for (int i = 0; i < 3; ++i) {
    // The low bit of GetKeyState is the key's toggle state. The loaded texts come from the same
    // strings whose widths Layout measures.
    const std::wstring text =
        (GetKeyState(kIndicators[i].key) & 1) ? Prompt(kIndicators[i].text, false) : L"";
    wchar_t shown[16] = {};
    SendMessageW(m_statusBar, SB_GETTEXTW, static_cast<WPARAM>(i + 1), reinterpret_cast<LPARAM>(shown));
    // The text is rewritten only when it changed, so the 500 ms timer does not redraw the parts
    // every time.
    if (text != shown)
      SendMessageW(m_statusBar, SB_SETTEXTW, static_cast<WPARAM>(i + 1),
                   reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void CMainFrame::UpdateCommandStates() {
  bool enabled = false;
  if (m_watcher) {
    COPYDATASTRUCT data{kCopyDataEnableTest, 0, nullptr};
    DWORD_PTR reply = 0;
    // The watcher must answer the enable test with a nonzero reply within 2 seconds. No watcher, a
    // hung one or a zero reply greys all seven watcher buttons.
    enabled = SendMessageTimeoutW(m_watcher, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hwnd),
                                  reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                  kEnableTestTimeout, &reply) &&
              reply != 0;
  }
  // OnCommand checks this flag, so accelerators follow the same answer as the buttons.
  m_commandsEnabled = enabled;
  for (const CCommandSend& command : kCommandSends)
    SendMessageW(m_toolBar, TB_ENABLEBUTTON, static_cast<WPARAM>(command.id),
                 MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

void CMainFrame::OnInitMenuPopup(HMENU) {
  // Works on the frame's menu whatever popup is opening, so every popup refreshes the view and
  // text-size checks.
  HMENU menu = GetMenu(m_hwnd);
  CheckMenuItem(menu, ID_VIEWER_VIEW_TOOLBAR, MF_BYCOMMAND | (m_toolBarVisible ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, ID_VIEWER_VIEW_STATUS_BAR,
                MF_BYCOMMAND | (m_statusBarVisible ? MF_CHECKED : MF_UNCHECKED));
  for (const CTextSize& size : kTextSizes) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_STATE;
    GetMenuItemInfoW(menu, static_cast<UINT>(size.id), FALSE, &item);
    item.fType |= MFT_RADIOCHECK;
    item.fState = m_settings.fontSize == size.size ? MFS_CHECKED : MFS_UNCHECKED;
    SetMenuItemInfoW(menu, static_cast<UINT>(size.id), FALSE, &item);
  }
  // Refreshes m_commandsEnabled, so a command picked from the opening menu is checked against a
  // fresh answer.
  UpdateCommandStates();
}

LRESULT CMainFrame::OnNotify(const NMHDR& header) {
  switch (header.code) {
    case TTN_GETDISPINFOW: {
      auto& tip = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
      // For tool bar tips idFrom is the command id. The tip part of its string is truncated to fit
      // szText.
      const std::wstring text = Prompt(static_cast<int>(header.idFrom), true);
      lstrcpynW(tip.szText, text.c_str(), static_cast<int>(sizeof tip.szText / sizeof tip.szText[0]));
      tip.lpszText = tip.szText;
      return 0;
    }
    case TBN_HOTITEMCHANGE: {
      const auto& hot = reinterpret_cast<const NMTBHOTITEM&>(header);
      // HICF_LEAVING means the pointer left the tool bar, so the status returns to Ready;
      // otherwise it shows the hot button's prompt.
      SetStatusText((hot.dwFlags & HICF_LEAVING) ? Prompt(IDS_VIEWER_READY, false)
                                                 : Prompt(hot.idNew, false));
      return 0;
    }
    // The rebar's height changes when bands wrap or move, which shifts everything below it.
    case RBN_HEIGHTCHANGE: Layout(); return 0;
    default: return 0;
  }
}

void CMainFrame::SendToWatcher(ULONG_PTR command) {
  for (const CCommandSend& send : kCommandSends) {
    if (send.data != command) continue;
    COPYDATASTRUCT data{command, 0, nullptr};
    if (send.closes) {
      // The frame is hidden before the blocking send, so nothing the watcher shows next is covered
      // by it. Exit is posted rather than done at once, so it runs after this command returns.
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      ShowWindow(m_hwnd, SW_HIDE);
      SendMessageW(m_watcher, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hwnd), reinterpret_cast<LPARAM>(&data));
      PostMessageW(m_hwnd, WM_COMMAND, ID_VIEWER_APP_EXIT, 0);
    } else if (SendMessageW(m_watcher, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hwnd),
                            reinterpret_cast<LPARAM>(&data)) == 0) {
      // No neighbouring message: the viewer has nothing more to show.
      PostMessageW(m_hwnd, WM_COMMAND, ID_VIEWER_APP_EXIT, 0);
    }
    return;
  }
}

// Watcher commands are matched first, then text sizes, then the remaining commands.
void CMainFrame::OnCommand(int id) {
  for (const CCommandSend& command : kCommandSends) {
    if (command.id != id) continue;
    // An accelerator reaches here even while its button is greyed.
    if (m_watcher && m_commandsEnabled) SendToWatcher(command.data);
    return;
  }
  for (const CTextSize& size : kTextSizes) {
    if (size.id == id) {
      SetFontSize(size.size);
      return;
    }
  }
  HWND focus = GetFocus();
  // Copy and Select All act on a header field when it has the focus, and on the page otherwise.
  const bool inHeader = focus && m_header && IsChild(m_header, focus);
  switch (id) {
    case ID_VIEWER_FILE_SAVE_AS: SaveAs(); break;
    case IDC_VIEWER_REMOTE_SHOW: ShowRemoteContent(); break;
    case ID_VIEWER_FILE_PRINT:
      if (!m_view.Print())
        Tell(L"Printing needs the system's web browser control.", MB_OK | MB_ICONINFORMATION);
      break;
    case ID_VIEWER_FILE_PRINT_SETUP: PrintSetup(); break;
    case ID_VIEWER_APP_EXIT: DestroyWindow(m_hwnd); break;
    case ID_VIEWER_EDIT_COPY:
      if (inHeader)
        SendMessageW(focus, WM_COPY, 0, 0);
      else
        m_view.Copy();
      break;
    case ID_VIEWER_EDIT_SELECT_ALL:
      if (inHeader)
        SendMessageW(focus, EM_SETSEL, 0, -1);
      else
        m_view.SelectAll();
      break;
    case ID_VIEWER_VIEW_TOOLBAR:
      ToggleToolBar();
      // The new visibility is stored at once, so the next start uses it.
      StoreViewerFlag(m_options.settingsKey, L"ToolBarVisible", m_toolBarVisible);
      break;
    case ID_VIEWER_VIEW_STATUS_BAR:
      ToggleStatusBar();
      StoreViewerFlag(m_options.settingsKey, L"StatusBarVisible", m_statusBarVisible);
      break;
    case ID_VIEWER_APP_ABOUT: {
      // The help file is not shipped with the program; without it the command does nothing.
      const std::wstring help = HelpFilePath();
      if (GetFileAttributesW(help.c_str()) != INVALID_FILE_ATTRIBUTES)
        WinHelpW(m_hwnd, help.c_str(), HELP_FINDER, 0);
      break;
    }
    default: break;
  }
}

HWND CMainFrame::FindWatcher() {
  // The unnamed instance's window; a named instance's title carries its name, so any window of
  // the watcher's class stands in when there is none.
  if (HWND watcher = FindWindowW(kWatcherClass, kWatcherTitle)) return watcher;
  return FindWindowW(kWatcherClass, nullptr);
}

void CMainFrame::AdoptWatcher(HWND sender) {
  // A watcher that hands over a message names its window: that is the one to answer.
  wchar_t className[32] = L"";
  // Only a live window whose class is exactly kWatcherClass is adopted; other senders leave
  // m_watcher unchanged.
  if (sender && IsWindow(sender) && GetClassNameW(sender, className, 32) && !wcscmp(className, kWatcherClass))
    m_watcher = sender;
}

// Quit posts an exit and returns 0. An open-file request returns 1 once it is read, even when
// opening then fails. Every other code returns 0.
LRESULT CMainFrame::OnCopyData(const COPYDATASTRUCT& data) {
  if (data.dwData == kCopyDataQuit) {
    PostMessageW(m_hwnd, WM_COMMAND, ID_VIEWER_APP_EXIT, 0);
    return 0;
  }
  if (data.dwData != kCopyDataOpenFile) return 0;
  // An ANSI path, ended by a NUL within the data the sender gave.
  std::string path;
  const auto* bytes = static_cast<const char*>(data.lpData);
  // Bytes are taken up to the first NUL or up to cbData, whichever comes first. Missing data gives
  // an empty path, which is ignored.
  for (DWORD i = 0; bytes && i < data.cbData && bytes[i]; ++i) path += bytes[i];
  if (!path.empty()) {
    // The sender wrote the path in the ANSI code page, so it is widened with CP_ACP.
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    Open(wide);
  }
  return 1;
}

bool CMainFrame::Open(const std::wstring& path) {
  std::string error;
  // On failure the error is shown, and the header fields and page keep showing the previous
  // message.
  if (!m_doc.Open(Narrow(path), m_settings.fontSize, error)) {
    Tell(Widen(error), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const CHeaderTexts& headers = m_doc.Headers();
  const std::pair<int, const std::string*> fields[] = {
      {IDC_VIEWER_FROM, &headers.from},       {IDC_VIEWER_RECEIVED, &headers.received},
      {IDC_VIEWER_TO, &headers.to},           {IDC_VIEWER_CC, &headers.cc},
      {IDC_VIEWER_SUBJECT, &headers.subject},
  };
  for (const auto& field : fields) SetDlgItemTextW(m_header, field.first, Widen(*field.second).c_str());
  SetTitle();
  // Remote content starts blocked for every newly opened message.
  m_remoteAllowed = false;
  ShowPage();
  return true;
}

void CMainFrame::ShowPage() {
  // The page is rewritten each time, including when ShowRemoteContent shows the same message
  // again.
  m_pagePath = PageFilePath();
  // A page that cannot be written is not reported: the view shows what it finds.
  WritePageFile(m_pagePath, m_doc.Page());
  m_view.Show(m_pagePath, m_doc.ShownText(), m_settings.fontSize, m_remoteAllowed);
  // Only the browser control would show what the bar offers; the rich edit shows text alone.
  const bool offer = m_view.IsBrowser() && m_doc.RemoteContentBlocked() && !m_remoteAllowed;
  ShowWindow(m_remoteBar, offer ? SW_SHOW : SW_HIDE);
  ShowWindow(m_remoteShow, offer ? SW_SHOW : SW_HIDE);
  // Showing or hiding the bar moves the top of the view.
  Layout();
}

void CMainFrame::ShowRemoteContent() {
  // For this message only: the next one starts blocked again.
  m_doc.ShowRemoteContent();
  m_remoteAllowed = true;
  ShowPage();
}

void CMainFrame::SetTitle() {
  // The title keeps kViewerTitle, so FindViewer in a later start can find this window.
  const std::wstring subject = m_doc.HasSubject() ? Widen(m_doc.Headers().subject) : L"Untitled";
  SetWindowTextW(m_hwnd, (subject + L" - " + kViewerTitle).c_str());
}

void CMainFrame::ToggleToolBar() {
  m_toolBarVisible = !m_toolBarVisible;
  // Band 0 is the tool bar; the header band stays.
  SendMessageW(m_rebar, RB_SHOWBAND, 0, m_toolBarVisible ? TRUE : FALSE);
  Layout();
}

void CMainFrame::ToggleStatusBar() {
  m_statusBarVisible = !m_statusBarVisible;
  ShowWindow(m_statusBar, m_statusBarVisible ? SW_SHOW : SW_HIDE);
  Layout();
}

void CMainFrame::SetFontSize(const std::string& fontSize) {
  // The page on screen stays as it is: the size applies from the next message.
  m_settings.fontSize = fontSize;
  StoreViewerFontSize(m_options.settingsKey, fontSize);
}

void CMainFrame::SaveAs() {
  // A chooseSaveFile hook in the options replaces the save dialog.
  const std::wstring path = m_options.chooseSaveFile ? m_options.chooseSaveFile(m_hwnd, L"MailMessage.htm")
                                                     : ChooseSaveFile(L"MailMessage.htm");
  if (path.empty()) return;
  // Ctrl held while the file is written: the whole message as read rather than the shown text.
  const bool wholeMessage = GetKeyState(VK_CONTROL) < 0;
  if (!m_doc.Save(Narrow(path), wholeMessage)) {
    const std::wstring text = L"Unable to save the message in " + path + L".";
    Tell(text, MB_OK | MB_ICONEXCLAMATION);
  }
}

std::wstring CMainFrame::ChooseSaveFile(const std::wstring& proposed) {
  // The proposed name is copied into a 4 * MAX_PATH buffer, which the dialog overwrites with the
  // chosen path.
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  lstrcpynW(file.data(), proposed.c_str(), static_cast<int>(file.size()));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = m_hwnd;
  // The literal's own terminating NUL supplies the filter list's closing double NUL.
  dialog.lpstrFilter = L"Message Viewer Files (*.htm)\0*.htm\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = L"htm";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Cancel or an error gives an empty path, which SaveAs treats as nothing to do.
  if (!GetSaveFileNameW(&dialog)) return std::wstring();
  return file.data();
}

void CMainFrame::PrintSetup() {
  PRINTDLGW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = m_hwnd;
  // The last chosen printer settings are passed in, so the dialog opens with them.
  dialog.hDevMode = m_printerMode;
  dialog.hDevNames = m_printerNames;
  dialog.Flags = PD_PRINTSETUP;
  if (PrintDlgW(&dialog)) {
    // After OK the dialog's handles replace the kept ones and are freed in the destructor; after
    // Cancel the old ones stay.
    m_printerMode = dialog.hDevMode;
    m_printerNames = dialog.hDevNames;
  }
}

void CMainFrame::OnDestroy() {
  KillTimer(m_hwnd, kUpdateTimer);
  // m_rect is the last normal rectangle, so a viewer closed while maximised reopens at its normal
  // size.
  StoreViewerRectangle(m_options.settingsKey, m_rect);
  if (m_options.quitOnDestroy) PostQuitMessage(0);
}

bool CMainFrame::TranslateKeys(MSG& msg) {
  // Accelerators go to the frame before TranslateMessage, even while the focus is in the view or
  // the header.
  return m_hwnd && m_accelerators && TranslateAcceleratorW(m_hwnd, m_accelerators, &msg);
}

std::wstring CommandLineFile(const wchar_t* commandLine) {
  std::wstring line = commandLine ? commandLine : L"";
  std::size_t start = 0;
  while (start < line.size() && std::iswspace(line[start])) ++start;
  // A quoted name ends at the next quote, and text after it is ignored: `  "C:\My Files\a.htm" x`
  // gives `C:\My Files\a.htm`. Without a closing quote, the rest of the line is used.
  if (start < line.size() && line[start] == L'"') {
    const std::size_t close = line.find(L'"', start + 1);
    return line.substr(start + 1, close == std::wstring::npos ? std::wstring::npos : close - start - 1);
  }
  std::size_t end = line.size();
  while (end > start && std::iswspace(line[end - 1])) --end;
  // An unquoted line is taken whole, spaces inside included, with only outer white space trimmed.
  return line.substr(start, end - start);
}

bool HandToRunningViewer(const std::wstring& path, HWND except) {
  CViewerSearch search{except, nullptr};
  EnumWindows(FindViewer, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return false;
  BOOL lossy = FALSE;
  const int bytes =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
  if (bytes <= 0 || lossy) return false;
  std::vector<char> buffer(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, buffer.data(), bytes, nullptr, &lossy);
  COPYDATASTRUCT data{kCopyDataOpenFile, static_cast<DWORD>(bytes), buffer.data()};
  // wParam is 0, so the receiver does not adopt this sender as its watcher.
  SendMessageW(search.found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  SetForegroundWindow(search.found);
  return true;
}

int RunTideread(HINSTANCE instance, const wchar_t* commandLine, int show) {
  // The browser control is activated in place as an OLE object, which needs OLE initialised on
  // this thread.
  if (FAILED(OleInitialize(nullptr))) {
    MessageBoxW(nullptr, L"Tideread could not start: OLE is not available.", kViewerTitle,
                MB_OK | MB_ICONSTOP);
    return 1;
  }
  // Registers the common control classes for the tool bar, rebar, status bar and tool tips.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  const std::wstring file = CommandLineFile(commandLine);
  // One viewer at a time: a second start shows its message in the running one.
  if (!file.empty() && HandToRunningViewer(file, nullptr)) {
    OleUninitialize();
    return 0;
  }
  int exitCode = 1;
  {
    // The frame lives in an inner scope, so it and the browser control it hosts are gone before
    // OleUninitialize.
    CMainFrame frame(instance, CFrameOptions());
    if (frame.Create(show)) {
      if (!file.empty()) {
        // Open runs outside WindowProc, so its bad_alloc is caught here instead.
        try {
          frame.Open(file);
        } catch (const std::bad_alloc&) {
          frame.OutOfMemory();
        }
      }
      MSG msg{};
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (frame.TranslateKeys(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // The quit message's wParam becomes the exit code; when the frame cannot be created, the
      // code stays 1.
      exitCode = static_cast<int>(msg.wParam);
    }
  }
  OleUninitialize();
  return exitCode;
}

}  // namespace tw::viewer
