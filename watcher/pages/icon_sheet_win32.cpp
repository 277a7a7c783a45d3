/*
 * Shows an icon's three-page property sheet and implements its General page. EditIconProperties
 * asks for the password when the icon has one, copies the icon into a local and gives that copy to
 * all three pages; the caller's icon receives the copy only when the sheet closes with OK. The
 * General page keeps its control values in m_fields and a second copy of the icon, m_preview,
 * whose images feed the preview statics. Each check box or colour change rereads every control,
 * then updates the layout and the previews. A chosen custom file is loaded into a trial copy
 * first, so a bad file leaves the preview as it was. On OK the page passes m_fields to
 * AcceptIconGeneral and, if accepted, gives the preview's images to the icon.
 */
#include "icon_sheet_win32.h"

#include <array>
#include <memory>
#include <string>

#include "dialog_base_win32.h"
#include "help_topics.h"
#include "icon_general_page.h"
#include "icon_ids.h"
#include "icon_pages_win32.h"
#include "prompts.h"
#include "resource.h"
#include "tray_images_win32.h"
#include "utf.h"

namespace tw {

namespace {

// The chooser opens on the filter chosen last, for as long as the program runs.
DWORD g_lastCustomIconFilter = 1;

// Unlike the other two pages, this one writes straight into the icon it is given (the sheet's
// copy) through AcceptIconGeneral, and keeps its own copy only for previews.
class CIconGeneralPage : public CPropertyPageBase {
 public:
  CIconGeneralPage(CMailIcon& icon, const std::vector<CMailAccount*>& accounts, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_ICON_GENERAL),
        m_icon(icon),
        m_accounts(accounts),
        m_services(services),
        m_preview(icon) {}

 protected:
  BOOL OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool OnApply() override;

 private:
  void ReadFields();
  void ApplyLayout();
  void ShowPreviews();
  bool ChooseCustomFile();
  void DrawSwatch(const DRAWITEMSTRUCT& item);

