/*
 * Runs a modal dialog that edits a notification record's media file path, parameters and starting
 * folder. OnInit copies the record's three optional texts into the edits, using empty text where
 * one is absent. The browse buttons replace the path or folder edit, and the special button
 * inserts a message value into the parameters. Accept writes all three texts and ends with IDOK
 * only after the path names an existing file that is not a folder and each text fits kMediaText.
 * Run therefore returns true only in that case, and Cancel leaves the record as it was.
 */
#include "media_file_dialog_win32.h"

#include <shlobj.h>

#include "general_page.h"
#include "help_win32.h"
#include "notification.h"
#include "notification_page_controls_win32.h"
#include "prompts.h"
#include "resource.h"
#include "text_fit.h"
#include "utf.h"

namespace tw {

namespace {

// The chooser's filter, "|" between the parts.
const char kMediaFilter[] =
    "Common Files (*.avi;*.bmp;*.exe;*.scr;*.wav)|*.avi;*.bmp;*.exe;*.scr;*.wav|"
    "Media Files (*.avi;*.wav;*.qt;*.mpg;*.mpeg;*.ram)|*.avi;*.wav;*.qt;*.mpg;*.mpeg;*.ram|"
    "Pictures|*.bmp;*.gif;*.jpg;*.jpeg|Programs|*.exe;*.com;*.bat;*.scr|All Files|*.*|";

// An empty path, a path that can't be read or a folder all give false here, so each of them is
// refused as a missing file.
bool FileExistsW(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

CMediaFileDialog::CMediaFileDialog(CNotification& record, bool specialParameters, CPageServices& services)
    : CDialogBase(HELP_TOPIC_SELECT_MEDIA_FILE),
      m_record(record),
      m_specialParameters(specialParameters),
      m_services(services) {}

bool CMediaFileDialog::Run(HWND owner) {
  return RunModal(m_services.module, IDD_PROPERTIES_MEDIA_FILE, owner) == IDOK;
}

BOOL CMediaFileDialog::OnInit() {
  // An edit's limit only restrains typing; text the program sets, such as a browsed path, is not
  // held to it, so Accept checks the lengths again.
  for (int id : {IDC_MEDIA_FILE_PATH, IDC_MEDIA_FILE_PARAMS, IDC_MEDIA_FILE_DIR})
    LimitItemText(id, TextLimit(CNotificationLimits::kMediaText));
  SetItemText(IDC_MEDIA_FILE_PATH, m_record.MediaFilePath.value_or(""));
  SetItemText(IDC_MEDIA_FILE_PARAMS, m_record.MediaFileParams.value_or(""));
  SetItemText(IDC_MEDIA_FILE_DIR, m_record.MediaFileDir.value_or(""));
  // Without specialParameters the button is hidden, so its command can't reach OnCommand from a
  // click.
  ShowItem(IDC_MEDIA_FILE_SPECIAL, m_specialParameters);
  return TRUE;
}

// Returns false for any other id, leaving it unhandled here.
bool CMediaFileDialog::OnCommand(int id, int, HWND) {
  switch (id) {
    case IDC_MEDIA_FILE_BROWSE: BrowseFile(); return true;
    case IDC_MEDIA_FILE_BROWSE_DIR: BrowseFolder(); return true;
    case IDC_MEDIA_FILE_SPECIAL: InsertSpecialParameter(*this, IDC_MEDIA_FILE_PARAMS); return true;
    case IDOK: Accept(); return true;
    case IDCANCEL: End(IDCANCEL); return true;
    default: return false;
  }
}

void CMediaFileDialog::OnHelpKey(const HELPINFO& info) {
  // F1 away from every control gives the program's general topic.
  HWND control = info.iContextType == HELPINFO_WINDOW ? static_cast<HWND>(info.hItemHandle) : nullptr;
  // A menu context gives no control, so it gets the general topic too, and so does help asked on
  // the dialog window itself.
  if (control && control != Handle()) {
    CDialogBase::OnHelpKey(info);
    return;
  }
  ShowHelpTopic(Handle(), HELP_TOPIC_MAIN_WINDOW);
}

void CMediaFileDialog::BrowseFile() {
  // The current path is passed as the chooser's starting point, and only a chosen file replaces
  // the edit's text.
  if (auto chosen =
          ChooseFileToOpen(Handle(), "Choose Media File", kMediaFilter, ItemText(IDC_MEDIA_FILE_PATH)))
    SetItemText(IDC_MEDIA_FILE_PATH, *chosen);
}

void CMediaFileDialog::BrowseFolder() {
  BROWSEINFOW info{};
  info.hwndOwner = Handle();
  info.lpszTitle = L"Choose Folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  // Null means the chooser was cancelled; otherwise the returned list must be freed with
  // CoTaskMemFree, which happens whether or not a path comes out of it.
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return;
  wchar_t path[MAX_PATH] = {};
  // When no file system path can be had, the folder edit keeps its text.
  if (SHGetPathFromIDListW(chosen, path)) SetItemText(IDC_MEDIA_FILE_DIR, Narrow(path));
  CoTaskMemFree(chosen);
}

void CMediaFileDialog::Accept() {
  const std::string path = ItemText(IDC_MEDIA_FILE_PATH);
  // Shows the error box owned by the dialog and moves the focus to the control at fault, leaving
  // the dialog open.
  const auto refuse = [this](const std::string& text, int id) {
    m_services.prompts.Message(reinterpret_cast<PromptOwner>(Handle()), text, kInputErrorCaption,
                               PromptButtons::Ok, PromptIcon::Error);
    FocusItem(id);
  };
  // This check comes first, so an empty path gets this message rather than a length refusal.
  if (!FileExistsW(path)) return refuse("Can't find specified media file.", IDC_MEDIA_FILE_PATH);
  // The record takes each text whole or not at all when it loads, so a longer one is refused
  // here rather than lost at the next start.
  for (int id : {IDC_MEDIA_FILE_PATH, IDC_MEDIA_FILE_PARAMS, IDC_MEDIA_FILE_DIR})
    if (!TextFits(ItemText(id), CNotificationLimits::kMediaText))
      return refuse(TextTooLongMessage(CNotificationLimits::kMediaText), id);
  // The record changes only after every check passed; empty parameters or folder are stored as
  // present but empty, not as absent.
  m_record.MediaFilePath = path;
  m_record.MediaFileParams = ItemText(IDC_MEDIA_FILE_PARAMS);
  m_record.MediaFileDir = ItemText(IDC_MEDIA_FILE_DIR);
  End(IDOK);
}

}  // namespace tw
