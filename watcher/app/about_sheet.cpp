#include "about_sheet.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "about_text.h"
#include "help_win32.h"
#include "resource.h"
#include "utf.h"
#include "version_resource_win32.h"
#include "win_handles.h"

namespace tw {

namespace {

// The page's fonts live as long as its controls use them, so the page owns them.
struct CAboutPageFonts {
  CUniqueGdiObject largeFont;
  CUniqueGdiObject smallFont;
};

CUniqueGdiObject CreateSansSerifFont(int height) {
  return CUniqueGdiObject(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      VARIABLE_PITCH | FF_SWISS, L""));
}

std::string ItemText(HWND page, int id) {
  HWND item = GetDlgItem(page, id);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(item, &text[0], static_cast<int>(text.size()))));
  return Narrow(text);
}

void SetItemText(HWND page, int id, const std::string& text) {
  SetDlgItemTextW(page, id, Widen(text).c_str());
}

void SetItemFont(HWND page, int id, const CUniqueGdiObject& font) {
  SendDlgItemMessageW(page, id, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
}

// GetVersionExW reports at most the version the program's manifest declares support for;
// RtlGetVersion reports the real one.
std::string RunningWindowsText() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  FARPROC proc = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  // Through void (*)(): the one function pointer type that converts to any other without a warning.
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(proc));
  bool known = rtlGetVersion && rtlGetVersion(&info) == 0;
  if (!known) {
    info = OSVERSIONINFOW{};
    info.dwOSVersionInfoSize = sizeof info;
    known = GetVersionExW(&info) != FALSE;
  }
  if (!known) return std::string();
  return WindowsVersionText(info.dwPlatformId == VER_PLATFORM_WIN32_NT, info.dwMajorVersion,
                            info.dwMinorVersion, info.dwBuildNumber);
}

void FillAboutPage(HWND page) {
  auto fonts = std::make_unique<CAboutPageFonts>();
  fonts->largeFont = CreateSansSerifFont(16);
  fonts->smallFont = CreateSansSerifFont(11);

  PropSheet_SetTitle(GetParent(page), 0, Widen(AboutCaption(OwnVersionStringOrError("ProductName"))).c_str());
  // The resource names each field's version value by its initial text.
  for (int id : {IDC_ABOUT_COMPANY_NAME, IDC_ABOUT_DESCRIPTION, IDC_ABOUT_VERSION, IDC_ABOUT_COPYRIGHT}) {
    SetItemText(page, id, OwnVersionStringOrError(ItemText(page, id)));
    SetItemFont(page, id, id == IDC_ABOUT_COPYRIGHT ? fonts->smallFont : fonts->largeFont);
  }
  SetItemText(page, IDC_ABOUT_VERSION, VersionLine(ItemText(page, IDC_ABOUT_VERSION)));
  SetItemFont(page, IDC_ABOUT_RUNNING_ON, fonts->largeFont);
  SetItemText(page, IDC_ABOUT_WINDOWS_VERSION, RunningWindowsText());

  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(fonts.release()));
}

INT_PTR CALLBACK AboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: FillAboutPage(page); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_ABOUT_COMPANY_BUTTON && HIWORD(wParam) == BN_CLICKED) {
        ShowHelpTopic(page, HELP_TOPIC_ABOUT_COMPANY);
        return TRUE;
      }
      break;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_HELP) {
        ShowHelpTopic(GetParent(page), HELP_TOPIC_ABOUT_SHEET);
        return TRUE;
      }
      break;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info->iContextType == HELPINFO_WINDOW)
        ShowControlHelp(static_cast<HWND>(info->hItemHandle), HELP_TOPIC_ABOUT_SHEET);
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      // A click on the page itself (or on a static text, which lets clicks through) asks
      // for the sheet's topic; the page's own id is no control's.
      HWND target = reinterpret_cast<HWND>(wParam);
      if (target == page)
        ShowHelpTopic(page, HELP_TOPIC_ABOUT_SHEET);
      else
        ShowControlHelp(target, HELP_TOPIC_ABOUT_SHEET);
      return TRUE;
    }
    case WM_NCDESTROY:
      // After the controls are gone, so no control is left holding a deleted font.
      delete reinterpret_cast<CAboutPageFonts*>(SetWindowLongPtrW(page, DWLP_USER, 0));
      break;
  }
  return FALSE;
}

INT_PTR RunAboutSheet(HWND owner, HINSTANCE module, DWORD extraFlags) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USEICONID | PSP_HASHELP;
  page.hInstance = module;
  page.pszTemplate = L"" IDD_ABOUT_NAME;
  page.pszIcon = MAKEINTRESOURCEW(IDI_TIDEWATCH_SMALL);
  page.pfnDlgProc = AboutPageProc;

  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // Nothing on the page can be applied.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | extraFlags;
  header.hwndParent = owner;
  header.hInstance = module;
  header.pszCaption = L"";  // the page names the sheet after the product
  header.nPages = 1;
  header.ppsp = &page;
  return PropertySheetW(&header);
}

}  // namespace

void ShowAboutSheet(HWND owner, HINSTANCE module) {
  RunAboutSheet(owner, module, 0);
}

HWND CreateAboutSheetModeless(HWND owner, HINSTANCE module) {
  INT_PTR sheet = RunAboutSheet(owner, module, PSH_MODELESS);
  return sheet == 0 || sheet == -1 ? nullptr : reinterpret_cast<HWND>(sheet);
}

}  // namespace tw
