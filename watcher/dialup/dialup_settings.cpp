#include "dialup_settings.h"

#include "settings_store.h"

namespace tw {

void CDialupSettings::Load(CSettingsKey& key) {
  key.ReadString("RasUser", rasUser, kUserCapacity);
  key.ReadPassword("RasPassword", rasPassword, kPasswordCapacity);
  key.ReadString("RasDomain", rasDomain, kDomainCapacity);
  key.ReadString("RasEntry", rasEntry, kEntryCapacity);
  ReadFlag(key, "RedialWhenBusy", redialWhenBusy);
  key.ReadInt("RedialTries", redialTries);
  key.ReadInt("RedialMinutes", redialMinutes);
  key.ReadInt("RedialSeconds", redialSeconds);
  connectionType = false;
  ReadFlag(key, "ConnectionType", connectionType);
  key.ReadInt("StayConnectedPromptSecs", stayConnectedPromptSecs);
  key.ReadInt("StayConnectedOption", stayConnectedOption);
}

bool CDialupSettings::Save(CSettingsKey& key) const {
  bool ok = true;
  ok &= key.WriteString("RasUser", rasUser);
  ok &= key.WritePassword("RasPassword", rasPassword);
  ok &= key.WriteString("RasDomain", rasDomain);
  ok &= key.WriteString("RasEntry", rasEntry);
  ok &= key.WriteNumber("RedialWhenBusy", redialWhenBusy);
  ok &= key.WriteInt("RedialTries", redialTries);
  ok &= key.WriteInt("RedialMinutes", redialMinutes);
  ok &= key.WriteInt("RedialSeconds", redialSeconds);
  ok &= key.WriteNumber("ConnectionType", connectionType);
  ok &= key.WriteInt("StayConnectedPromptSecs", stayConnectedPromptSecs);
  ok &= key.WriteInt("StayConnectedOption", stayConnectedOption);
  return ok;
}

}  // namespace tw
