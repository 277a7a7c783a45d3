/*
 * Builds the five-page "Tidewatch Properties" sheet and runs it modally over a working copy. Each
 * page object is handed over through CPropertyPageBase::HandOver into a PROPSHEETPAGEW, which gets
 * a title, an icon and help. The sheet opens on settings.lastPropPage when that index is in range.
 * Once the sheet is initialized, SheetCallback subclasses its window with SheetProc, which marks
 * the sheet changed on every OK and records page 0 as last shown. g_run carries the settings and
 * the previous window procedure from RunPropertiesSheet to these callbacks, and is reset when the
 * sheet returns.
 */
#include "properties_sheet_win32.h"

#include <commctrl.h>
#include <prsht.h>

#include <iterator>
#include <memory>
#include <vector>

#include "dialog_base_win32.h"
#include "general_page_win32.h"
#include "global_settings.h"
#include "mailboxes_page_win32.h"
#include "notification_pages_win32.h"
#include "resource.h"
#include "schedule_page_win32.h"

namespace tw {

namespace {

// Must equal the number of entries in pages; the start page is checked against it.
constexpr unsigned kPageCount = 5;

// What the sheet's window procedure needs while the sheet runs. Only one sheet runs at a time.
struct CSheetRun {
  CGlobalSettings* settings = nullptr;
  WNDPROC sheetProc = nullptr;
};
CSheetRun g_run;

LRESULT CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The sheet reports OK as a positive result only when some page called itself changed;
  // every OK counts here, whatever the pages did.
  if ((msg == WM_COMMAND && LOWORD(wParam) == IDOK) || (msg == PSM_PRESSBUTTON && wParam == PSBTN_OK))
    PropSheet_Changed(hwnd, PropSheet_GetCurrentPageHwnd(hwnd));
  // Every message still reaches the sheet's own procedure; the tab check below reads the selection
  // after that procedure has acted on the message.
  const LRESULT result = CallWindowProcW(g_run.sheetProc, hwnd, msg, wParam, lParam);
  // The Mailboxes page is not ours to teach: the sheet notes when it is shown.
  if (msg == WM_NOTIFY || msg == PSM_SETCURSEL) {
    HWND tabs = PropSheet_GetTabControl(hwnd);
    // For example, switching to Mailboxes sets lastPropPage to 0, so the next run opens on that
    // page.
    if (tabs && TabCtrl_GetCurSel(tabs) == 0) g_run.settings->lastPropPage = 0;
  }
  return result;
}

int CALLBACK SheetCallback(HWND hwnd, UINT msg, LPARAM) {
  // The replaced procedure is kept so that SheetProc can forward every message to it.
  if (msg == PSCB_INITIALIZED)
    g_run.sheetProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetProc)));
  return 0;
}

PROPSHEETPAGEW Entry(std::unique_ptr<CPropertyPageBase> page, HINSTANCE module, int dialog,
                     const wchar_t* title, int icon) {
  PROPSHEETPAGEW entry = CPropertyPageBase::HandOver(std::move(page), module, dialog);
  entry.dwFlags |= PSP_HASHELP | PSP_USEICONID | PSP_USETITLE;
  entry.pszTitle = title;
  entry.pszIcon = MAKEINTRESOURCEW(icon);
  return entry;
}

}  // namespace

bool RunPropertiesSheet(HWND owner, CPropertiesWorkingCopy& copy, CPageServices& services) {
  CGlobalSettings& settings = services.settings;
  const HINSTANCE module = services.module;
  PROPSHEETPAGEW pages[kPageCount] = {
      Entry(MakeMailboxesPage(copy, services), module, IDD_MAILBOXES_PAGE, L"Mailboxes", IDI_PAGE_MAILBOXES),
      Entry(MakeSchedulePage(copy, services), module, IDD_PROPERTIES_SCHEDULE, L"Schedule",
            IDI_PAGE_SCHEDULE),
      Entry(MakeNotificationPage(copy, services), module, IDD_PROPERTIES_NOTIFICATION, L"Notification",
            IDI_PAGE_NOTIFICATION),
      Entry(MakeCustomNotificationsPage(copy, services), module, IDD_PROPERTIES_CUSTOM_NOTIFICATIONS,
            L"Custom Notifications", IDI_PAGE_CUSTOM_NOTIFICATIONS),
      Entry(MakeGeneralPage(copy, services), module, IDD_PROPERTIES_GENERAL, L"General", IDI_PAGE_GENERAL),
  };

  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | PSH_USECALLBACK;
  header.hwndParent = owner;
  header.hInstance = module;
  header.pszCaption = L"Tidewatch Properties";
  header.nPages = kPageCount;
  // A stored index of 5 or more opens the first page instead.
  header.nStartPage = settings.lastPropPage < kPageCount ? settings.lastPropPage : 0;
  header.ppsp = pages;
  header.pfnCallback = SheetCallback;

  // This is set before PropertySheetW because SheetCallback and SheetProc run inside that call.
  g_run = CSheetRun{&settings, nullptr};
  const INT_PTR result = PropertySheetW(&header);
  g_run = CSheetRun{};
  // PropertySheetW returns a positive value only for OK after a page was marked changed, which
  // SheetProc makes sure of; Cancel gives 0 and failure gives -1.
  return result > 0;
}

}  // namespace tw
