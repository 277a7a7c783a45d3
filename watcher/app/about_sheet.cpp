#include "about_sheet.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "about_text.h"
#include "dialog_base_win32.h"
#include "help_win32.h"
#include "resource.h"
#include "utf.h"
#include "version_resource_win32.h"
#include "win_handles.h"

namespace tw {

namespace {

CUniqueGdiObject CreateSansSerifFont(int height) {
  return CUniqueGdiObject(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      VARIABLE_PITCH | FF_SWISS, L""));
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

// The page is handed to the sheet, which deletes it with its page: the fonts then outlive the
// controls that use them.
class CAboutPage : public CPropertyPageBase {
 public:
  CAboutPage() : CPropertyPageBase(HELP_TOPIC_ABOUT_SHEET) {}

 protected:
  BOOL OnInit() override {
    m_largeFont = CreateSansSerifFont(16);
    m_smallFont = CreateSansSerifFont(11);

    PropSheet_SetTitle(GetParent(Handle()), 0,
                       Widen(AboutCaption(OwnVersionStringOrError("ProductName"))).c_str());
    // The resource names each field's version value by its initial text.
    for (int id : {IDC_ABOUT_COMPANY_NAME, IDC_ABOUT_DESCRIPTION, IDC_ABOUT_VERSION, IDC_ABOUT_COPYRIGHT}) {
      SetItemText(id, OwnVersionStringOrError(ItemText(id)));
      SetItemFont(id, id == IDC_ABOUT_COPYRIGHT ? m_smallFont : m_largeFont);
    }
    SetItemText(IDC_ABOUT_VERSION, VersionLine(ItemText(IDC_ABOUT_VERSION)));
    SetItemFont(IDC_ABOUT_RUNNING_ON, m_largeFont);
    SetItemText(IDC_ABOUT_WINDOWS_VERSION, RunningWindowsText());
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND /*control*/) override {
    if (id != IDC_ABOUT_COMPANY_BUTTON || code != BN_CLICKED) return false;
    ShowHelpTopic(Handle(), HELP_TOPIC_ABOUT_COMPANY);
    return true;
  }

 private:
  void SetItemFont(int id, const CUniqueGdiObject& font) {
    SendDlgItemMessageW(Handle(), id, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
  }

  CUniqueGdiObject m_largeFont;
  CUniqueGdiObject m_smallFont;
};

INT_PTR RunAboutSheet(HWND owner, HINSTANCE module, DWORD extraFlags) {
  PROPSHEETPAGEW page =
      CPropertyPageBase::HandOver(std::make_unique<CAboutPage>(), module, L"" IDD_ABOUT_NAME);
  page.dwFlags |= PSP_USEICONID | PSP_HASHELP;
  page.pszIcon = MAKEINTRESOURCEW(IDI_TIDEWATCH_SMALL);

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
