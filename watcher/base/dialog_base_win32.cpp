/*
 * Implements the dialog objects declared in dialog_base_win32.h. On WM_INITDIALOG a static dialog
 * procedure finds the object (Proc for dialogs, PageProc for property pages) and Route stores it
 * in the window's DWLP_USER slot. Route then passes later messages to the virtual handlers until
 * WM_NCDESTROY clears the slot and the handle. The item helpers wrap the dialog manager's control
 * calls and convert between UTF-8 and UTF-16. Property pages turn PSN_ notifications into bool
 * handlers, and HandOver makes the sheet's release callback delete the page object.
 * RunModalPropertySheet subclasses the sheet once it exists, so every OK marks the current page
 * changed and PropertySheetW reports a positive result.
 */
#include "dialog_base_win32.h"

#include <commdlg.h>
#include <windowsx.h>

#include <utility>

#include "help_win32.h"
#include "utf.h"

namespace tw {

namespace {

// Allocates the reported length plus one, because GetWindowTextW writes a terminator, then shrinks
// the string to the count actually copied.
std::string ReadWindowText(HWND window, bool secret) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
  std::string utf8 = Narrow(text);
  // Only the wide buffer is wiped, with SecureZeroMemory so the fill is not optimised away; the
  // returned UTF-8 string is the caller's to handle.
  if (secret && !text.empty()) SecureZeroMemory(&text[0], text.size() * sizeof(wchar_t));
  return utf8;
}

}  // namespace

// With DWLP_USER zeroed, Route returns FALSE for the destroy messages, so neither OnDestroyed nor
// any other virtual is called on an object whose derived part is already gone.
CDialogBase::~CDialogBase() {
  if (m_hwnd) {
    SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
    DestroyWindow(m_hwnd);
  }
}

std::string CDialogBase::ItemText(int id) const {
  return ReadWindowText(Item(id), false);
}

std::string CDialogBase::SecretItemText(int id) const {
  return ReadWindowText(Item(id), true);
}

void CDialogBase::SetItemText(int id, const std::string& text) {
  SetDlgItemTextW(m_hwnd, id, Widen(text).c_str());
}

// With bSigned FALSE a leading minus is rejected; ok is FALSE for empty text, non-digits or a
// value beyond UINT, and value then keeps its old contents.
bool CDialogBase::ItemNumber(int id, std::uint32_t& value) const {
  BOOL ok = FALSE;
  UINT number = GetDlgItemInt(m_hwnd, id, &ok, FALSE);
  if (ok) value = number;
  return ok != FALSE;
}

// The signed parse comes back in a UINT holding the int's bit pattern, so -17 arrives as
// 4294967279 and the cast restores -17.
bool CDialogBase::ItemNumber(int id, std::int32_t& value) const {
  BOOL ok = FALSE;
  UINT number = GetDlgItemInt(m_hwnd, id, &ok, TRUE);
  if (ok) value = static_cast<std::int32_t>(number);
  return ok != FALSE;
}

void CDialogBase::SetItemNumber(int id, std::uint32_t value) {
  SetDlgItemInt(m_hwnd, id, value, FALSE);
}

void CDialogBase::SetItemNumber(int id, std::int32_t value) {
  // The cast keeps the bit pattern, and bSigned TRUE makes SetDlgItemInt print it as signed, so -5
  // shows as "-5".
  SetDlgItemInt(m_hwnd, id, static_cast<UINT>(value), TRUE);
}

bool CDialogBase::IsItemChecked(int id) const {
  return IsDlgButtonChecked(m_hwnd, id) == BST_CHECKED;
}

