/*
 * Holds the General page's rules apart from any window. It works out where the start-up shortcut
 * and a program copy would lie, how the start-up box opens, what the page shows, what OK refuses
 * and what gets stored. DescribeStartupShortcut feeds OpenStartupBox, and CheckGeneralPage then
 * passes that opening box to DecideShortcutChange with the box's current state. File existence
 * arrives as a FileExists callback, so none of these functions touch the disk themselves.
 */
#include "general_page.h"

#include "global_settings.h"
#include "notification.h"

namespace tw {

const char* const kForeignStartupCopyNotice =
    "Found a copy of Tidewatch.exe in startup folder that was not put there by this program.";
// The index matches the stored logOnlyErrors value: 0 Normal, 1 Errors Only, 2 Troubleshooting.
const char* const kLoggingLevels[3] = {"Normal", "Errors Only", "Troubleshooting"};
const char* const kInputErrorCaption = "Tidewatch Input Error";
const char* const kNoStartupFolderError =
    "Can't find the Startup folder, so Tidewatch can't be set to run on Windows startup.";

namespace {

std::string FileNameOf(const std::string& path) {
  // Either separator counts, and a path without one is already a file name.
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CStartupShortcut DescribeStartupShortcut(const std::string& programPath, const std::string& startupFolder,
                                         const std::string& instanceName) {
  CStartupShortcut shortcut;
  shortcut.description = "Tidewatch";
  if (!instanceName.empty()) {
    shortcut.description += "-" + instanceName;
    shortcut.arguments = "mailbox=" + instanceName;
  }
  // A folder path "\" would put the shortcut at the root of the current drive.
  if (startupFolder.empty()) return shortcut;
  std::string folder = startupFolder;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  // The extension is cut from the file name alone, so a dot in a folder such as tw.v2 is ignored.
  // Only the last dot counts: Watch.bin.exe gives Watch.bin, and a name without a dot stays whole.
  const std::string fileName = FileNameOf(programPath);
  std::string baseName = fileName;
  const std::size_t dot = baseName.rfind('.');
  if (dot != std::string::npos) baseName.erase(dot);

  // Tidewatch.exe with C:\Startup and instance Work gives C:\Startup\Tidewatch-Work.lnk.
  // programCopy keeps the unsuffixed file name, C:\Startup\Tidewatch.exe.
  shortcut.path = folder + baseName;
  if (!instanceName.empty()) shortcut.path += "-" + instanceName;
  shortcut.path += ".lnk";
  shortcut.programCopy = folder + fileName;
  return shortcut;
}

CStartupBox OpenStartupBox(const CStartupShortcut& shortcut, const FileExists& exists) {
  CStartupBox box;
  // With no Startup folder the box opens unchecked and enabled, and nothing is looked up.
  if (shortcut.path.empty()) return box;
  box.shortcutExisted = exists(shortcut.path);
  // A copy counts as foreign only when our shortcut is absent; with both present the shortcut wins
  // and the box stays usable.
  box.foreignCopy = !box.shortcutExisted && exists(shortcut.programCopy);
  // A foreign copy still shows the box checked but disables it.
  box.checked = box.shortcutExisted || box.foreignCopy;
  box.enabled = !box.foreignCopy;
  return box;
}

ShortcutChange DecideShortcutChange(const CStartupBox& atOpening, bool checkedNow) {
  if (!atOpening.enabled) return ShortcutChange::None;
  // Only a change from the opening state acts; ticked when it existed, or cleared when it was
  // absent, gives None.
  if (checkedNow && !atOpening.shortcutExisted) return ShortcutChange::Create;
  if (!checkedNow && atOpening.shortcutExisted) return ShortcutChange::Delete;
  return ShortcutChange::None;
}

CGeneralPageValues OpenGeneralPage(bool startupChecked, const CGlobalSettings& settings,
                                   const CNotification& stayConnected) {
  CGeneralPageValues values;
  values.startup = startupChecked;
  values.useTidereel = settings.useTidereel != 0;
  // A stored level of 3 or more opens as 0, Normal.
  values.logging = settings.logOnlyErrors < 3 ? settings.logOnlyErrors : 0;
  values.showCloseButtons = settings.showCloseButtons != 0;
  values.showDeleteButtons = settings.showDeleteButtons != 0;
  values.useTideread = settings.useTideread != 0;
  values.sound = stayConnected.MediaFile != 0;
  // A missing path opens as an empty field.
  values.mediaFile = stayConnected.MediaFilePath.value_or("");
  return values;
}

CGeneralPageOk CheckGeneralPage(const CGeneralPageValues& values, const CStartupShortcut& shortcut,
                                const CStartupBox& atOpening, const FileExists& exists) {
  CGeneralPageOk ok;
  ok.shortcut = DecideShortcutChange(atOpening, values.startup);
  // The checks run in order and the first failure wins. The Startup check comes first, so a ticked
  // box with no folder is reported even when the media file is also wrong.
  if (ok.shortcut == ShortcutChange::Create && shortcut.path.empty()) {
    ok.error = kNoStartupFolderError;
    ok.focus = GeneralPageField::Startup;
  } else if (values.sound && values.mediaFile.empty()) {
    ok.error = "You must specify a media file.";
    ok.focus = GeneralPageField::MediaFile;
  } else if (values.sound && !exists(values.mediaFile)) {
    ok.error = "Can't find specified media file.";
    ok.focus = GeneralPageField::MediaFile;
  }
  // Any error cancels the shortcut change, so a page kept open changes nothing on disk.
  if (!ok.error.empty()) ok.shortcut = ShortcutChange::None;
  return ok;
}

void StoreGeneralSettings(const CGeneralPageValues& values, CGlobalSettings& settings) {
  settings.useTidereel = values.useTidereel ? 1 : 0;
  settings.showCloseButtons = values.showCloseButtons ? 1 : 0;
  settings.showDeleteButtons = values.showDeleteButtons ? 1 : 0;
  settings.useTideread = values.useTideread ? 1 : 0;
  // logging is stored as given, with no range check.
  settings.logOnlyErrors = values.logging;
}

void StoreStayConnectedSound(const CGeneralPageValues& values, CNotification& stayConnected) {
  // Only the flag is written; the media file path is not stored here.
  stayConnected.MediaFile = values.sound ? 1 : 0;
}

}  // namespace tw
