/*
 * Binds each dial-up setting to the name it is stored under in one constant table, which Load
 * reads over the current values and Save writes back, so names and capacities are declared in one
 * place. Text fields carry their capacity, the password goes through Secret, and ConnectionType
 * alone is reset when its value is missing.
 */
#include "dialup_settings.h"

#include "settings_store.h"

namespace tw {

namespace {

using D = CDialupSettings;

// Entries with no Capacity are the boolean and 32-bit number fields; the text fields take their
// limits from the struct's constants, so changing a capacity there changes what is loaded and
// saved.
constexpr CSettingsField<D> kFields[] = {
    Field<&D::rasUser>("RasUser").Capacity(D::kUserCapacity),
    Field<&D::rasPassword>("RasPassword").Secret(D::kPasswordCapacity),
    Field<&D::rasDomain>("RasDomain").Capacity(D::kDomainCapacity),
    Field<&D::rasEntry>("RasEntry").Capacity(D::kEntryCapacity),
    Field<&D::redialWhenBusy>("RedialWhenBusy"),
    Field<&D::redialTries>("RedialTries"),
    Field<&D::redialMinutes>("RedialMinutes"),
    Field<&D::redialSeconds>("RedialSeconds"),
    // A missing value means the account does not dial, whatever the record held.
    Field<&D::connectionType>("ConnectionType").ResetTo(false),
    Field<&D::stayConnectedPromptSecs>("StayConnectedPromptSecs"),
    Field<&D::stayConnectedOption>("StayConnectedOption"),
};

}  // namespace

// The same static table is returned on every call, and Load and Save both walk it.
CFieldTable<CDialupSettings> CDialupSettings::Fields() {
  return kFields;
}

void CDialupSettings::Load(CSettingsKey& key) {
  LoadFields(Fields(), key, *this);
}

bool CDialupSettings::Save(CSettingsKey& key) const {
  return SaveFields(Fields(), key, *this);
}

}  // namespace tw