  CMailIcon& m_icon;
  std::vector<CMailAccount*> m_accounts;
  CPageServices& m_services;
  // The page's current values. OnInit fills them from the icon, and ReadFields refreshes them from
  // the controls before every use.
  CIconGeneralFields m_fields;
  // The icon as the page's values make it, with the images they load.
  CMailIcon m_preview;
  // Holds each preview image for as long as its static shows it.
  std::array<CUniqueIcon, kTrayImageCount> m_previewImages;
  // The two places the With list can sit, both taken from the dialog template in OnInit: the With
  // list's own spot below Replace, and Replace's spot, which With takes when Replace is hidden.
  RECT m_withBelowReplace{};
  RECT m_withBesideLabel{};
};

// GetWindowRect gives screen coordinates. MapWindowPoints with a null source converts both corners
// (the 2 points of a RECT) into the dialog's client coordinates, which SetWindowPos expects for a
// child.
RECT ItemRect(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

BOOL CIconGeneralPage::OnInit() {
  // Opens from the icon itself; m_preview is only a copy made at construction.
  m_fields = OpenIconGeneral(m_icon, m_accounts);
  SetItemText(IDC_ICON_GENERAL_NAME, m_fields.name);
  LimitItemText(IDC_ICON_GENERAL_NAME, kIconNameLimit);
  for (const std::string& name : m_fields.accountNames)
    SendDlgItemMessageW(Handle(), IDC_ICON_GENERAL_DEFAULT_ACCOUNT, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(Widen(name).c_str()));
  // The default account is a position in accountNames, in the order they were added.
  SendDlgItemMessageW(Handle(), IDC_ICON_GENERAL_DEFAULT_ACCOUNT, CB_SETCURSEL,
                      static_cast<WPARAM>(m_fields.defaultAccount), 0);
  // Both colour lists get kIconColours in the same order, so a selection index is also the index
  // that DrawSwatch paints from.
  for (int list : {IDC_ICON_GENERAL_REPLACE, IDC_ICON_GENERAL_WITH}) {
    for (const CIconColour& colour : kIconColours)
      SendDlgItemMessageW(Handle(), list, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(Widen(colour.name).c_str()));
  }
  SendDlgItemMessageW(Handle(), IDC_ICON_GENERAL_REPLACE, CB_SETCURSEL,
                      static_cast<WPARAM>(m_fields.replaceColour), 0);
  SendDlgItemMessageW(Handle(), IDC_ICON_GENERAL_WITH, CB_SETCURSEL, static_cast<WPARAM>(m_fields.withColour),
                      0);
  SetItemChecked(IDC_ICON_GENERAL_OVERRIDE, m_fields.overrideColor);
  SetItemChecked(IDC_ICON_GENERAL_CUSTOM, m_fields.customIcons);
  SetItemText(IDC_ICON_GENERAL_FILE, m_fields.customIconFile);
  SetItemChecked(IDC_ICON_GENERAL_SHOW_NAME, m_fields.showName);
  SetItemChecked(IDC_ICON_GENERAL_SHOW_UNREAD, m_fields.showUnread);
  SetItemChecked(IDC_ICON_GENERAL_HIDE, m_fields.hideIfNoNew);

  // Read before ApplyLayout first moves the With list, so both rectangles are the template's
  // original positions.
  m_withBelowReplace = ItemRect(Handle(), IDC_ICON_GENERAL_WITH);
  m_withBesideLabel = ItemRect(Handle(), IDC_ICON_GENERAL_REPLACE);
  // The copy may already carry the icon's images; they are loaded only when it has none.
  if (!m_preview.images) LoadIconImages(m_preview, m_services.module);
  ApplyLayout();
  ShowPreviews();
  return TRUE;
}

void CIconGeneralPage::ReadFields() {
  m_fields.name = ItemText(IDC_ICON_GENERAL_NAME);
  m_fields.defaultAccount =
      static_cast<int>(SendDlgItemMessageW(Handle(), IDC_ICON_GENERAL_DEFAULT_ACCOUNT, CB_GETCURSEL, 0, 0));
  m_fields.overrideColor = IsItemChecked(IDC_ICON_GENERAL_OVERRIDE);
  m_fields.customIcons = IsItemChecked(IDC_ICON_GENERAL_CUSTOM);
  m_fields.replaceColour =
      static_cast<int>(SendDlgItemMessageW(Handle(), IDC_ICON_GENERAL_REPLACE, CB_GETCURSEL, 0, 0));
  m_fields.withColour =
      static_cast<int>(SendDlgItemMessageW(Handle(), IDC_ICON_GENERAL_WITH, CB_GETCURSEL, 0, 0));
  m_fields.showName = IsItemChecked(IDC_ICON_GENERAL_SHOW_NAME);
  m_fields.showUnread = IsItemChecked(IDC_ICON_GENERAL_SHOW_UNREAD);
  m_fields.hideIfNoNew = IsItemChecked(IDC_ICON_GENERAL_HIDE);
}

void CIconGeneralPage::ApplyLayout() {
  // The layout is derived from m_fields alone, so callers must run ReadFields first for it to
  // match the controls.
  const CIconGeneralLayout layout = IconGeneralLayout(m_fields);
  for (int id : {IDC_ICON_GENERAL_REPLACE_LABEL, IDC_ICON_GENERAL_REPLACE, IDC_ICON_GENERAL_WITH_LABEL,
                 IDC_ICON_GENERAL_ICON_COLOR_LABEL, IDC_ICON_GENERAL_WITH})
    EnableItem(id, layout.colourListsEnabled);
  for (int id : {IDC_ICON_GENERAL_REPLACE_LABEL, IDC_ICON_GENERAL_REPLACE, IDC_ICON_GENERAL_WITH_LABEL})
    ShowItem(id, layout.replaceShown);
  ShowItem(IDC_ICON_GENERAL_ICON_COLOR_LABEL, layout.iconColorLabelShown);
  for (int id : {IDC_ICON_GENERAL_FILE_LABEL, IDC_ICON_GENERAL_FILE, IDC_ICON_GENERAL_BROWSE})
    EnableItem(id, layout.customFileEnabled);
  // When Replace is hidden, With moves into Replace's place; when Replace is shown, it moves back.
  // Only the position changes, because of SWP_NOSIZE.
  const RECT& place = layout.replaceShown ? m_withBelowReplace : m_withBesideLabel;
  SetWindowPos(Item(IDC_ICON_GENERAL_WITH), nullptr, place.left, place.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CIconGeneralPage::ShowPreviews() {
  // Writes the current values into the preview copy before each image is built from it.
  WriteIconGeneral(m_fields, m_preview);
  for (int i = 0; i < kTrayImageCount; ++i) {
    // The preview statics have consecutive ids from IDC_ICON_GENERAL_PREVIEW_FIRST, one for each
    // tray image.
    CUniqueIcon image = ImageForPreview(m_preview, i);
    SendDlgItemMessageW(Handle(), IDC_ICON_GENERAL_PREVIEW_FIRST + i, STM_SETICON,
                        reinterpret_cast<WPARAM>(image.Get()), 0);
    // The static only shows the image; the page keeps it alive while it is shown.
    m_previewImages[i] = std::move(image);
  }
}

bool CIconGeneralPage::ChooseCustomFile() {
  std::string filter;
  // Joins each filter into "label|pattern|", so two filters give "A|*.a|B|*.b|".
  for (const CFileFilter& f : kCustomIconFilters) filter += std::string(f.label) + "|" + f.pattern + "|";
  const std::optional<std::string> chosen =
      ChooseFileToOpen(Handle(), kCustomIconChooserTitle, filter, "", &g_lastCustomIconFilter);
  if (!chosen) return false;

  // The trial copy has its images cleared, so success means the new file produced images. On
  // failure m_fields and m_preview are left as they were.
  CMailIcon trial(m_preview);
  trial.customIcons = true;
  trial.customIconFile = *chosen;
  trial.images = nullptr;
  if (!LoadIconImages(trial, m_services.module) || !trial.images) {
    m_services.prompts.Message(reinterpret_cast<PromptOwner>(Handle()), "Invalid Custom Icon File",
                               "Tidewatch", PromptButtons::Ok, PromptIcon::Error);
    return false;
  }
  // The file name and images reach the page only after the load succeeded.
  m_fields.customIconFile = trial.customIconFile;
  m_preview.images = trial.images;
  SetItemText(IDC_ICON_GENERAL_FILE, m_fields.customIconFile);
  return true;
}

bool CIconGeneralPage::OnCommand(int id, int code, HWND /*control*/) {
  switch (id) {
    case IDC_ICON_GENERAL_OVERRIDE:
    case IDC_ICON_GENERAL_CUSTOM:
    case IDC_ICON_GENERAL_SHOW_NAME:
    case IDC_ICON_GENERAL_SHOW_UNREAD:
    case IDC_ICON_GENERAL_HIDE: {
      // Other notifications from these buttons are left to default handling.
      if (code != BN_CLICKED) return false;
      // Kept so a click on Custom can be told apart from a click that left its state unchanged.
      const bool customBefore = m_fields.customIcons;
      ReadFields();
      if (id == IDC_ICON_GENERAL_CUSTOM && m_fields.customIcons != customBefore) {
        // If turning Custom on needs a file and none valid is chosen, both the box and m_fields go
        // back to off. Otherwise the images are reloaded for the new setting in a copy, and a
        // failed load keeps the old images.
        if (CustomIconsNeedFile(m_fields) && !ChooseCustomFile()) {
          m_fields.customIcons = false;
          SetItemChecked(IDC_ICON_GENERAL_CUSTOM, false);
        } else {
          CMailIcon reloaded(m_preview);
          WriteIconGeneral(m_fields, reloaded);
          reloaded.images = nullptr;
          if (LoadIconImages(reloaded, m_services.module) && reloaded.images)
            m_preview.images = reloaded.images;
        }
      }
      // Any of these boxes can change which controls are enabled or shown, so the layout is redone
      // for each click.
      ApplyLayout();
      ShowPreviews();
      return true;
    }
    // A colour change affects only the previews, not the layout.
    case IDC_ICON_GENERAL_REPLACE:
    case IDC_ICON_GENERAL_WITH:
      if (code != CBN_SELCHANGE) return false;
      ReadFields();
      ShowPreviews();
      return true;
    case IDC_ICON_GENERAL_BROWSE:
      if (code != BN_CLICKED) return false;
      ReadFields();
      // ReadFields runs first so the file, if accepted, is previewed with the other current
      // values.
      if (ChooseCustomFile()) ShowPreviews();
      return true;
    default: return false;
  }
}

void CIconGeneralPage::DrawSwatch(const DRAWITEMSTRUCT& item) {
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // An itemID past the colour table, such as the -1 sent for an empty list, gets only the
  // background and focus rectangle.
  if (item.itemID < static_cast<UINT>(kIconColourCount)) {
    RECT swatch = item.rcItem;
    // Inset 2 pixels so the selection background shows around the swatch.
    InflateRect(&swatch, -2, -2);
    const bool enabled = (item.itemState & ODS_DISABLED) == 0;
    // A disabled list draws the button-face colour instead of the entry's colour.
    HBRUSH brush = CreateSolidBrush(enabled ? kIconColours[item.itemID].value : GetSysColor(COLOR_BTNFACE));
    FillRect(item.hDC, &swatch, brush);
    // The solid brush is created for each draw and deleted here. Brushes from GetSysColorBrush are
    // system-owned and are not deleted.
    DeleteObject(brush);
    FrameRect(item.hDC, &swatch, GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

bool CIconGeneralPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM && (wParam == IDC_ICON_GENERAL_REPLACE || wParam == IDC_ICON_GENERAL_WITH)) {
    DrawSwatch(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    // A dialog procedure returns a message's result through DWLP_MSGRESULT; returning true marks
    // the message as handled.
    SetWindowLongPtrW(Handle(), DWLP_MSGRESULT, TRUE);
    return true;
  }
  return false;
}

bool CIconGeneralPage::OnApply() {
  ReadFields();
  CPageForwardPrompts prompts(*this, m_services.prompts);
  const CIconGeneralOutcome outcome =
      AcceptIconGeneral(m_fields, m_accounts, m_icon, prompts, reinterpret_cast<PromptOwner>(Handle()));
  if (!outcome.accepted) {
    // A refusal always carries a focus. Name focuses the name box, and any other field focuses the
    // default account list.
    FocusItem(*outcome.focus == IconGeneralField::Name ? IDC_ICON_GENERAL_NAME
                                                       : IDC_ICON_GENERAL_DEFAULT_ACCOUNT);
    return false;
  }
  // The preview's images, which may come from a newly chosen custom file, reach the icon only when
  // OK is accepted.
  m_icon.images = m_preview.images;
  return true;
}

// HandOver takes ownership of the page. The icon resource and the Help flag are added to the
// description it returns.
PROPSHEETPAGEW SheetPage(std::unique_ptr<CPropertyPageBase> page, HINSTANCE module, int dialog, int icon) {
  PROPSHEETPAGEW described = CPropertyPageBase::HandOver(std::move(page), module, dialog);
  described.dwFlags |= PSP_USEICONID | PSP_HASHELP;
  described.pszIcon = MAKEINTRESOURCEW(icon);
  return described;
}

}  // namespace

bool EditIconProperties(HWND owner, CMailIcon& icon, const std::vector<CMailAccount*>& accounts,
                        CPageServices& services) {
  // A refused password returns false before any copy is made or any page is shown.
  if (!icon.password.empty() && !services.askIconPassword(icon)) return false;
  // The pages write into a copy, so a page that refuses after another has written leaves the
  // icon untouched when the sheet is then cancelled.
  CMailIcon edited(icon);
  // All three pages write into the same copy, and each writes only the members it edits.
  PROPSHEETPAGEW pages[] = {
      SheetPage(std::make_unique<CIconGeneralPage>(edited, accounts, services), services.module,
                IDD_ICON_GENERAL_PAGE, IDI_PAGE_GENERAL),
      SheetPage(MakeIconSecurityPage(edited, services), services.module, IDD_ICON_SECURITY_PAGE,
                IDI_PAGE_SECURITY),
      SheetPage(MakeIconMouseActionsPage(edited, services), services.module, IDD_ICON_MOUSE_ACTIONS_PAGE,
                IDI_PAGE_MOUSE_ACTIONS),
  };
  // The caption uses the name the icon had when the sheet opened.
  const std::wstring caption = Widen(icon.name + " Properties");
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // PSH_NOAPPLYNOW removes the Apply button, so the pages' OnApply runs only for OK.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
  header.hwndParent = owner;
  header.hInstance = services.module;
  header.pszCaption = caption.c_str();
  header.nPages = sizeof pages / sizeof pages[0];
  header.ppsp = pages;
  // On Cancel the local copy is dropped and the caller's icon is left as it was.
  if (!RunModalPropertySheet(header)) return false;
  icon = edited;
  return true;
}

}  // namespace tw
