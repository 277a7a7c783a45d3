/*
 * Turns an owner-drawn list box that has strings into a list of check boxes. Each entry gets a
 * child button, held as the entry's item data, and a 32-bit value kept in a vector parallel to the
 * entries. Create subclasses the list, and its procedure moves the boxes whenever the list may
 * have scrolled or been resized, and passes box clicks to the handler. The parent must call Draw
 * from its WM_DRAWITEM. In a multiple-selection list each box is subclassed as well, so a click on
 * a selected entry's box sets every selected entry's box the same way.
 */
#include "check_list_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace tw {

namespace {

// The standard check glyph is 13 pixels high; a shorter entry would clip its box.
constexpr int kMinEntryHeight = 16;
// Where the text starts, clear of the box.
constexpr int kTextIndent = 19;
// Both procedures use this one id. Each removal pairs it with its own procedure.
constexpr UINT_PTR kSubclassId = 1;

// Boxes are numbered after the first list box taken over, one number per box ever made, so no
// two boxes of the process share a number.
int g_nextBoxId = 0;

}  // namespace

// Any earlier list is released first. The call fails if the list is missing, is not owner-drawn or
// lacks LBS_HASSTRINGS, which Text depends on.
bool CCheckList::Create(HWND dialog, int listId, ClickHandler onClick) {
  Destroy();
  HWND list = GetDlgItem(dialog, listId);
  if (!list) return false;
  const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  if (!(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || !(style & LBS_HASSTRINGS)) return false;
  if (!SetWindowSubclass(list, ListProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
  m_list = list;
  m_listId = listId;
  m_multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  m_onClick = std::move(onClick);
  // With -1 the next scroll check always finds a change and places the boxes.
  m_top = -1;
  // The first list taken over starts the numbering at its own id plus one. A list with id 1010
  // gives boxes 1011, 1012 and so on.
  if (g_nextBoxId == 0) g_nextBoxId = listId + 1;
  // Entries shorter than 16 pixels are raised to 16 so the box fits.
  if (SendMessageW(list, LB_GETITEMHEIGHT, 0, 0) < kMinEntryHeight)
    SendMessageW(list, LB_SETITEMHEIGHT, 0, kMinEntryHeight);
  // Entries made before have no box and no value.
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  return true;
}

void CCheckList::Destroy() {
  if (m_list) {
    if (m_multiple)
      for (int i = 0; i < Count(); ++i)
        if (HWND box = Box(i)) RemoveWindowSubclass(box, BoxProc, kSubclassId);
    RemoveWindowSubclass(m_list, ListProc, kSubclassId);
  }
  m_list = nullptr;
  m_values.clear();
  m_onClick = nullptr;
}

int CCheckList::Add(const std::wstring& text) {
  if (!m_list) return -1;
  const auto entry =
      static_cast<int>(SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  // Returns the new entry's index, or -1 when the string or its box could not be added.
  return Adopt(entry);
}

int CCheckList::Insert(int position, const std::wstring& text) {
  if (!m_list) return -1;
  const auto entry = static_cast<int>(
      SendMessageW(m_list, LB_INSERTSTRING, position, reinterpret_cast<LPARAM>(text.c_str())));
  return Adopt(entry);
}

int CCheckList::Adopt(int entry) {
  if (entry < 0) return -1;
  // The box is a square 3 pixels smaller than the entry height. With the minimum height of 16 it
  // is 13, the standard glyph's height, and it is never less than 1.
  const int side = static_cast<int>(SendMessageW(m_list, LB_GETITEMHEIGHT, 0, 0)) - 3;
  HWND box =
      CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, std::max(side, 1),
                      std::max(side, 1), m_list, reinterpret_cast<HMENU>(static_cast<INT_PTR>(g_nextBoxId)),
                      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_list, GWLP_HINSTANCE)), nullptr);
  // The id moves on only when a box was actually created.
  if (box) ++g_nextBoxId;
  // Any failure removes both the box and the string, so no entry is left without a box.
  if (!box || SendMessageW(m_list, LB_SETITEMDATA, entry, reinterpret_cast<LPARAM>(box)) == LB_ERR ||
      (m_multiple && !SetWindowSubclass(box, BoxProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))) {
    if (box) DestroyWindow(box);
    SendMessageW(m_list, LB_DELETESTRING, entry, 0);
    return -1;
  }
  // The value goes in at the entry's own index, -1 until SetValue is called, so values stay
  // parallel to entries.
  m_values.insert(m_values.begin() + std::min(entry, Count()), -1);
  PlaceBoxes();
  return entry;
}

bool CCheckList::Delete(int entry) {
  if (!m_list || entry < 0 || entry >= Count()) return false;
  // The box is read before the deletion because its handle lives in the entry's item data.
  HWND box = Box(entry);
  if (SendMessageW(m_list, LB_DELETESTRING, entry, 0) == LB_ERR) return false;
  if (box) DestroyWindow(box);
  m_values.erase(m_values.begin() + entry);
  // Later entries move up one place, so their boxes are placed again.
  PlaceBoxes();
  return true;
}

void CCheckList::DeleteAll() {
  if (!m_list) return;
  for (int i = 0; i < Count(); ++i)
    if (HWND box = Box(i)) DestroyWindow(box);
  SendMessageW(m_list, LB_RESETCONTENT, 0, 0);
  m_values.clear();
  // Reset so the next scroll check places the boxes again.
  m_top = -1;
}

bool CCheckList::IsChecked(int entry) const {
  HWND box = Box(entry);
  return box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CCheckList::SetChecked(int entry, bool checked) {
  if (HWND box = Box(entry)) SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::int32_t CCheckList::Value(int entry) const {
  // Returns -1 both for an index out of range and for a value never set.
  return entry >= 0 && entry < Count() ? m_values[static_cast<std::size_t>(entry)] : -1;
}

void CCheckList::SetValue(int entry, std::int32_t value) {
  if (entry >= 0 && entry < Count()) m_values[static_cast<std::size_t>(entry)] = value;
}

std::wstring CCheckList::Text(int entry) const {
  if (!m_list || entry < 0 || entry >= Count()) return {};
  const auto length = SendMessageW(m_list, LB_GETTEXTLEN, entry, 0);
  if (length == LB_ERR) return {};
  // One extra character for the terminator, then cut to the count that was copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto copied = SendMessageW(m_list, LB_GETTEXT, entry, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
  return text;
}

int CCheckList::Selection() const {
  if (!m_list) return -1;
  // A multiple-selection list has no single current selection, so the caret entry stands in for
  // it.
  const auto entry = SendMessageW(m_list, m_multiple ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0);
  return entry >= 0 && entry < Count() ? static_cast<int>(entry) : -1;
}

void CCheckList::SetSelection(int entry) {
  if (!m_list) return;
  // In a multiple-selection list this adds the entry to the selection, and other selected entries
  // stay selected.
  if (m_multiple)
    SendMessageW(m_list, LB_SETSEL, TRUE, entry);
  else
    SendMessageW(m_list, LB_SETCURSEL, entry, 0);
}

bool CCheckList::IsSelected(int entry) const {
  return m_list && entry >= 0 && entry < Count() && SendMessageW(m_list, LB_GETSEL, entry, 0) > 0;
}

HWND CCheckList::Box(int entry) const {
  if (!m_list || entry < 0 || entry >= Count()) return nullptr;
  const auto data = SendMessageW(m_list, LB_GETITEMDATA, entry, 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<HWND>(data);
}

int CCheckList::EntryOfBox(HWND box) const {
  for (int i = 0; i < Count(); ++i)
    if (Box(i) == box) return i;
  return -1;
}

void CCheckList::Draw(const DRAWITEMSTRUCT& item) const {
  // An empty list can ask for a draw with itemID -1, and then nothing is drawn.
  if (!m_list || item.hwndItem != m_list || static_cast<int>(item.itemID) < 0) return;
  const bool enabled = !(item.itemState & ODS_DISABLED) && IsWindowEnabled(m_list);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // Disabled text is grey whether or not it is selected, and a disabled entry keeps the window
  // background.
  const COLORREF text = GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                    : selected ? COLOR_HIGHLIGHTTEXT
                                               : COLOR_WINDOWTEXT);
  const COLORREF back = GetSysColor(selected && enabled ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF oldText = SetTextColor(item.hDC, text);
  const COLORREF oldBack = SetBkColor(item.hDC, back);
  const std::wstring caption = Text(static_cast<int>(item.itemID));
  // The list box draws through its parent's clipping, which leaves the boxes out of it; the
  // box's square is kept out of the opaque text by hand.
  const int saved = SaveDC(item.hDC);
  // The same square that Adopt and PlaceBoxes give the box, at an offset of 1 pixel.
  const int side = static_cast<int>(item.rcItem.bottom - item.rcItem.top) - 3;
  ExcludeClipRect(item.hDC, item.rcItem.left + 1, item.rcItem.top + 1, item.rcItem.left + 1 + side,
                  item.rcItem.top + 1 + side);
  // ETO_OPAQUE fills the whole entry with the background except the excluded square, so the box is
  // not painted over.
  ExtTextOutW(item.hDC, item.rcItem.left + kTextIndent, item.rcItem.top + 1, ETO_CLIPPED | ETO_OPAQUE,
              &item.rcItem, caption.c_str(), static_cast<UINT>(caption.size()), nullptr);
  RestoreDC(item.hDC, saved);
  // Drawn after RestoreDC, so the focus frame covers the whole entry, including the box's corner.
  if ((item.itemState & ODS_FOCUS) && enabled) DrawFocusRect(item.hDC, &item.rcItem);
  SetTextColor(item.hDC, oldText);
  SetBkColor(item.hDC, oldBack);
}

void CCheckList::PlaceBoxes() {
  if (!m_list) return;
  // Remembered so ListProc can tell whether the top index has changed since this placement.
  m_top = static_cast<int>(SendMessageW(m_list, LB_GETTOPINDEX, 0, 0));
  RECT client{};
  GetClientRect(m_list, &client);
  for (int i = 0; i < Count(); ++i) {
    HWND box = Box(i);
    RECT entry{};
    if (!box || SendMessageW(m_list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&entry)) == LB_ERR) continue;
    const int side = std::max<int>(entry.bottom - entry.top - 3, 1);
    // A box stays shown while any part of its entry is in view, and is hidden once the entry is
    // wholly out of view.
    const bool inView = entry.bottom > client.top && entry.top < client.bottom;
    SetWindowPos(box, nullptr, entry.left + 1, entry.top + 1, side, side,
                 SWP_NOZORDER | SWP_NOACTIVATE | (inView ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
}

// Does nothing unless the clicked entry is selected. becomes is the state the clicked box is about
// to take, read before the box's default procedure turns it.
void CCheckList::SpreadClick(HWND box) {
  const int clicked = EntryOfBox(box);
  if (clicked < 0 || !IsSelected(clicked)) return;
  const bool becomes = SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED;
  for (int i = 0; i < Count(); ++i)
    if (i != clicked && IsSelected(i)) SetChecked(i, becomes);
}

LRESULT CALLBACK CCheckList::ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
  auto* self = reinterpret_cast<CCheckList*>(data);
  switch (msg) {
    case WM_COMMAND:
      // The boxes are the list box's children, so their clicks arrive here, not at the dialog.
      if (HIWORD(wParam) == BN_CLICKED && lParam) {
        const int entry = self->EntryOfBox(reinterpret_cast<HWND>(lParam));
        // The handler gets the entry's index, and the click goes no further.
        if (entry >= 0 && self->m_onClick) self->m_onClick(entry);
        return 0;
      }
      break;
    // Box backgrounds are painted in the window colour so they match the list.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    // The list is going away. The object lets go of it so later calls find no list, and the boxes,
    // as its child windows, are destroyed with it.
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, ListProc, kSubclassId);
      self->m_list = nullptr;
      self->m_values.clear();
      return DefSubclassProc(hwnd, msg, wParam, lParam);
    default: break;
  }
  // The default procedure runs first, so the second switch sees the list after the message has had
  // its effect.
  const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SIZE:
    case WM_SETFONT: self->PlaceBoxes(); break;
    // Whatever may have scrolled the list: the boxes follow their entries.
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case LB_SETTOPINDEX:
    case LB_SETCURSEL:
    case LB_SETCARETINDEX:
    case LB_SETSEL:
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX:
      // The boxes move only when the top index has changed since the last placement, so frequent
      // messages such as mouse moves cost a single query.
      if (SendMessageW(hwnd, LB_GETTOPINDEX, 0, 0) != self->m_top) self->PlaceBoxes();
      break;
    default: break;
  }
  return result;
}

LRESULT CALLBACK CCheckList::BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data) {
  auto* self = reinterpret_cast<CCheckList*>(data);
  // A release over a pushed box is the click; the others follow before the box itself turns,
  // so whoever hears of the click finds all selected entries alike.
  if (msg == WM_LBUTTONUP && (SendMessageW(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED)) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // A release outside the box does not count as a click, so nothing is spread.
    if (PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) self->SpreadClick(hwnd);
  }
  // The subclass is removed as the box is destroyed.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, BoxProc, kSubclassId);
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace tw
