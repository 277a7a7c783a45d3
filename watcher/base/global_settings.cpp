/*
 * Maps CGlobalSettings members to named values in a settings store, and loads and saves them. Load
 * reads the Schema number first and gives it to LoadFields with the field table. It reads the
 * movie player's speed only from records at kSchemaWithMoviePlayer or later, and turns useTidereel
 * off in older ones. Save writes the current schema, the speed as two-decimal text and the table's
 * fields. ReadSchema reads only the layout number.
 */
#include "global_settings.h"

#include <cstdio>
#include <cstdlib>

#include "settings_store.h"

namespace tw {

namespace {

using G = CGlobalSettings;
using Movie = CMoviePlayerOptions;

// Each entry pairs a member, or a member of moviePlayer, with its value name; Since, With and
// ResetTo attach flags that LoadFields and SaveFields act on.
constexpr CSettingsField<G> kFields[] = {
    Field<&G::lastPropPage>("LastPropPage"),
    Field<&G::showEachError>("ShowEachError"),
    Field<&G::logOnlyErrors>("LogOnlyErrors"),
    Field<&G::showCloseButtons>("ShowCloseButtons"),
    Field<&G::showDeleteButtons>("ShowDeleteButtons"),
    Field<&G::useTidereel>("UseTidereel"),
    Field<&G::moviePlayer, &Movie::size>("VivevaduvaSize").Since(kSchemaWithMoviePlayer),
    Field<&G::moviePlayer, &Movie::blankScreen>("VivevaduvaBlankScreen").Since(kSchemaWithMoviePlayer),
    Field<&G::moviePlayer, &Movie::onTop>("VivevaduvaOnTop").Since(kSchemaWithMoviePlayer),
    Field<&G::moviePlayer, &Movie::action>("VivevaduvaAction").Since(kSchemaWithMoviePlayer),
    Field<&G::lockMailboxSetup>("LockMailboxSetup").With(kFieldReadOnly),
    Field<&G::disableExitAndSuspend>("DisableExitAndSuspend").With(kFieldReadOnly),
    Field<&G::socketTimeout>("SocketTimeout"),
    Field<&G::useTideread>("UseTideread").ResetTo(1),
};

}  // namespace

std::string FormatSpeed(double speed) {
  char buf[64];
  // Two decimals: a speed of 1.5 is stored as "1.50".
  std::snprintf(buf, sizeof buf, "%.2f", speed);
  return buf;
}

double ParseSpeed(const std::string& text) {
  // Text that is no number parses as 0.0.
  return std::strtod(text.c_str(), nullptr);
}

CFieldTable<CGlobalSettings> CGlobalSettings::Fields() {
  return kFields;
}

void CGlobalSettings::Load(CSettingsStore& store, const std::string& rootPath) {
  auto key = store.OpenKey(rootPath, true);
  // Without the key, every member keeps its current value.
  if (!key) return;
  // The layout number comes first: it says which values the record holds.
  schema = kSchemaWhenAbsent;
  key->ReadNumber("Schema", schema);
  LoadFields(Fields(), *key, *this, schema);
  if (schema >= kSchemaWithMoviePlayer) {
    std::string speedText;
    if (key->ReadString("VivevaduvaSpeed", speedText, 256)) moviePlayer.speed = ParseSpeed(speedText);
  } else {
    // Settings from before the movie player existed: videos do not use it until the
    // user turns it on.
    useTidereel = 0;
  }
  // Set by hand in the registry; only a positive size replaces the default.
  std::int32_t overflow = 0;
  // Zero or a negative value such as -1 is ignored, and errorLogOverflow keeps its default.
  if (key->ReadInt("ErrorLogOverflow", overflow) && overflow > 0)
    errorLogOverflow = static_cast<std::uint32_t>(overflow);
}

bool CGlobalSettings::Save(CSettingsStore& store, const std::string& rootPath) const {
  auto key = store.OpenKey(rootPath, true);
  if (!key) return false;
  // Each write is tried even after one fails, because the call comes before && ok; ok is true only
  // if all succeeded.
  bool ok = key->WriteNumber("Schema", kSchemaWritten);
  ok = key->WriteString("VivevaduvaSpeed", FormatSpeed(moviePlayer.speed)) && ok;
  ok = SaveFields(Fields(), *key, *this) && ok;
  return ok;
}

std::uint32_t ReadSchema(CSettingsStore& store, const std::string& rootPath) {
  std::uint32_t schema = kSchemaWhenAbsent;
  // kSchemaWhenAbsent comes back when the key or the value is missing.
  if (auto key = store.OpenKey(rootPath, true)) key->ReadNumber("Schema", schema);
  return schema;
}

}  // namespace tw
