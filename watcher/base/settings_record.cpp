/*
 * Loads, saves and copies one field at a time for the table walks in settings_record.h,
 * dispatching on the member's variant type with an Overloaded set of lambdas. A text is read whole
 * and then kept by its field's capacity rule in KeepText. Numbers, flags and fonts are handed the
 * member's current value to read over, after a kFieldResetOnLoad field has first been set to its
 * default.
 */
#include "settings_record.h"

#include "utf.h"

namespace tw {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// The deduction guide lets Overloaded{...} deduce its lambda bases from the arguments.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Keeps a text read whole by the field's capacity and flags; false when it is not taken.
bool KeepText(const CSettingsFieldInfo& field, std::string read, std::string& value) {
  // Capacity 5 and "abcdefgh": the text does not fit, so a whole-or-nothing field returns false
  // with value untouched, and any other field keeps "abcd".
  if (!TextFits(read, field.capacity)) {
    if (field.Has(kFieldWholeOrNothing)) return false;
    read = CutToCapacity(read, field.capacity);
  }
  value = std::move(read);
  return true;
}

bool ReadText(const CSettingsFieldInfo& field, CSettingsKey& key, std::string& value) {
  std::string read;
  // The read is unlimited so that the capacity rule, not the store, decides the cut. A failed read
  // short-circuits and leaves value as it was.
  return key.ReadString(field.name, read, std::numeric_limits<std::size_t>::max()) &&
         KeepText(field, std::move(read), value);
}

}  // namespace

// The capacity counts the terminator, so fitting means fewer units than the capacity: with
// capacity 5, "abcd" fits, while "abcde" is counted as 5 units and does not fit. A capacity of 0
// means no limit.
bool TextFits(const std::string& text, std::size_t capacity) {
  // Each unit takes at least one byte, so a short text fits without counting.
  return capacity == 0 || text.size() < capacity || CountUtf16Units(text) < capacity;
}

std::string CutToCapacity(const std::string& text, std::size_t capacity) {
  // A capacity of 0 always fits, so the cut only runs with a capacity of at least 1 and keeps
  // capacity - 1 units.
  return TextFits(text, capacity) ? text : CutUtf16Units(text, capacity - 1);
}

bool ReadTextValue(CSettingsKey& key, const std::string& name, std::string& value, std::size_t capacity,
                   bool wholeOrNothing) {
  // A throwaway field built around name.c_str(), which stays valid because the field does not
  // outlive this call.
  CSettingsFieldInfo field{name.c_str(), SettingsFieldKind::Text, capacity,
                           wholeOrNothing ? unsigned{kFieldWholeOrNothing} : 0u};
  return ReadText(field, key, value);
}

void LoadField(const CSettingsFieldInfo& field, SettingsFieldRef member, CSettingsKey& key,
               std::uint32_t layout) {
  // Skipped fields are not reset either. With a since of 200, layout 199 skips the field and
  // layout 200 reads it; kEveryLayout reads every field.
  if (field.Has(kFieldLoadedByHand) || layout < field.since) return;
  const bool reset = field.Has(kFieldResetOnLoad);
  std::visit(Overloaded{
                 [&](std::string* text) {
                   if (reset) text->clear();
                   if (field.kind != SettingsFieldKind::Secret) {
                     ReadText(field, key, *text);
                     return;
                   }
                   std::string secret;
                   // A secret comes through ReadPassword and then gets the same capacity rule; a
                   // failed read leaves the text as it was, or empty after a reset.
                   if (key.ReadPassword(field.name, secret)) KeepText(field, std::move(secret), *text);
                 },
                 [&](std::optional<std::string>* text) {
                   if (reset) *text = std::string();
                   // Reads over the present string, or over an empty one, and assigns only on
                   // success, so an absent optional stays absent when no value is stored.
                   std::string read = text->value_or(std::string());
                   if (ReadText(field, key, read)) *text = std::move(read);
                 },
                 [&](std::int32_t* number) {
                   // The 64-bit default is narrowed to the member's 32 bits.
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
                   // The subkey is opened without creating it; with no subkey the font keeps what
                   // it held.
                   if (auto subkey = key.OpenKey(field.name, false)) ReadFont(*subkey, *font);
                 },
             },
             member);
}

bool SaveField(const CSettingsFieldInfo& field, SettingsFieldRef member, CSettingsKey& key) {
  // Counted as success so that SaveFields' combined result reports only real write failures.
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
            // Created when missing, unlike in LoadField.
            auto subkey = key.OpenKey(field.name, true);
            return subkey && WriteFont(*subkey, *font);
          },
      },
      member);
}

void CopyField(SettingsFieldRef from, SettingsFieldRef to) {
  // The target's pointer type selects the same alternative of from. Both refs come from the same
  // field, so the types match; a mismatch would throw std::bad_variant_access.
  std::visit([&](auto* target) { *target = *std::get<decltype(target)>(from); }, to);
}

}  // namespace tw
