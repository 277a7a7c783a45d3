/*
 * Builds the pieces the Envelope Information window and the Message Preview share: a font from a
 * stored record, a first position centred on the desktop but kept inside the work area, a flat
 * list-style toolbar whose images come from one bitmap strip, the account drop-down for toolbar
 * buttons, and tooltip text from string resources. The functions keep no state. A toolbar made
 * here has TBSTYLE_TOOLTIPS, so its parent gets TTN_GETDISPINFOW requests that AnswerToolbarTip
 * fills in. HasAccountMenu and ChooseAccountFromMenu apply the same filter, so the menu offers
 * exactly the accounts the check counted.
 */
#include "message_window_parts_win32.h"

#include <algorithm>

#include "mail_account.h"
#include "resource.h"
#include "settings_store.h"
#include "utf.h"

namespace tw {

namespace {

// Tooltips load at most this many characters.
constexpr int kTipChars = 64;

}  // namespace

// A height of 0 means no font was stored, so nullptr is returned and the caller keeps its own
// font. The charset is always DEFAULT_CHARSET, whatever the record holds. lstrcpynW cuts the face
// name to LF_FACESIZE - 1 characters and adds the terminator.
HFONT MakeEnvelopeFont(const CFontRecord& record) {
  if (record.height == 0) return nullptr;
  LOGFONTW font{};
  font.lfHeight = record.height;
  font.lfWeight = record.weight;
  font.lfItalic = record.italic;
  font.lfUnderline = record.underline;
  font.lfPitchAndFamily = record.pitchAndFamily;
  font.lfCharSet = DEFAULT_CHARSET;
  std::wstring face = Widen(record.face);
  lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

// Centring uses the whole desktop, then clamping uses the work area. For example, a 400x300 window
// on a 1920x1080 desktop lands at 760,390. A window 1060 tall in a work area 0..1040 gets y = 10,
// then min(10, -20) = -20, then max(0, -20) = 0, so the top edge wins when the window is taller
// than the area.
RECT CentredInWorkArea(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  RECT area = desktop;
  // If the work area cannot be read, the desktop rectangle is used, and the clamp then changes
  // nothing.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) area = desktop;
  int x = desktop.left + (desktop.right - desktop.left - width) / 2;
  int y = desktop.top + (desktop.bottom - desktop.top - height) / 2;
  x = std::max<int>(area.left, std::min<int>(x, area.right - width));
  y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
  return {x, y, x + width, y + height};
}

HWND MakeMessageToolbar(HWND parent, HINSTANCE module, int id, const TBBUTTON* buttons, std::size_t count) {
  HWND toolbar = CreateWindowExW(
      0, TOOLBARCLASSNAMEW, nullptr,
      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_TOP | CCS_NODIVIDER, 0, 0,
      0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module, nullptr);
  if (!toolbar) return nullptr;
  SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  SendMessageW(toolbar, TB_SETBITMAPSIZE, 0,
               MAKELONG(ENVELOPE_TOOLBAR_IMAGE_WIDTH, ENVELOPE_TOOLBAR_IMAGE_HEIGHT));
  // 15 images is the fallback when the strip cannot be loaded or measured. Otherwise the count is
  // the strip width divided by one image width, for example 480 / 16 = 30.
  int images = 15;
  if (HBITMAP strip = LoadBitmapW(module, MAKEINTRESOURCEW(IDB_ENVELOPE_TOOLBAR))) {
    BITMAP info{};
    if (GetObjectW(strip, sizeof info, &info)) images = info.bmWidth / ENVELOPE_TOOLBAR_IMAGE_WIDTH;
    DeleteObject(strip);
  }
  // TB_ADDBITMAP names the resource, so the toolbar loads the strip itself. The bitmap loaded
  // above was only for counting images, which is why it is freed at once.
  TBADDBITMAP strip{module, IDB_ENVELOPE_TOOLBAR};
  SendMessageW(toolbar, TB_ADDBITMAP, static_cast<WPARAM>(images), reinterpret_cast<LPARAM>(&strip));
  SendMessageW(toolbar, TB_ADDBUTTONSW, count, reinterpret_cast<LPARAM>(buttons));
  // TB_AUTOSIZE comes after the buttons are added, so the height fits them.
  SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
  return toolbar;
}

// An account counts only if it has a name and, when withMailProgram is set, also a mail path. Two
// such accounts are enough for a drop-down.
bool HasAccountMenu(const CAccountList& accounts, bool withMailProgram) {
  int count = 0;
  for (std::size_t i = 0; i < accounts.Count(); ++i) {
    const CMailAccount* account = accounts.At(i);
    if (!account->name.empty() && (!withMailProgram || !account->mailPath.empty())) ++count;
  }
  return count >= 2;
}

CMailAccount* ChooseAccountFromMenu(HWND owner, HWND toolbar, RECT button, const CAccountList& accounts,
                                    bool withMailProgram) {
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < accounts.Count(); ++i) {
    const CMailAccount* account = accounts.At(i);
    if (account->name.empty() || (withMailProgram && account->mailPath.empty())) continue;
    // Positions from 1: 0 is the menu's "nothing chosen".
    AppendMenuW(menu, MF_STRING, i + 1, Widen(account->name).c_str());
  }
  // This converts the rectangle's two corners from toolbar coordinates to screen coordinates, so
  // the menu opens under the button.
  MapWindowPoints(toolbar, HWND_DESKTOP, reinterpret_cast<POINT*>(&button), 2);
  // With TPM_RETURNCMD the chosen item's id comes back as the result instead of a WM_COMMAND. It
  // is 0 when the menu is dismissed, and because ids are position + 1, subtracting 1 gives the
  // account's position.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                                       button.left, button.bottom, 0, owner, nullptr));
  DestroyMenu(menu);
  return chosen ? accounts.At(chosen - 1) : nullptr;
}

bool AnswerToolbarTip(HINSTANCE module, const NMHDR& header) {
  if (header.code != TTN_GETDISPINFOW) return false;
  // The header is the start of the NMTTDISPINFOW the toolbar sent, and the toolbar reads the
  // answer from that same structure, so the const is cast away.
  auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
  wchar_t text[kTipChars + 1] = {};
  // The string's id is the button's command (idFrom). LoadStringW keeps at most kTipChars
  // characters plus the terminator, and a missing string leaves the text empty.
  LoadStringW(module, static_cast<UINT>(header.idFrom), text, kTipChars + 1);
  // The text is copied into the structure's own buffer, so lpszText stays valid after this
  // function returns.
  lstrcpynW(info.szText, text, static_cast<int>(sizeof info.szText / sizeof info.szText[0]));
  info.lpszText = info.szText;
  return true;
}

}  // namespace tw
