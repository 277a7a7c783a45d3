// A settings record described once, as a table of its stored values: loading, saving and
// copying walk the same table, so a value cannot be read under one name and written under
// another, nor be forgotten by one of the three. What a table cannot say (a value derived
// from two others, a migration from an older name or layout) stays as a step of the record's
// own Load beside the walk.
//
//   constexpr CSettingsField<CThing> kThingFields[] = {
//       Field<&CThing::name>("Name").Capacity(61),
//       Field<&CThing::password>("Password").Secret(30),
//       Field<&CThing::options, &COptions::size>("Size").Since(170),
//       Field<&CThing::columns, 0>("Column0").ResetTo(1),
//   };
//
// The member path names a member of the record, then members of members or array indexes.
// The kind follows from the member's type; strings may be marked secret.
//
// A text's capacity counts UTF-16 units, terminator included, as the registry stores strings
// and as edit controls count: a field keeps at most capacity - 1 units, and a character above
// U+FFFF takes two. An edit of the field is limited to TextLimit, a page refuses what does not
// pass TextFits, and a load cuts a longer stored value between whole characters (or, for a
// whole-or-nothing field, leaves it). Older versions cut at capacity - 1 bytes, never longer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "settings_store.h"

namespace tw {

enum class SettingsFieldKind {
  Text,          // std::string
  Secret,        // std::string kept through the data protector, never in clear
  OptionalText,  // std::optional<std::string>: saved only when present
  Int,           // std::int32_t, stored in the same 32 bits
  Number,        // std::uint32_t
  Flag,          // bool, stored as a number: any value but 0 sets it
  Font,          // CFontRecord, in a subkey of its own
};

enum SettingsFieldFlags : unsigned {
  // Loaded, never saved: set by hand in the registry.
  kFieldReadOnly = 1u << 0,
  // Takes its default before the read, so a missing value does not keep what the record held.
  kFieldResetOnLoad = 1u << 1,
  // A stored text that does not fit its capacity is not taken at all (rather than cut): a cut
  // condition would match other messages than the one meant.
  kFieldWholeOrNothing = 1u << 2,
  // Read by a step of the record's own Load, because its stored form or a migration needs it;
  // saved and copied by the table.
  kFieldLoadedByHand = 1u << 3,
  // Changed only where the record's password allows it.
  kFieldProtected = 1u << 4,
};

// Layout numbers: a record loaded without one reads every value.
constexpr std::uint32_t kEveryLayout = std::numeric_limits<std::uint32_t>::max();

using SettingsFieldRef = std::variant<std::string*, std::optional<std::string>*, std::int32_t*,
                                      std::uint32_t*, bool*, CFontRecord*>;

// What a field is, whatever record holds it.
struct CSettingsFieldInfo {
  const char* name;  // the stored value name
  SettingsFieldKind kind;
  // Texts and secrets: UTF-16 units, terminator included (0: no limit).
  std::size_t capacity = 0;
  unsigned flags = 0;
  // Numbers and flags with kFieldResetOnLoad; texts reset to empty.
  std::int64_t defaultValue = 0;
  // The layout that brought the value: a record of an older layout is not read for it.
  std::uint32_t since = 0;

  bool Has(unsigned flag) const { return (flags & flag) == flag; }
};

template <class Record>
struct CSettingsField : CSettingsFieldInfo {
  // The member in a record. Saving and copying only read through it.
  SettingsFieldRef (*member)(Record&) = nullptr;

  constexpr CSettingsField Capacity(std::size_t units) const {
    CSettingsField f = *this;
    f.capacity = units;
    return f;
  }
  constexpr CSettingsField Secret(std::size_t units) const {
    CSettingsField f = Capacity(units);
    // A secret is a string; a table that says otherwise does not compile.
    f.kind = kind == SettingsFieldKind::Text ? SettingsFieldKind::Secret : throw "not a string";
    return f;
  }
  constexpr CSettingsField ResetTo(std::int64_t value) const {
    CSettingsField f = *this;
    f.flags |= kFieldResetOnLoad;
    f.defaultValue = value;
    return f;
  }
  constexpr CSettingsField Since(std::uint32_t layout) const {
    CSettingsField f = *this;
    f.since = layout;
    return f;
  }
  constexpr CSettingsField With(unsigned extraFlags) const {
    CSettingsField f = *this;
    f.flags |= extraFlags;
    return f;
  }
};

// A record's table, as its Fields() hands it out.
template <class Record>
class CFieldTable {
 public:
  template <std::size_t N>
  constexpr CFieldTable(const CSettingsField<Record> (&fields)[N]) : m_first(fields), m_count(N) {}
  const CSettingsField<Record>* begin() const { return m_first; }
  const CSettingsField<Record>* end() const { return m_first + m_count; }
  std::size_t size() const { return m_count; }

