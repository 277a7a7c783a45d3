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
// instanceName the instance's display name (empty for the unnamed instance).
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

// What OK did: the shortcut to create or delete, and the media file's fault when the page must
// stay (empty when it may close).
struct CGeneralPageOk {
  ShortcutChange shortcut = ShortcutChange::None;
  std::string error;
};
extern const char* const kInputErrorCaption;

// Stores the values into the settings and the sound flag into the stay-connected record, then
// checks the media file when the sound is on.
CGeneralPageOk AcceptGeneralPage(const CGeneralPageValues& values, const CStartupBox& atOpening,
                                 CGlobalSettings& settings, CNotification& stayConnected,
                                 const FileExists& exists);

}  // namespace tw