void CDialogBase::SetItemChecked(int id, bool checked) {
  CheckDlgButton(m_hwnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CDialogBase::LimitItemText(int id, std::size_t maxChars) {
  SendDlgItemMessageW(m_hwnd, id, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

void CDialogBase::EnableItem(int id, bool enabled) {
  EnableWindow(Item(id), enabled ? TRUE : FALSE);
}

void CDialogBase::ShowItem(int id, bool shown) {
  ShowWindow(Item(id), shown ? SW_SHOW : SW_HIDE);
}

void CDialogBase::FocusItem(int id) {
  // With lParam TRUE, wParam is read as the control's handle rather than as a direction; a plain
  // SetFocus would leave the default button unchanged.
  SendMessageW(m_hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
}

// m_modal false makes End destroy the window instead of calling EndDialog; the object pointer
// reaches Proc as WM_INITDIALOG's lParam.
HWND CDialogBase::CreateModeless(HINSTANCE module, CResourceName resource, HWND owner) {
  m_modal = false;
  return CreateDialogParamW(module, resource.Get(), owner, Proc, reinterpret_cast<LPARAM>(this));
}

// m_modal is true only while DialogBoxParamW runs, which returns after EndDialog; resetting it
// lets the same object be created modeless later.
INT_PTR CDialogBase::RunModal(HINSTANCE module, CResourceName resource, HWND owner) {
  m_modal = true;
  INT_PTR result = DialogBoxParamW(module, resource.Get(), owner, Proc, reinterpret_cast<LPARAM>(this));
  m_modal = false;
  return result;
}

// Does nothing once WM_NCDESTROY has cleared m_hwnd. EndDialog only marks the modal loop to
// finish, while Destroy removes a modeless window at once.
void CDialogBase::End(INT_PTR result) {
  if (!m_hwnd) return;
  if (m_modal)
    EndDialog(m_hwnd, result);
  else
    Destroy();
}

void CDialogBase::Destroy() {
  if (m_hwnd) DestroyWindow(m_hwnd);
}

void CDialogBase::OnHelpKey(const HELPINFO& info) {
  // For a menu context, hItemHandle is no window, so nullptr is passed instead.
  HWND control = info.iContextType == HELPINFO_WINDOW ? static_cast<HWND>(info.hItemHandle) : nullptr;
  ShowControlHelp(control, m_helpTopic);
}

void CDialogBase::OnContextHelp(HWND target, LPARAM position) {
  HWND control = target;
  if (position == -1) {
    // From the keyboard: the control with the focus.
    control = GetFocus();
  } else if (control == m_hwnd) {
    // Disabled and static controls pass the click on to the dialog.
    POINT pt{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    // The point arrives in screen coordinates but ChildWindowFromPointEx wants client ones; it
    // skips hidden children, still finds disabled ones, and returns the dialog itself when no
    // child is under the point.
    ScreenToClient(m_hwnd, &pt);
    control = ChildWindowFromPointEx(m_hwnd, pt, CWP_SKIPINVISIBLE);
  }
  ShowControlHelp(control, m_helpTopic);
}

// Only WM_INITDIALOG's lParam is the object pointer given at creation; for every other message it
// means something else, so Route is told nullptr and reads DWLP_USER.
INT_PTR CALLBACK CDialogBase::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Route(msg == WM_INITDIALOG ? reinterpret_cast<CDialogBase*>(lParam) : nullptr, hwnd, msg, wParam,
               lParam);
}

// Storing the pointer and m_hwnd before OnInit lets Handle() and Item() work inside it. FALSE
// anywhere below leaves the message to the default dialog manager.
INT_PTR CDialogBase::Route(CDialogBase* initialising, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(initialising));
    initialising->m_hwnd = hwnd;
    return initialising->OnInit();
  }
  // Messages before WM_INITDIALOG (WM_SETFONT) and after the detach have no object.
  auto* self = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (self->OnCommand(id, code, reinterpret_cast<HWND>(lParam))) return TRUE;
      // The Help button falls back to the dialog's topic only after OnCommand declined it, so an
      // override that handles IDHELP takes precedence.
      if (id == IDHELP && code == BN_CLICKED && self->m_helpTopic) {
        ShowHelpTopic(hwnd, self->m_helpTopic);
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (!self->OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) return FALSE;
      // A dialog procedure's return only means handled; a notification's real result, such as -1
      // for PSN_SETACTIVE, must go through DWLP_MSGRESULT.
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
      return TRUE;
    }
    case WM_HELP:
      // With no topic, break hands WM_HELP to OnMessage instead.
      if (!self->m_helpTopic) break;
      self->OnHelpKey(*reinterpret_cast<const HELPINFO*>(lParam));
      return TRUE;
    case WM_CONTEXTMENU:
      if (!self->m_helpTopic) break;
      self->OnContextHelp(reinterpret_cast<HWND>(wParam), lParam);
      return TRUE;
    // TRUE suppresses the dialog manager's own close handling; OnClose decides what happens.
    case WM_CLOSE: self->OnClose(); return TRUE;
    case WM_NCDESTROY:
      // The slot and handle are cleared before OnDestroyed, so the handler sees Handle() as
      // nullptr and any later message finds no object.
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      self->m_hwnd = nullptr;
      self->OnDestroyed();
      return FALSE;
    default: break;
  }
  return self->OnMessage(msg, wParam, lParam) ? TRUE : FALSE;
}

// Only size, instance, template, procedure and the object pointer are filled in; dwFlags stays
// zero for the caller.
PROPSHEETPAGEW CPropertyPageBase::Describe(HINSTANCE module, CResourceName resource) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.hInstance = module;
  page.pszTemplate = resource.Get();
  page.pfnDlgProc = PageProc;
  page.lParam = reinterpret_cast<LPARAM>(this);
  return page;
}

// release() leaves the object without an owner and Released deletes it on PSPCB_RELEASE; without
// PSP_USECALLBACK the sheet would never call Released.
PROPSHEETPAGEW CPropertyPageBase::HandOver(std::unique_ptr<CPropertyPageBase> page, HINSTANCE module,
                                           CResourceName resource) {
  PROPSHEETPAGEW described = page->Describe(module, resource);
  described.dwFlags |= PSP_USECALLBACK;
  described.pfnCallback = Released;
  page.release();
  return described;
}

INT_PTR CALLBACK CPropertyPageBase::PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A page's WM_INITDIALOG carries the sheet's copy of its PROPSHEETPAGEW.
  CDialogBase* initialising = nullptr;
  if (msg == WM_INITDIALOG)
    initialising =
        reinterpret_cast<CPropertyPageBase*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
  return Route(initialising, hwnd, msg, wParam, lParam);
}

