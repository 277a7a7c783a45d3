/*
 * Tests the field tables through a sample record that holds a field of every kind and flag. The
 * tests cover a save-load-copy round trip driven only by the table, the stored value type each
 * kind produces, one row per load rule, and a copy limited to one flag. Show turns any field's
 * value into text so that loops and rows can compare with strings. Each test, and each load-rule
 * row, uses a store of its own.
 */
#include "settings_record.h"

#include <gtest/gtest.h>

#include "settings_store_memory.h"

namespace tw {

namespace {

// Gives the table a two-step member path (inner, then size).
struct CSampleInner {
  std::uint32_t size = 0;
};

// A record of every kind and rule the tables know. The round trip below walks the table
// alone, so a field added here is loaded, saved and copied with no other edit.
struct CSample {
  std::string text = "text";
  std::string secret;
  std::optional<std::string> optional;
  std::int32_t signedNumber = -1;
  std::uint32_t number = 7;
  bool flag = false;
  CFontRecord font;
  CSampleInner inner;
  // Field<&CSample::slots, 1> reaches slots[1] through the index step of the path.
  std::int32_t slots[2] = {1, 2};
  std::string whole = "whole";
  std::int32_t reset = 5;
  std::uint32_t readOnly = 0;
  std::uint32_t recent = 0;
  std::uint32_t byHand = 0;
  bool guarded = false;
};

constexpr std::uint32_t kRecentLayout = 200;

// Text, with capacity 5, keeps at most 4 units. Whole has the same capacity but refuses a longer
// text instead of cutting it.
constexpr CSettingsField<CSample> kSampleFields[] = {
    Field<&CSample::text>("Text").Capacity(5),
    Field<&CSample::secret>("Secret").Secret(8),
    Field<&CSample::optional>("Optional").With(kFieldResetOnLoad),
    Field<&CSample::signedNumber>("Signed"),
    Field<&CSample::number>("Number"),
    Field<&CSample::flag>("Flag"),
    Field<&CSample::font>("Font"),
    Field<&CSample::inner, &CSampleInner::size>("InnerSize"),
    Field<&CSample::slots, 1>("Slot1"),
    Field<&CSample::whole>("Whole").Capacity(5).With(kFieldWholeOrNothing),
    Field<&CSample::reset>("Reset").ResetTo(42),
    Field<&CSample::readOnly>("ReadOnly").With(kFieldReadOnly),
    Field<&CSample::recent>("Recent").Since(kRecentLayout),
    Field<&CSample::byHand>("ByHand").With(kFieldLoadedByHand),
    Field<&CSample::guarded>("Guarded").With(kFieldProtected),
};

// The array converts through CFieldTable's array constructor, with N deduced from the table.
CFieldTable<CSample> SampleFields() {
  return kSampleFields;
}

// A field's value as text, whatever its kind, so that rows and loops can compare them.
std::string Show(SettingsFieldRef member) {
  struct Visitor {
    std::string operator()(std::string* s) const { return "'" + *s + "'"; }
    // Quotes tell a present empty string ("''") apart from "absent".
    std::string operator()(std::optional<std::string>* s) const { return *s ? "'" + **s + "'" : "absent"; }
    std::string operator()(std::int32_t* n) const { return std::to_string(*n); }
    // The "u" suffix keeps an unsigned 12 apart from a signed 12 in the rows.
    std::string operator()(std::uint32_t* n) const { return std::to_string(*n) + "u"; }
    std::string operator()(bool* b) const { return *b ? "true" : "false"; }
    std::string operator()(CFontRecord* f) const {
      // Face, height and weight, then the three small values run together: Filled gives "Segoe
      // UI/-13/700/100".
      return f->face + "/" + std::to_string(f->height) + "/" + std::to_string(f->weight) + "/" +
             std::to_string(f->italic) + std::to_string(f->underline) + std::to_string(f->pitchAndFamily);
    }
  };
  return std::visit(Visitor{}, member);
}

std::string Show(const CSettingsField<CSample>& field, CSample& record) {
  return Show(field.member(record));
}

// Every field away from its default, within its capacity.
CSample Filled() {
  CSample s;
  // Four units, the most a capacity of 5 keeps, so the text round trips uncut.
  s.text = "abcd";
  s.secret = "hush";
  s.optional = "maybe";
  s.signedNumber = -7;
  // Above the signed range, so a load that went through 32-bit signed would still have to give
  // back every bit.
  s.number = 0xFFFFFFF0u;
  s.flag = true;
  s.font.height = -13;
  s.font.weight = 700;
  s.font.italic = 1;
  s.font.face = "Segoe UI";
  s.inner.size = 3;
  s.slots[1] = 9;
  // Fits capacity 5, so the whole-or-nothing rule takes it on load.
  s.whole = "wxyz";
  s.reset = 6;
  s.readOnly = 11;
  s.recent = 12;
  s.byHand = 13;
  s.guarded = true;
  return s;
}

}  // namespace

TEST(SettingsRecord, EveryFieldOfTheTableIsSavedLoadedAndCopied) {
  CMemorySettingsStore store;
  auto key = store.OpenKey("Sample", true);
  CSample source = Filled();
  ASSERT_TRUE(SaveFields(SampleFields(), *key, source));
  // The read-only and by-hand values come from outside: as if set by hand and read by a step.
  key->WriteNumber("ReadOnly", source.readOnly);

  CSample loaded;
  LoadFields(SampleFields(), *key, loaded);
  // LoadFields skips kFieldLoadedByHand, so the value is copied in the way a record's own step
  // would set it.
  loaded.byHand = source.byHand;
  CSample copied;
  // Copies into a default record, so every field must change for the loop to pass.
  CopyFields(SampleFields(), source, copied);

  for (const auto& field : SampleFields()) {
    SCOPED_TRACE(field.name);
    CSample fresh;
    // Without this check, a field that was never loaded or copied could still compare equal by
    // keeping its default.
    EXPECT_NE(Show(field, fresh), Show(field, source)) << "the sample must differ from the defaults";
    EXPECT_EQ(Show(field, loaded), Show(field, source));
    EXPECT_EQ(Show(field, copied), Show(field, source));
  }
}

TEST(SettingsRecord, StoredFormsFollowKindAndFlags) {
  CMemorySettingsStore store;
  auto key = store.OpenKey("Sample", true);
  CSample record = Filled();
  // Absent, so the Optional row below expects no stored value.
  record.optional.reset();
  ASSERT_TRUE(SaveFields(SampleFields(), *key, record));

  const struct {
    const char* name;
    SettingsValueType type;
  } kRows[] = {
      {"Text", SettingsValueType::String},      {"Secret", SettingsValueType::Binary},
      {"Optional", SettingsValueType::None},    {"Signed", SettingsValueType::Number},
      {"Number", SettingsValueType::Number},    {"Flag", SettingsValueType::Number},
      {"InnerSize", SettingsValueType::Number}, {"Slot1", SettingsValueType::Number},
      {"ReadOnly", SettingsValueType::None},    {"ByHand", SettingsValueType::Number},
  };
  // ReadOnly is missing because it is never saved; ByHand is a number because the table still
  // saves it.
  for (const auto& row : kRows) EXPECT_EQ(key->ValueType(row.name), row.type) << row.name;
  std::vector<std::uint8_t> sealed;
  ASSERT_TRUE(key->ReadBinary("Secret", sealed));
  // The stored bytes must not contain the password in clear.
  EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("hush"), std::string::npos);
  EXPECT_NE(key->OpenKey("Font", false), nullptr);
}

