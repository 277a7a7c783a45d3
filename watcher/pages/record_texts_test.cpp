// Every text of every stored record, walked through the records' own tables: what an edit of
// the field accepts comes back from the store unchanged in any script, and a longer value is
// cut between whole characters or, where the field says so, not taken at all. Older stored
// forms still load.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "dialup_settings.h"
#include "global_settings.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "notification.h"
#include "password_scrambler.h"
#include "settings_record.h"
#include "settings_store_memory.h"
#include "utf.h"

namespace tw {

namespace {

const std::string kOneByte = "a";
const std::string kTwoBytes = "\xC3\xBC";           // u-umlaut: one UTF-16 unit
const std::string kFourBytes = "\xF0\x9F\x98\x80";  // U+1F600: a surrogate pair

std::string Repeat(const std::string& character, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += character;
  return text;
}

bool IsText(SettingsFieldKind kind) {
  return kind == SettingsFieldKind::Text || kind == SettingsFieldKind::Secret ||
         kind == SettingsFieldKind::OptionalText || kind == SettingsFieldKind::Font;
}

// A font keeps one text, its face, under the capacity of its record.
std::size_t CapacityOf(const CSettingsFieldInfo& field) {
  return field.kind == SettingsFieldKind::Font ? CFontRecord::kFaceCapacity : field.capacity;
}

void Put(SettingsFieldRef member, const std::string& value) {
  if (auto* text = std::get_if<std::string*>(&member)) **text = value;
  if (auto* optional = std::get_if<std::optional<std::string>*>(&member)) **optional = value;
  if (auto* font = std::get_if<CFontRecord*>(&member)) (*font)->face = value;
}

std::optional<std::string> Get(SettingsFieldRef member) {
  if (auto* text = std::get_if<std::string*>(&member)) return **text;
  if (auto* optional = std::get_if<std::optional<std::string>*>(&member)) return **optional;
  if (auto* font = std::get_if<CFontRecord*>(&member)) return (*font)->face;
  return std::nullopt;
}

// What a record of type Made holds in the field after a load from the store, starting from
// held; stored: the value saved first, none for a store without it.
template <class Record, class Made>
std::optional<std::string> RoundTrip(const CSettingsField<Record>& field,
                                     const std::optional<std::string>& stored,
                                     const std::string& held = "held") {
  CMemorySettingsStore store;
  auto key = store.OpenKey("Record", true);
  if (stored) {
    std::unique_ptr<Record> source = std::make_unique<Made>();
    Put(field.member(*source), *stored);
    EXPECT_TRUE(SaveField(field, field.member(*source), *key));
    if (field.kind == SettingsFieldKind::Secret) {
      EXPECT_EQ(key->ValueType(field.name), SettingsValueType::Binary) << "a secret is kept sealed";
    }
  }
  std::unique_ptr<Record> loaded = std::make_unique<Made>();
  Put(field.member(*loaded), held);
  LoadField(field, field.member(*loaded), *key, kEveryLayout);
  return Get(field.member(*loaded));
}

// Every text of the table; names gathers the ones walked.
template <class Record, class Made = Record>
void ExpectTextsComeBack(CFieldTable<Record> table, std::set<std::string>& names) {
  for (const auto& field : table) {
    if (!IsText(field.kind)) continue;
    SCOPED_TRACE(field.name);
    names.insert(field.name);
    const std::size_t capacity = CapacityOf(field);
    ASSERT_GT(capacity, 1u) << "every stored text has a capacity";
    const std::size_t limit = TextLimit(capacity);
    for (const std::string& character : {kOneByte, kTwoBytes, kFourBytes}) {
      const std::string longest = Repeat(character, limit / CountUtf16Units(character));
      EXPECT_EQ((RoundTrip<Record, Made>(field, longest)), longest)
          << CountUtf16Units(longest) << " units of " << character;
    }
    // One unit too long, and the last character a pair that the limit would split.
    const std::string longer = Repeat(kTwoBytes, limit - 1) + kFourBytes;
    const std::optional<std::string> loaded = RoundTrip<Record, Made>(field, longer);
    if (field.Has(kFieldWholeOrNothing)) {
      EXPECT_EQ(loaded, (RoundTrip<Record, Made>(field, std::nullopt))) << "taken as if missing";
    } else {
      EXPECT_EQ(loaded, Repeat(kTwoBytes, limit - 1)) << "cut before the pair";
    }
  }
}

}  // namespace

TEST(RecordTexts, EveryTextOfEveryRecordComesBackAsLongAsItsEditAccepts) {
  std::set<std::string> names;
  ExpectTextsComeBack<CMailAccount, CPop3Account>(CMailAccount::Fields(), names);
  ExpectTextsComeBack<CServerAccount, CPop3Account>(CServerAccount::Fields(), names);
  ExpectTextsComeBack<CMapiAccount>(CMapiAccount::Fields(), names);
  ExpectTextsComeBack<CDialupSettings>(CDialupSettings::Fields(), names);
  ExpectTextsComeBack<CMailIcon>(CMailIcon::Fields(), names);
  ExpectTextsComeBack<CGlobalSettings>(CGlobalSettings::Fields(), names);
  ExpectTextsComeBack<CNotification>(CNotification::Fields(), names);
  ExpectTextsComeBack<CDefaultNotification>(CDefaultNotification::Fields(), names);
  // The walk reached the fields the pages edit, secrets and whole-or-nothing texts among them.
  for (const char* name : {"Name", "MailPassword", "MailPath", "Profile", "MailSendServer", "RasPassword",
                           "Password", "MediaFilePath", "AuthorText", "ActionText", "EnvelopeFont"})
    EXPECT_EQ(names.count(name), 1u) << name;
}

TEST(RecordTexts, ValuesOlderVersionsWroteStillLoad) {
  CMemorySettingsStore store;
  auto key = store.OpenMemoryKey("Account0", true);
  // Older versions cut texts at capacity - 1 bytes: 30 two-byte characters for a name.
  const std::string name = Repeat(kTwoBytes, 30);
  key->WriteString("Name", name);
  // And kept passwords scrambled, in the ANSI code page: 28 letters and an e-acute.
  const std::string scrambled = ScramblePassword(std::string(28, 'p') + "\xE9");
  key->WriteRaw("MailPassword", SettingsValueType::String,
                std::vector<std::uint8_t>(scrambled.begin(), scrambled.end()));
  key->WriteString("MailServer", std::string(99, 's'));

  CPop3Account account;
  LoadFields(CMailAccount::Fields(), *key, static_cast<CMailAccount&>(account));
  EXPECT_EQ(account.name, name);
  EXPECT_EQ(account.password, std::string(28, 'p') + "\xC3\xA9");
  EXPECT_EQ(account.mailServer, std::string(99, 's'));
}

}  // namespace tw