UINT CALLBACK CPropertyPageBase::Released(HWND /*hwnd*/, UINT msg, PROPSHEETPAGEW* page) {
  // The callback also arrives with PSPCB_CREATE; only the release message deletes.
  if (msg == PSPCB_RELEASE) delete reinterpret_cast<CPropertyPageBase*>(page->lParam);
  // PSPCB_CREATE: nonzero lets the sheet create the page.
  return 1;
}

void CPropertyPageBase::BringForward() {
  // A page's parent is its sheet; a page whose window does not exist yet has no handle, and
  // nothing happens.
  HWND sheet = Handle() ? GetParent(Handle()) : nullptr;
  if (!sheet || PropSheet_GetCurrentPageHwnd(sheet) == Handle()) return;
  const int index = PropSheet_HwndToIndex(sheet, Handle());
  // HwndToIndex gives -1 for a window that is not a page of this sheet, which is skipped.
  if (index >= 0) PropSheet_SetCurSel(sheet, nullptr, index);
}

bool CPropertyPageBase::OnNotify(const NMHDR& header, LRESULT& result) {
  switch (header.code) {
    // These are the codes the sheet expects. For PSN_SETACTIVE, 0 allows the page and -1 refuses
    // it. For PSN_KILLACTIVE, TRUE means the page is invalid, so the bool is inverted.
    case PSN_SETACTIVE: result = OnSetActive() ? 0 : -1; return true;
    case PSN_KILLACTIVE: result = OnKillActive() ? FALSE : TRUE; return true;
    case PSN_APPLY: result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; return true;
    case PSN_RESET: OnReset(); return true;
    case PSN_HELP: OnHelpButton(); return true;
    default: return false;
  }
}