TEST(SettingsRecord, LoadRules) {
  const struct {
    const char* field;
    const char* stored;  // nullptr: the value is missing
    std::uint32_t layout;
    std::string expected;
  } kRows[] = {
      {"Text", "abcdefgh", kEveryLayout, "'abcd'"},             // cut to its capacity
      {"Whole", "abcdefgh", kEveryLayout, "'wxyz'"},            // too long: not taken
      {"Whole", "abc", kEveryLayout, "'abc'"},                  // fits: taken
      {"Reset", nullptr, kEveryLayout, "42"},                   // missing: its default
      {"Signed", nullptr, kEveryLayout, "-7"},                  // missing: kept
      {"Signed", "4294967295", kEveryLayout, "-1"},             // the same 32 bits
      {"Optional", nullptr, kEveryLayout, "''"},                // reset: present and empty
      {"Recent", "99", kRecentLayout - 1, "12u"},               // older layout: not read
      {"Recent", "99", kRecentLayout, "99u"},                   // its layout: read
      {"ByHand", "99", kEveryLayout, "13u"},                    // left to the record's own step
      {"Flag", "0", kEveryLayout, "false"},                     // 0 clears it
      {"Font", nullptr, kEveryLayout, "Segoe UI/-13/700/100"},  // no subkey: kept
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::string(row.field) + " at layout " + std::to_string(row.layout));
    CMemorySettingsStore store;
    auto key = store.OpenKey("Sample", true);
    const CSettingsField<CSample>* field = nullptr;
    for (const auto& f : SampleFields())
      if (std::string(f.name) == row.field) field = &f;
    ASSERT_NE(field, nullptr);
    // Text fields get strings and every other field a number; "4294967295" is written as
    // 0xFFFFFFFF and loaded into Signed as -1.
    if (row.stored && field->kind == SettingsFieldKind::Text)
      key->WriteString(row.field, row.stored);
    else if (row.stored)
      key->WriteNumber(row.field, static_cast<std::uint32_t>(std::stoul(row.stored)));
    // Starts from Filled, so a "kept" row expects Filled's value: -7, 12u, 13u or the Filled font.
    CSample record = Filled();
    LoadField(*field, field->member(record), *key, row.layout);
    EXPECT_EQ(Show(*field, record), row.expected);
  }
}

TEST(SettingsRecord, CopyCanKeepToTheFieldsOfAFlag) {
  CSample target;
  // Has(only) needs every bit of only, so just the kFieldProtected field copies; with only set to
  // 0, every field would.
  CopyFields(SampleFields(), Filled(), target, kFieldProtected);
  EXPECT_TRUE(target.guarded);
  // Fields without the flag keep CSample's defaults.
  EXPECT_EQ(target.text, "text");
  EXPECT_EQ(target.number, 7u);
}

}  // namespace tw
