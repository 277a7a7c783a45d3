#include "global_settings.h"

#include <cstdio>
#include <cstdlib>

#include "settings_store.h"

namespace tw {

std::string FormatSpeed(double speed) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", speed);
  return buf;
}

double ParseSpeed(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

void CGlobalSettings::Load(CSettingsStore& store, const std::string& rootPath) {
  auto key = store.OpenKey(rootPath, true);
  if (!key) return;
  schema = kSchemaWhenAbsent;
  key->ReadNumber("Schema", schema);
  key->ReadNumber("LastPropPage", lastPropPage);
  key->ReadNumber("ShowEachError", showEachError);
  key->ReadNumber("LogOnlyErrors", logOnlyErrors);
  key->ReadNumber("ShowCloseButtons", showCloseButtons);
  key->ReadNumber("ShowDeleteButtons", showDeleteButtons);
  key->ReadNumber("UseTidereel", useTidereel);
  if (schema >= kSchemaWithMoviePlayer) {
    key->ReadNumber("VivevaduvaSize", moviePlayer.size);
    key->ReadNumber("VivevaduvaBlankScreen", moviePlayer.blankScreen);
    key->ReadNumber("VivevaduvaOnTop", moviePlayer.onTop);
    key->ReadNumber("VivevaduvaAction", moviePlayer.action);
    std::string speedText;
    if (key->ReadString("VivevaduvaSpeed", speedText, 256)) moviePlayer.speed = ParseSpeed(speedText);
  } else {
    // Settings from before the movie player existed: videos do not use it until the
    // user turns it on.
    useTidereel = 0;
  }
  key->ReadNumber("LockMailboxSetup", lockMailboxSetup);
  key->ReadNumber("DisableExitAndSuspend", disableExitAndSuspend);
  std::int32_t overflow = 0;
  if (key->ReadInt("ErrorLogOverflow", overflow) && overflow > 0)
    errorLogOverflow = static_cast<std::uint32_t>(overflow);
  key->ReadNumber("SocketTimeout", socketTimeout);
  useTideread = 1;
  key->ReadNumber("UseTideread", useTideread);
}

bool CGlobalSettings::Save(CSettingsStore& store, const std::string& rootPath) const {
  auto key = store.OpenKey(rootPath, true);
  if (!key) return false;
  bool ok = key->WriteNumber("Schema", kSchemaWritten);
  ok = key->WriteNumber("VivevaduvaSize", moviePlayer.size) && ok;
  ok = key->WriteNumber("VivevaduvaBlankScreen", moviePlayer.blankScreen) && ok;
  ok = key->WriteNumber("VivevaduvaOnTop", moviePlayer.onTop) && ok;
  ok = key->WriteNumber("VivevaduvaAction", moviePlayer.action) && ok;
  ok = key->WriteString("VivevaduvaSpeed", FormatSpeed(moviePlayer.speed)) && ok;
  ok = key->WriteNumber("LastPropPage", lastPropPage) && ok;
  ok = key->WriteNumber("ShowEachError", showEachError) && ok;
  ok = key->WriteNumber("LogOnlyErrors", logOnlyErrors) && ok;
  ok = key->WriteNumber("UseTidereel", useTidereel) && ok;
  ok = key->WriteNumber("ShowCloseButtons", showCloseButtons) && ok;
  ok = key->WriteNumber("ShowDeleteButtons", showDeleteButtons) && ok;
  ok = key->WriteNumber("SocketTimeout", socketTimeout) && ok;
  ok = key->WriteNumber("UseTideread", useTideread) && ok;
  return ok;
}

std::uint32_t ReadSchema(CSettingsStore& store, const std::string& rootPath) {
  std::uint32_t schema = kSchemaWhenAbsent;
  if (auto key = store.OpenKey(rootPath, true)) key->ReadNumber("Schema", schema);
  return schema;
}

}  // namespace tw