 private:
  const CSettingsField<Record>* m_first;
  std::size_t m_count;
};

namespace settings_record_detail {

template <class Member>
struct MemberOf;
template <class Class, class Type>
struct MemberOf<Type Class::*> {
  using Record = Class;
};

template <auto Step, class Object>
auto& Follow(Object& object) {
  if constexpr (std::is_member_object_pointer_v<decltype(Step)>)
    return object.*Step;
  else
    return object[Step];
}

template <auto First, auto... Rest, class Object>
auto& Walk(Object& object) {
  if constexpr (sizeof...(Rest) == 0)
    return Follow<First>(object);
  else
    return Walk<Rest...>(Follow<First>(object));
}

template <auto First, auto... Rest>
SettingsFieldRef Bind(typename MemberOf<decltype(First)>::Record& record) {
  return &Walk<First, Rest...>(record);
}

// Keeps a parameter out of deduction, so a record's array converts to its table.
template <class T>
struct Same {
  using Type = T;
};
template <class Record>
using TableOf = typename Same<CFieldTable<Record>>::Type;

template <class T>
constexpr SettingsFieldKind KindOf() {
  if constexpr (std::is_same_v<T, std::string>)
    return SettingsFieldKind::Text;
  else if constexpr (std::is_same_v<T, std::optional<std::string>>)
    return SettingsFieldKind::OptionalText;
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return SettingsFieldKind::Int;
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return SettingsFieldKind::Number;
  else if constexpr (std::is_same_v<T, bool>)
    return SettingsFieldKind::Flag;
  else {
    static_assert(std::is_same_v<T, CFontRecord>, "no stored form for this member type");
    return SettingsFieldKind::Font;
  }
}

}  // namespace settings_record_detail

// The field of the member at the path, stored under name.
template <auto First, auto... Rest>
constexpr auto Field(const char* name) {
  using Record = typename settings_record_detail::MemberOf<decltype(First)>::Record;
  using Type = std::remove_reference_t<decltype(settings_record_detail::Walk<First, Rest...>(
      std::declval<Record&>()))>;
  CSettingsField<Record> field{};
  field.name = name;
  field.kind = settings_record_detail::KindOf<Type>();
  field.member = &settings_record_detail::Bind<First, Rest...>;
  return field;
}

// The most UTF-16 units an edit of a text of this capacity takes (0: no limit).
constexpr std::size_t TextLimit(std::size_t capacity) {
  return capacity ? capacity - 1 : 0;
}
constexpr std::size_t TextLimit(const CSettingsFieldInfo& field) {
  return TextLimit(field.capacity);
}

// Whether the field keeps the text whole: at most TextLimit units.
bool TextFits(const std::string& text, std::size_t capacity);
inline bool TextFits(const std::string& text, const CSettingsFieldInfo& field) {
  return TextFits(text, field.capacity);
}

// What a field of this capacity keeps of a longer text: its first whole characters.
std::string CutToCapacity(const std::string& text, std::size_t capacity);

// Reads a stored text whole and keeps it by the rule of its capacity: cut to fit, or with
// wholeOrNothing not taken at all (false, the value unchanged). For the values a record's own
// Load reads beside its table.
bool ReadTextValue(CSettingsKey& key, const std::string& name, std::string& value, std::size_t capacity,
                   bool wholeOrNothing = false);

// One field at a time, for walks and for the pages that show a record.
void LoadField(const CSettingsFieldInfo& field, SettingsFieldRef member, CSettingsKey& key,
               std::uint32_t layout);
bool SaveField(const CSettingsFieldInfo& field, SettingsFieldRef member, CSettingsKey& key);
void CopyField(SettingsFieldRef from, SettingsFieldRef to);

// The field stored under name; nullptr when the table has none.
template <class Record>
const CSettingsField<Record>* FindField(CFieldTable<Record> table, const std::string& name) {
  for (const auto& field : table)
    if (name == field.name) return &field;
  return nullptr;
}

// Reads every field of the table that the layout holds, over what the record holds.
template <class Record>
void LoadFields(settings_record_detail::TableOf<Record> table, CSettingsKey& key, Record& record,
                std::uint32_t layout = kEveryLayout) {
  for (const auto& field : table) LoadField(field, field.member(record), key, layout);
}

// Writes every field but the read-only ones; a failed write does not stop the others.
template <class Record>
bool SaveFields(settings_record_detail::TableOf<Record> table, CSettingsKey& key, const Record& record) {
  Record& source = const_cast<Record&>(record);
  bool ok = true;
  for (const auto& field : table) ok = SaveField(field, field.member(source), key) && ok;
  return ok;
}

// Copies the fields that carry every flag of only (all of them when 0).
template <class Record>
void CopyFields(settings_record_detail::TableOf<Record> table, const Record& from, Record& to,
                unsigned only = 0) {
  if (&from == &to) return;
  Record& source = const_cast<Record&>(from);
  for (const auto& field : table)
    if (field.Has(only)) CopyField(field.member(source), field.member(to));
}

}  // namespace tw