void CPropertyPageBase::OnHelpButton() {
  if (HelpTopic()) ShowHelpTopic(GetParent(Handle()), HelpTopic());
}

void CPropertyPageBase::OnHelpKey(const HELPINFO& info) {
  if (info.iContextType == HELPINFO_WINDOW) ShowControlHelp(static_cast<HWND>(info.hItemHandle), HelpTopic());
}

// position is unused: a click on the page itself gives target == Handle() and the page's topic.
void CPropertyPageBase::OnContextHelp(HWND target, LPARAM /*position*/) {
  if (target == Handle())
    ShowHelpTopic(Handle(), HelpTopic());
  else
    ShowControlHelp(target, HelpTopic());
}

namespace {

// Window property that holds the sheet's original window procedure while the subclass is
// installed.
const wchar_t kSheetProcProperty[] = L"TidewatchSheetProc";
// The callback of the sheet being created; sheets are created one at a time on this thread.
thread_local PFNPROPSHEETCALLBACK t_innerCallback = nullptr;

// Marks the current page changed just before an OK command or PSM_PRESSBUTTON OK reaches the
// original procedure. On WM_NCDESTROY it restores that procedure and drops the property before
// forwarding.
LRESULT CALLBACK CountingSheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kSheetProcProperty));
  if ((msg == WM_COMMAND && LOWORD(wParam) == IDOK) || (msg == PSM_PRESSBUTTON && wParam == PSBTN_OK))
    PropSheet_Changed(hwnd, PropSheet_GetCurrentPageHwnd(hwnd));
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(hwnd, kSheetProcProperty);
  }
  return CallWindowProcW(old, hwnd, msg, wParam, lParam);
}

// Forwards every callback to the caller's callback and keeps its result. PSCB_INITIALIZED arrives
// once the sheet window exists, so the subclass goes in then; clearing the thread-local keeps the
// pointer from reaching a later sheet.
int CALLBACK CountingSheetCallback(HWND hwnd, UINT msg, LPARAM lParam) {
  PFNPROPSHEETCALLBACK inner = t_innerCallback;
  int result = inner ? inner(hwnd, msg, lParam) : 0;
  if (msg == PSCB_INITIALIZED) {
    t_innerCallback = nullptr;
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingSheetProc)));
    SetPropW(hwnd, kSheetProcProperty, reinterpret_cast<HANDLE>(old));
  }
  return result;
}

}  // namespace

std::optional<std::string> ChooseFileToOpen(HWND owner, const std::string& title, const std::string& filter,
                                            const std::string& start, DWORD* filterIndex) {
  // Bars become NULs, giving the double-NUL list the dialog expects; the trailing bar supplies the
  // last terminator next to the string's own.
  std::wstring parts = Widen(filter);
  for (wchar_t& c : parts)
    if (c == L'|') c = L'\0';
  const std::wstring caption = Widen(title);
  wchar_t path[MAX_PATH] = L"";
  const std::wstring current = Widen(start);
  // path is zero-filled, so the copy stays terminated; a start that does not fit leaves the field
  // empty.
  if (current.size() < MAX_PATH) current.copy(path, current.size());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = parts.c_str();
  ofn.nFilterIndex = filterIndex ? *filterIndex : 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = caption.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Cancel and failure both return nothing, and filterIndex is written only on success.
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  if (filterIndex) *filterIndex = ofn.nFilterIndex;
  return Narrow(path);
}

bool RunModalPropertySheet(PROPSHEETHEADERW& header) {
  // The header is changed in place: afterwards its callback is CountingSheetCallback, and the
  // caller's own callback is reached through t_innerCallback.
  t_innerCallback = (header.dwFlags & PSH_USECALLBACK) ? header.pfnCallback : nullptr;
  header.dwFlags |= PSH_USECALLBACK;
  header.pfnCallback = CountingSheetCallback;
  const INT_PTR result = PropertySheetW(&header);
  t_innerCallback = nullptr;
  // PropertySheetW gives 0 on cancel and -1 on failure; only a positive value counts as OK.
  return result > 0;
}

}  // namespace tw
