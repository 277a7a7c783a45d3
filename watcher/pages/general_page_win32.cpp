/*
 * Runs the properties sheet's General page on Windows by passing values between its controls and
 * OpenGeneralPage, CheckGeneralPage and StoreGeneralSettings. OnInit works out the program path
 * and its startup shortcut, fills the controls and snapshots the movie-player settings. Some
 * button clicks in OnCommand edit the global settings or the working copy's stay-connected
 * notification at once. OnApply validates the controls and, when they pass, registers a commit
 * action that later stores the settings and creates or deletes the shortcut. OnReset restores the
 * OnInit snapshot, so it depends on OnInit having run.
 */
#include "general_page_win32.h"

#include <objbase.h>
#include <shlobj.h>

#include "general_page.h"
#include "global_settings.h"
#include "media_file_dialog_win32.h"
#include "media_player.h"
#include "movie_player_options_win32.h"
#include "prompts.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// True only for an existing entry that is not a directory; a missing path gives
// INVALID_FILE_ATTRIBUTES and so false.
bool FileExistsOnDisk(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Path of the running executable, since no module handle is passed; MAX_PATH bounds how much the
// call writes.
std::string ProgramFile() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Narrow(path);
}

// The current user's Startup folder, or an empty string when the shell call fails.
std::string StartupFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return Narrow(path);
}

