// The global values kept at the root of an instance's settings tree.
#pragma once

#include <cstdint>
#include <string>

#include "settings_record.h"

namespace tw {

class CSettingsStore;

// Layout versions of stored settings.
constexpr std::uint32_t kSchemaWhenAbsent = 202;
constexpr std::uint32_t kSchemaWritten = 250;
constexpr std::uint32_t kSchemaWithMoviePlayer = 170;

// Options of the continuous movie player used for video notifications.
struct CMoviePlayerOptions {
  std::uint32_t size = 0;         // "VivevaduvaSize" 0..5
  std::uint32_t blankScreen = 0;  // "VivevaduvaBlankScreen"
  std::uint32_t onTop = 0;        // "VivevaduvaOnTop"
  std::uint32_t action = 1;       // "VivevaduvaAction" 0..2
  double speed = 1.0;             // "VivevaduvaSpeed", stored as text
};

struct CGlobalSettings {
  std::uint32_t schema = kSchemaWhenAbsent;
  std::uint32_t lastPropPage = 0;
  std::uint32_t showEachError = 0;
  std::uint32_t logOnlyErrors = 0;
  std::uint32_t showCloseButtons = 1;
  std::uint32_t showDeleteButtons = 1;
  std::uint32_t useTidereel = 1;
  CMoviePlayerOptions moviePlayer;
  std::uint32_t socketTimeout = 120;
  std::uint32_t useTideread = 1;
  // Set by hand in the registry; never written.
  std::uint32_t lockMailboxSetup = 0;
  std::uint32_t disableExitAndSuspend = 0;
  std::uint32_t errorLogOverflow = 20000;

  // Reads the root's values over the current ones (a missing value keeps its default) and
  // leaves the layout number found in schema. Creates the root key when missing.
  void Load(CSettingsStore& store, const std::string& rootPath);
  // Writes the values that the program owns, with the current layout number.
  bool Save(CSettingsStore& store, const std::string& rootPath) const;

  // The stored values but the layout number, the movie player's speed and the log's size
  // limit, which have stored forms of their own.
  static CFieldTable<CGlobalSettings> Fields();
};

// The layout number of the stored settings, as the account loader reads it.
std::uint32_t ReadSchema(CSettingsStore& store, const std::string& rootPath);

std::string FormatSpeed(double speed);
double ParseSpeed(const std::string& text);

}  // namespace tw
