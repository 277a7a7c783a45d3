/*
 * Tests the Security and Mouse Actions page rules with a local prompt recorder. It checks the
 * password length and confirmation rules, the flag each prompt writes, and the action and gesture
 * tables. A round trip through an in-memory settings store shows that the longest accepted
 * password survives saving, loading and password checking.
 */
#include "icon_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail_account.h"
#include "password_prompt.h"
#include "settings_store_memory.h"
#include "utf.h"

namespace tw {

namespace {

// Fails the test on any caption other than "Tidewatch" or buttons other than OK, and keeps each
// text in order.
class CRecordingPrompts : public CPrompts {
 public:
  std::vector<std::string> shown;
  PromptAnswer Message(PromptOwner, const std::string& text, const std::string& caption,
                       PromptButtons buttons, PromptIcon) override {
    EXPECT_EQ(caption, "Tidewatch");
    EXPECT_EQ(buttons, PromptButtons::Ok);
    shown.push_back(text);
    return PromptAnswer::Ok;
  }
};

// Must match the refusal text exactly.
const char* const kTooShort =
    "Passwords must be at least 3 characters in length. If you do not want a password, you must clear the "
    "prompt checkboxes.";
const char* const kMismatch = "Passwords don't match";

}  // namespace

TEST(IconSecurityPage, ShowsThePasswordWithAnEmptyConfirmation) {
  CMailIcon icon;
  icon.password = "tide";
  icon.promptEnvelopeActions = true;
  const CIconSecurityFields fields = OpenIconSecurity(icon);
  EXPECT_EQ(fields.password, "tide");
  EXPECT_EQ(fields.confirmation, "");
  EXPECT_FALSE(fields.promptRunMailCompose);
  EXPECT_FALSE(fields.promptEnvelopeHeaders);
  EXPECT_TRUE(fields.promptEnvelopeActions);
  EXPECT_FALSE(fields.promptProperties);
}

TEST(IconSecurityPage, OkChecksLengthAndConfirmationBeforeWriting) {
  struct Case {
    const char* what;
    const char* current;
    const char* password;
    const char* confirmation;
    bool headers;  // "Envelope Headers" ticked
    const char* message;
  };
  // The multi-byte cases show the minimum counts characters, not bytes; a mismatch is possible
  // only when the typed password differs from the current one.
  const Case cases[] = {
      {"two characters with a prompt", "", "ab", "ab", true, kTooShort},
      {"empty with a prompt", "", "", "", true, kTooShort},
      {"two characters in four bytes", "", "\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9", true, kTooShort},
      {"three characters in six bytes", "", "\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9", true,
       nullptr},
      {"two characters without a prompt", "", "ab", "ab", false, nullptr},
      {"new password unconfirmed", "tide", "ebb", "", true, kMismatch},
      {"new password mistyped", "tide", "ebb", "Ebb", false, kMismatch},
      {"new password confirmed", "tide", "ebb", "ebb", true, nullptr},
      {"only the prompt changed", "tide", "tide", "", true, nullptr},
      {"password cleared unconfirmed", "tide", "", "", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMailIcon icon;
    icon.password = c.current;
    CIconSecurityFields fields = OpenIconSecurity(icon);
    fields.password = c.password;
    fields.confirmation = c.confirmation;
    fields.promptEnvelopeHeaders = c.headers;
    // promptProperties follows headers so both flags are checked together.
    fields.promptProperties = c.headers;
    CRecordingPrompts prompts;

    const bool accepted = AcceptIconSecurity(fields, icon, prompts, 0);
    EXPECT_EQ(accepted, c.message == nullptr);
    if (c.message) {
      EXPECT_EQ(prompts.shown, std::vector<std::string>{c.message});
      EXPECT_EQ(icon.password, c.current);
      // After a refusal the flag must still be false on the fresh icon.
      EXPECT_FALSE(icon.promptEnvelopeHeaders);
    } else {
      EXPECT_TRUE(prompts.shown.empty());
      EXPECT_EQ(icon.password, c.password);
      EXPECT_EQ(icon.promptEnvelopeHeaders, c.headers);
      EXPECT_EQ(icon.promptProperties, c.headers);
    }
  }
}

// The longest password the page takes, in any script, opens the icon after a restart: the
// prompt's edit takes as much and compares it as the record keeps it.
TEST(IconSecurityPage, ALongestNonAsciiPasswordStillOpensTheIconAfterReload) {
  // Three sequences of different byte lengths; each pass builds a password from one.
  const std::string kinds[] = {"\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    std::string password;
    while (CountUtf16Units(password + kind) <= kIconPasswordLimit) password += kind;
    // The loop adds a sequence while the total still fits in UTF-16 units; a sequence taking two
    // units can stop one short, which this allows.
    ASSERT_GE(CountUtf16Units(password), kIconPasswordLimit - 1);
    // The page's limit, the record's Password field and the prompt's typed limit must agree, or an
    // accepted password could be cut when saved or typed.
    EXPECT_EQ(kIconPasswordLimit, TextLimit(*FindField(CMailIcon::Fields(), "Password")));
    EXPECT_EQ(CPasswordAttempts::kTypedLimit, kIconPasswordLimit);

    CMailIcon icon;
    CIconSecurityFields fields = OpenIconSecurity(icon);
    fields.password = fields.confirmation = password;
    fields.promptProperties = true;
    CRecordingPrompts prompts;
    ASSERT_TRUE(AcceptIconSecurity(fields, icon, prompts, 0));

    // Loads into a separate icon, so the check covers only what the record keeps.
    CMemorySettingsStore store;
    auto icons = store.OpenKey("Icons", true);
    ASSERT_TRUE(icon.Save(*icons, "Icon0"));
    CMailIcon loaded;
    loaded.Load(*icons, "Icon0", kSchemaWithAccountList, CAccountList());
    EXPECT_TRUE(loaded.promptProperties);
    EXPECT_EQ(loaded.password, password);
    CPasswordAttempts attempts(loaded.password);
    // The reloaded password must accept the same typed text.
    EXPECT_EQ(attempts.Check(password), PasswordVerdict::Accepted);
  }
}

TEST(IconSecurityPage, WritesEachPromptToItsFlag) {
  // Member pointers pair each field flag with its icon flag in the same order.
  bool CIconSecurityFields::*fieldFlags[] = {
      &CIconSecurityFields::promptRunMailCompose, &CIconSecurityFields::promptEnvelopeHeaders,
      &CIconSecurityFields::promptEnvelopeActions, &CIconSecurityFields::promptProperties};
  bool CMailIcon::*iconFlags[] = {&CMailIcon::promptRunMailCompose, &CMailIcon::promptEnvelopeHeaders,
                                  &CMailIcon::promptEnvelopeActions, &CMailIcon::promptProperties};
  for (int ticked = 0; ticked < 4; ++ticked) {
    SCOPED_TRACE(ticked);
    CMailIcon icon;
    // An unchanged four-character password passes both checks with any prompt, so only flag
    // writing is tested.
    icon.password = "tide";
    CIconSecurityFields fields = OpenIconSecurity(icon);
    fields.*fieldFlags[ticked] = true;
    CRecordingPrompts prompts;
    ASSERT_TRUE(AcceptIconSecurity(fields, icon, prompts, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(icon.*iconFlags[i], i == ticked) << i;
  }
}

TEST(MouseActionsPage, ListsTheSevenActionsAndEditsOneGesturePerList) {
  const char* names[] = {"Run Mail Program", "Compose Message", "Envelope Information",
                         "Check Now",        "Suspend",         "Properties",
                         "ViewLog"};
  for (int i = 0; i < kMouseActionCount; ++i) EXPECT_STREQ(kMouseActionNames[i], names[i]);

  struct Case {
    const char* label;
    MouseGesture gesture;
  } lists[] = {
      {"Left Double-Click:", MouseGesture::DoubleClick},
      {"Shift + Left Double-Click:", MouseGesture::ShiftDoubleClick},
      {"Ctrl + Left Double-Click:", MouseGesture::CtrlDoubleClick},
      {"Left Click (Hold):", MouseGesture::Click},
      {"Shift + Left Click:", MouseGesture::ShiftClick},
      {"Ctrl + Left Click:", MouseGesture::CtrlClick},
  };
  for (int i = 0; i < kMouseActionListCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(kMouseActionLists[i].label, lists[i].label);
    EXPECT_EQ(kMouseActionLists[i].gesture, lists[i].gesture);
  }
}

TEST(MouseActionsPage, OpensOnTheIconsActionsAndOkWritesTheSelections) {
  CMailIcon icon;
  // Position 2 holds a number outside the seven, so it opens as -1.
  icon.mouseActions[2] = 9;  // none of the seven
  CMouseActionFields fields = OpenMouseActions(icon);
  // The other positions are the icon's default actions.
  const int opened[] = {0, 1, -1, 2, 5, 4};
  for (int i = 0; i < kMouseActionListCount; ++i) EXPECT_EQ(fields.selections[i], opened[i]) << i;

  // -1 at position 2 means no selection, so the stored 9 stays.
  const int chosen[] = {6, 5, -1, 3, 0, 1};
  for (int i = 0; i < kMouseActionListCount; ++i) fields.selections[i] = chosen[i];
  AcceptMouseActions(fields, icon);
  const std::int32_t stored[] = {6, 5, 9, 3, 0, 1};
  for (int i = 0; i < kMouseActionListCount; ++i) EXPECT_EQ(icon.mouseActions[i], stored[i]) << i;
}

}  // namespace tw