// Failures are not reported: the box shows what is found at the next opening.
void CreateShortcut(const CStartupShortcut& shortcut, const std::string& program) {
  // CoUninitialize runs only when this call succeeded, which includes S_FALSE on a thread already
  // initialised; when it fails, COM is left as the thread had it.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    link->SetPath(Widen(program).c_str());
    link->SetDescription(Widen(shortcut.description).c_str());
    link->SetArguments(Widen(shortcut.arguments).c_str());
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      // The returned HRESULT is not checked.
      file->Save(Widen(shortcut.path).c_str(), TRUE);
      file->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

class CGeneralPage : public CPropertyPageBase {
 public:
  CGeneralPage(CPropertiesWorkingCopy& copy, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_PROPERTIES_GENERAL), m_copy(copy), m_services(services) {}

 protected:
  BOOL OnInit() override {
    m_program = ProgramFile();
    // OpenStartupBox uses the program path, the Startup folder and the instance name, probing the
    // disk with FileExistsOnDisk, to decide whether the box is ticked and enabled and whether
    // foreignCopy is set.
    m_shortcut = DescribeStartupShortcut(m_program, StartupFolder(), m_services.instanceName);
    m_box = OpenStartupBox(m_shortcut, FileExistsOnDisk);
    if (m_box.foreignCopy)
      m_services.prompts.Message(reinterpret_cast<PromptOwner>(Handle()), kForeignStartupCopyNotice,
                                 "Tidewatch", PromptButtons::Ok, PromptIcon::Information);
    // Snapshot taken before any click can change these settings, so OnReset can put them back.
    m_useTidereelAtOpening = m_services.settings.useTidereel;
    m_moviePlayerAtOpening = m_services.settings.moviePlayer;
    const CNotification& stay = m_copy.notifications.stayConnected;
    const CGeneralPageValues v = OpenGeneralPage(m_box.checked, m_services.settings, stay);
    SetItemChecked(IDC_PROPERTIES_RUN_ON_STARTUP, v.startup);
    EnableItem(IDC_PROPERTIES_RUN_ON_STARTUP, m_box.enabled);
    SetItemChecked(IDC_PROPERTIES_USE_MOVIE_PLAYER, v.useTidereel);
    // The list is filled in kLoggingLevels order, so the index v.logging selects the matching
    // level.
    for (const char* level : kLoggingLevels)
      SendDlgItemMessageW(Handle(), IDC_PROPERTIES_LOGGING, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(Widen(level).c_str()));
    SendDlgItemMessageW(Handle(), IDC_PROPERTIES_LOGGING, CB_SETCURSEL, v.logging, 0);
    SetItemChecked(IDC_PROPERTIES_SHOW_CLOSE, v.showCloseButtons);
    SetItemChecked(IDC_PROPERTIES_SHOW_DELETE, v.showDeleteButtons);
    SetItemChecked(IDC_PROPERTIES_USE_VIEWER, v.useTideread);
    SetItemChecked(IDC_PROPERTIES_STAY_SOUND, v.sound);
    // Limits typed text to what a notification's media text takes.
    LimitItemText(IDC_PROPERTIES_STAY_FILE, TextLimit(CNotificationLimits::kMediaText));
    SetItemText(IDC_PROPERTIES_STAY_FILE, v.mediaFile);
    // Runs last so the Options, Play and Select buttons match the check boxes just set.
    EnableFollowers();
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND) override {
    // Only button clicks are handled; false reports any other notification as not handled here.
    if (code != BN_CLICKED) return false;
    switch (id) {
      case IDC_PROPERTIES_USE_MOVIE_PLAYER:
        // Written straight into the global settings, not the working copy, which is why OnReset
        // restores it on Cancel.
        m_services.settings.useTidereel = IsItemChecked(id) ? 1 : 0;
        EnableFollowers();
        return true;
      case IDC_PROPERTIES_PLAYER_OPTIONS: {
        // The dialog edits settings.moviePlayer in place; OnReset's snapshot undoes this on
        // Cancel.
        CMoviePlayerOptionsDialog dialog(m_services.settings.moviePlayer);
        dialog.Run(m_services.module, Handle());
        return true;
      }
      case IDC_PROPERTIES_STAY_SOUND: EnableFollowers(); return true;
      case IDC_PROPERTIES_STAY_PLAY: {
        const CNotification& stay = m_copy.notifications.stayConnected;
        // Plays what the working copy's notification holds, not the edit box text; an absent path,
        // parameter or directory is passed as an empty string.
        m_services.media.PlayMediaFile(reinterpret_cast<DesktopWindow>(Handle()),
                                       stay.MediaFilePath.value_or(""), stay.MediaFileParams.value_or(""),
                                       stay.MediaFileDir.value_or(""));
        return true;
      }
      case IDC_PROPERTIES_STAY_SELECT: {
        // The dialog edits the working copy's notification; the edit box is refreshed from the new
        // path only when it reports success.
        CMediaFileDialog dialog(m_copy.notifications.stayConnected, false, m_services);
        if (dialog.Run(Handle()))
          SetItemText(IDC_PROPERTIES_STAY_FILE,
                      m_copy.notifications.stayConnected.MediaFilePath.value_or(""));
        return true;
      }
      default: return false;
    }
  }

  bool OnSetActive() override {
    // Recorded each time the page is shown, so the sheet can open on it next time.
    m_services.settings.lastPropPage = kGeneralPageIndex;
    return true;
  }

  bool OnApply() override {
    CGeneralPageValues v;
    v.startup = IsItemChecked(IDC_PROPERTIES_RUN_ON_STARTUP);
    v.useTidereel = IsItemChecked(IDC_PROPERTIES_USE_MOVIE_PLAYER);
    const LRESULT level = SendDlgItemMessageW(Handle(), IDC_PROPERTIES_LOGGING, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected; that and any index of 3 or more
    // become 0. For example, -1 gives 0 and 2 stays 2.
    v.logging = level >= 0 && level < 3 ? static_cast<std::uint32_t>(level) : 0;
    v.showCloseButtons = IsItemChecked(IDC_PROPERTIES_SHOW_CLOSE);
    v.showDeleteButtons = IsItemChecked(IDC_PROPERTIES_SHOW_DELETE);
    v.useTideread = IsItemChecked(IDC_PROPERTIES_USE_VIEWER);
    v.sound = IsItemChecked(IDC_PROPERTIES_STAY_SOUND);
    v.mediaFile = ItemText(IDC_PROPERTIES_STAY_FILE);
    // Also decides the shortcut change, from the shortcut and box state found in OnInit.
    const CGeneralPageOk ok = CheckGeneralPage(v, m_shortcut, m_box, FileExistsOnDisk);
    if (!ok.error.empty()) {
      // Returning false before anything is stored leaves the working copy and commit actions
      // untouched.
      BringForward();
      m_services.prompts.Message(reinterpret_cast<PromptOwner>(Handle()), ok.error, kInputErrorCaption,
                                 PromptButtons::Ok, PromptIcon::Error);
      FocusItem(ok.focus == GeneralPageField::Startup ? IDC_PROPERTIES_RUN_ON_STARTUP
                                                      : IDC_PROPERTIES_STAY_FILE);
      return false;
    }
    // The sound choice goes into the working copy now; the rest waits for the commit action.
    StoreStayConnectedSound(v, m_copy.notifications.stayConnected);
    // The page object is gone when the sheet is put into force: the action keeps its own values.
    CGlobalSettings& settings = m_services.settings;
    // Only settings is captured by reference; v, the decided change, the shortcut and the program
    // are copies. Settings are stored before the shortcut is touched, and a failing DeleteFileW
    // goes unreported.
    m_copy.onCommit.Set("General",
                        [&settings, v, change = ok.shortcut, shortcut = m_shortcut, program = m_program] {
                          StoreGeneralSettings(v, settings);
                          if (change == ShortcutChange::Create) CreateShortcut(shortcut, program);
                          if (change == ShortcutChange::Delete) DeleteFileW(Widen(shortcut.path).c_str());
                        });
    return true;
  }

  // The player's options, like "UseTidereel", are changed in the settings themselves, which the
  // sheet's Cancel must leave as they were.
  void OnReset() override {
    // Undoes only the immediate edits made by the movie-player box and the options dialog.
    m_services.settings.useTidereel = m_useTidereelAtOpening;
    m_services.settings.moviePlayer = m_moviePlayerAtOpening;
  }

 private:
  // Options follows the movie-player box; Play and Select follow the sound box.
  void EnableFollowers() {
    EnableItem(IDC_PROPERTIES_PLAYER_OPTIONS, IsItemChecked(IDC_PROPERTIES_USE_MOVIE_PLAYER));
    const bool sound = IsItemChecked(IDC_PROPERTIES_STAY_SOUND);
    EnableItem(IDC_PROPERTIES_STAY_PLAY, sound);
    EnableItem(IDC_PROPERTIES_STAY_SELECT, sound);
  }

  CPropertiesWorkingCopy& m_copy;
  CPageServices& m_services;
  // Worked out once in OnInit and reused by OnApply, so disk changes made while the page is open
  // are not seen.
  std::string m_program;
  CStartupShortcut m_shortcut;
  CStartupBox m_box;
  // Values at OnInit, restored by OnReset.
  std::uint32_t m_useTidereelAtOpening = 0;
  CMoviePlayerOptions m_moviePlayerAtOpening;
};

}  // namespace

// The page class is local to this file, so this factory is the only way to create one.
std::unique_ptr<CPropertyPageBase> MakeGeneralPage(CPropertiesWorkingCopy& copy, CPageServices& services) {
  return std::make_unique<CGeneralPage>(copy, services);
}

}  // namespace tw
