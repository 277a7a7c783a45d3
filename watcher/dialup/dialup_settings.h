// The dial-up networking settings that each account carries in its own record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "settings_record.h"

namespace tw {

enum class StayConnectedOption : std::int32_t { IfNewMail = 0, Always = 1, Never = 2 };

struct CDialupSettings {
  static constexpr std::size_t kUserCapacity = 257;
  static constexpr std::size_t kPasswordCapacity = 257;
  static constexpr std::size_t kDomainCapacity = 16;
  static constexpr std::size_t kEntryCapacity = 257;

  std::string rasUser;      // "RasUser"
  std::string rasPassword;  // "RasPassword", in clear in memory only
  std::string rasDomain;    // "RasDomain"
  std::string rasEntry;     // "RasEntry": the phonebook entry to dial
  bool redialWhenBusy = true;
  std::int32_t redialTries = 1;               // 0..10 redials after the first attempt
  std::int32_t redialMinutes = 0;             // pause between attempts: minutes ...
  std::int32_t redialSeconds = 30;            // ... and seconds
  bool connectionType = false;                // the account dials at all
  std::int32_t stayConnectedPromptSecs = 15;  // 0: do not ask
  std::int32_t stayConnectedOption = 0;       // a StayConnectedOption

  // Values are read over the current ones; a missing value keeps its field, except
  // "ConnectionType", which is then 0.
  void Load(CSettingsKey& key);
  bool Save(CSettingsKey& key) const;

  // The stored values, each once.
  static CFieldTable<CDialupSettings> Fields();
};

}  // namespace tw
