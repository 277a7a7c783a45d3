// The rules of the properties sheet's "General" page: the start-up shortcut, what the page
// shows when it opens and what its OK stores.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tw {

class CNotification;
struct CGlobalSettings;

// Whether a file exists; the page asks the file system, tests answer from a table.
using FileExists = std::function<bool(const std::string& path)>;

// The shell link that starts this instance with Windows.
struct CStartupShortcut {
  std::string path;         // inside the Startup folder, ending in ".lnk"
  std::string description;  // "Tidewatch" or "Tidewatch-<name>"
  std::string arguments;    // empty or "mailbox=<name>"
  std::string programCopy;  // where a copy of the program file itself would lie
};

// programPath is the program file's full path, startupFolder the user's Startup folder and
// instanceName the instance's display name (empty for the unnamed instance). Without a Startup
// folder the paths stay empty: there is no place for the shortcut.
CStartupShortcut DescribeStartupShortcut(const std::string& programPath, const std::string& startupFolder,
                                         const std::string& instanceName);

extern const char* const kForeignStartupCopyNotice;

// The start-up check box as the page opens.
struct CStartupBox {
  bool shortcutExisted = false;
  bool foreignCopy = false;  // a copy of the program file, not a shortcut of ours
  bool checked = false;
  bool enabled = true;
};
CStartupBox OpenStartupBox(const CStartupShortcut& shortcut, const FileExists& exists);

enum class ShortcutChange { None, Create, Delete };
// A box the page disabled changes nothing: the copy found there is not ours to replace.
ShortcutChange DecideShortcutChange(const CStartupBox& atOpening, bool checkedNow);

// The logging drop-down's entries, at the positions of "LogOnlyErrors".
extern const char* const kLoggingLevels[3];

// The page's controls as plain values.
struct CGeneralPageValues {
  bool startup = false;
  bool useTidereel = false;
  std::uint32_t logging = 0;
  bool showCloseButtons = false;
  bool showDeleteButtons = false;
  bool useTideread = false;
  bool sound = false;  // the stay-connected prompt plays its media file
  std::string mediaFile;
};

CGeneralPageValues OpenGeneralPage(bool startupChecked, const CGlobalSettings& settings,
                                   const CNotification& stayConnected);

enum class GeneralPageField { None, Startup, MediaFile };

// What OK's checks found: the shortcut to create or delete, and the fault that keeps the page
// open (empty when it may close) with the field it names.
struct CGeneralPageOk {
  ShortcutChange shortcut = ShortcutChange::None;
  std::string error;
  GeneralPageField focus = GeneralPageField::None;
};
extern const char* const kInputErrorCaption;
extern const char* const kNoStartupFolderError;

// OK's checks, in the page's order, before anything is stored: a shortcut to create needs a
// Startup folder, the sound needs a media file that exists.
CGeneralPageOk CheckGeneralPage(const CGeneralPageValues& values, const CStartupShortcut& shortcut,
                                const CStartupBox& atOpening, const FileExists& exists);
// What an accepted page stores, when the sheet is put into force: the global options.
void StoreGeneralSettings(const CGeneralPageValues& values, CGlobalSettings& settings);
// And into the sheet's working copy: the stay-connected sound flag.
void StoreStayConnectedSound(const CGeneralPageValues& values, CNotification& stayConnected);

}  // namespace tw
