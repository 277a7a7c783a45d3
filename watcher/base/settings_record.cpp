#include "settings_record.h"

namespace tw {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Reads a text as the field's capacity and flags say; false when the value is not taken.
bool ReadText(const CSettingsFieldInfo& field, CSettingsKey& key, std::string& value) {
  const std::size_t unlimited = std::numeric_limits<std::size_t>::max();
  if (!field.Has(kFieldWholeOrNothing))
    return key.ReadString(field.name, value, field.capacity ? field.capacity : unlimited);
  std::string read;
  if (!key.ReadString(field.name, read, unlimited)) return false;
  if (field.capacity && read.size() >= field.capacity) return false;
  value = std::move(read);
  return true;
}

}  // namespace

void LoadField(const CSettingsFieldInfo& field, SettingsFieldRef member, CSettingsKey& key,
               std::uint32_t layout) {
  if (field.Has(kFieldLoadedByHand) || layout < field.since) return;
  const bool reset = field.Has(kFieldResetOnLoad);
  std::visit(Overloaded{
                 [&](std::string* text) {
                   if (reset) text->clear();
                   if (field.kind == SettingsFieldKind::Secret)
                     key.ReadPassword(field.name, *text, field.capacity);
                   else
                     ReadText(field, key, *text);
                 },
                 [&](std::optional<std::string>* text) {
                   if (reset) *text = std::string();
                   std::string read = text->value_or(std::string());
                   if (ReadText(field, key, read)) *text = std::move(read);
                 },
                 [&](std::int32_t* number) {
                   if (reset) *number = static_cast<std::int32_t>(field.defaultValue);
                   key.ReadInt(field.name, *number);
                 },
                 [&](std::uint32_t* number) {
                   if (reset) *number = static_cast<std::uint32_t>(field.defaultValue);
                   key.ReadNumber(field.name, *number);
                 },
                 [&](bool* flag) {
                   if (reset) *flag = field.defaultValue != 0;
                   ReadFlag(key, field.name, *flag);
                 },
                 [&](CFontRecord* font) {
                   if (auto subkey = key.OpenKey(field.name, false)) ReadFont(*subkey, *font);
                 },
             },
             member);
}

bool SaveField(const CSettingsFieldInfo& field, SettingsFieldRef member, CSettingsKey& key) {
  if (field.Has(kFieldReadOnly)) return true;
  return std::visit(
      Overloaded{
          [&](std::string* text) {
            return field.kind == SettingsFieldKind::Secret ? key.WritePassword(field.name, *text)
                                                           : key.WriteString(field.name, *text);
          },
          [&](std::optional<std::string>* text) { return !*text || key.WriteString(field.name, **text); },
          [&](std::int32_t* number) { return key.WriteInt(field.name, *number); },
          [&](std::uint32_t* number) { return key.WriteNumber(field.name, *number); },
          [&](bool* flag) { return key.WriteNumber(field.name, *flag ? 1 : 0); },
          [&](CFontRecord* font) {
            auto subkey = key.OpenKey(field.name, true);
            return subkey && WriteFont(*subkey, *font);
          },
      },
      member);
}

void CopyField(SettingsFieldRef from, SettingsFieldRef to) {
  std::visit([&](auto* target) { *target = *std::get<decltype(target)>(from); }, to);
}

}  // namespace tw
