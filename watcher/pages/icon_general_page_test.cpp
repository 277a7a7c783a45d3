/*
 * Tests the icon General page rules: the colour and filter tables, opening from an icon, the
 * layout derived from the check boxes, and OK's refusals and writes. The fixture gives the icon
 * two accounts and sets a password, a prompt flag and a mouse action outside the page's reach, so
 * the write test can check they survive.
 */
#include "icon_general_page.h"
#include "recording_prompts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {

namespace {

using testing::CRecordingPrompts;

class IconGeneralPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Accounts "A1" and "A2" are held by owned and passed as raw pointers in the same order.
    for (const char* id : {"A1", "A2"}) {
      owned.push_back(std::make_unique<CPop3Account>());
      owned.back()->id = id;
      owned.back()->name = std::string("Name ") + id;
      accounts.push_back(owned.back().get());
    }
    // The default is the second account, so it opens at position 1.
    icon.name = "Home";
    icon.accountIds = {"A1", "A2"};
    icon.defaultAccountId = "A2";
    // Red in the low byte matches the "Red" entry at position 9.
    icon.iconColor = 0x000000FF;  // red
    // These three values lie outside what the page writes.
    icon.password = "secret";
    icon.promptProperties = true;
    icon.mouseActions[0] = 6;
  }
  std::vector<std::unique_ptr<CMailAccount>> owned;
  std::vector<CMailAccount*> accounts;
  CMailIcon icon;
  CRecordingPrompts prompts{PromptAnswer::Ok};
};

}  // namespace

TEST(IconColours, SixteenStandardColoursInOrder) {
  // Values are in Windows order with red lowest, so "Maroon" is 0x000080 and "Navy" 0x800000; each
  // is also looked up back to its own position.
  const std::uint32_t expected[kIconColourCount] = {
      0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
      0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
  };
  for (int i = 0; i < kIconColourCount; ++i) {
    SCOPED_TRACE(kIconColours[i].name);
    EXPECT_EQ(kIconColours[i].value, expected[i]);
    EXPECT_EQ(IconColourIndex(expected[i]), i);
  }
  EXPECT_EQ(IconColourIndex(kIconSilver), 8);
  // A colour absent from the table gives -1.
  EXPECT_EQ(IconColourIndex(0x010203), -1);
}

TEST_F(IconGeneralPage, OpensWithTheIconsValuesSelected) {
  const CIconGeneralFields fields = OpenIconGeneral(icon, accounts);
  EXPECT_EQ(fields.name, "Home");
  EXPECT_EQ(fields.accountNames, (std::vector<std::string>{"Name A1", "Name A2"}));
  EXPECT_EQ(fields.defaultAccount, 1);
  EXPECT_EQ(fields.withColour, 9);
  // SetUp leaves colorToReplace as CMailIcon sets it, which must be the silver entry at position
  // 8.
  EXPECT_EQ(fields.replaceColour, 8);
  icon.defaultAccountId = "gone";
  // An id that matches no account leaves nothing selected.
  EXPECT_EQ(OpenIconGeneral(icon, accounts).defaultAccount, -1);
}

TEST(IconGeneralLayoutRules, CheckBoxesEnableAndShowTheColourAndFileControls) {
  // Each row gives the check boxes, the expected layout and whether custom images still need a
  // file.
  struct Case {
    bool overrideColor, customIcons;
    CIconGeneralLayout layout;  // lists enabled, file enabled, replace shown, "IconColor:" shown
    bool needsFile;
  } cases[] = {
      {false, false, {false, false, false, true}, false},
      {true, false, {true, false, false, true}, false},
      {false, true, {false, true, true, false}, true},
      {true, true, {true, true, true, false}, true},
  };
  for (const auto& c : cases) {
    // Labels the row as 0 to 3: override counts 2, custom images 1.
    SCOPED_TRACE(c.overrideColor * 2 + c.customIcons);
    CIconGeneralFields fields;
    fields.overrideColor = c.overrideColor;
    fields.customIcons = c.customIcons;
    const CIconGeneralLayout layout = IconGeneralLayout(fields);
    EXPECT_EQ(layout.colourListsEnabled, c.layout.colourListsEnabled);
    EXPECT_EQ(layout.customFileEnabled, c.layout.customFileEnabled);
    EXPECT_EQ(layout.replaceShown, c.layout.replaceShown);
    EXPECT_EQ(layout.iconColorLabelShown, c.layout.iconColorLabelShown);
    EXPECT_EQ(CustomIconsNeedFile(fields), c.needsFile);
    fields.customIconFile = "icons.icl";
    // Any file name removes the need to choose one.
    EXPECT_FALSE(CustomIconsNeedFile(fields));
  }
}

TEST(CustomIconChooser, FiltersInOrder) {
  EXPECT_STREQ(kCustomIconChooserTitle, "Select Custom Icon File");
  const char* expected[][2] = {{"Icon File (*.icl)", "*.ICL"},
                               {"Application Extension (*.dll)", "*.DLL"},
                               {"Application (*.exe)", "*.EXE"},
                               {"All (*.*)", "*.*"}};
  for (int i = 0; i < kCustomIconFilterCount; ++i) {
    EXPECT_STREQ(kCustomIconFilters[i].label, expected[i][0]);
    EXPECT_STREQ(kCustomIconFilters[i].pattern, expected[i][1]);
  }
}

TEST_F(IconGeneralPage, OkRefusesAMissingNameOrDefaultAndChangesNothing) {
  struct Case {
    const char* name;
    int defaultAccount;
    const char* message;
    IconGeneralField focus;
  } cases[] = {
      {"", 0, "You must enter a name for the icon.", IconGeneralField::Name},
      {"Work", -1, "Default account selected not valid for this icon.", IconGeneralField::DefaultAccount},
  };
  // The first case keeps a valid default, so only the name is refused; in the second, -1 is
  // refused because the icon has accounts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    prompts.shown.clear();
    CIconGeneralFields fields = OpenIconGeneral(icon, accounts);
    fields.name = c.name;
    fields.defaultAccount = c.defaultAccount;
    const CIconGeneralOutcome outcome = AcceptIconGeneral(fields, accounts, icon, prompts, 0);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.focus, c.focus);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, c.message);
    EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
    EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::Ok);
    // A refusal leaves the icon as SetUp made it.
    EXPECT_EQ(icon.name, "Home");
    EXPECT_EQ(icon.defaultAccountId, "A2");
  }
}

TEST_F(IconGeneralPage, OkWritesTheFieldsButNotWhatProtectsTheIcon) {
  CIconGeneralFields fields = OpenIconGeneral(icon, accounts);
  fields.name = "Work";
  fields.defaultAccount = 0;
  fields.overrideColor = true;
  fields.customIcons = true;
  fields.customIconFile = "C:\\icons.icl";
  fields.replaceColour = 0;
  // Position 12 is "Blue", Rgb(0, 0, 255), stored as 0xFF0000; position 0 is black, stored as 0.
  fields.withColour = 12;
  fields.showName = false;
  fields.showUnread = true;
  fields.hideIfNoNew = true;
  ASSERT_TRUE(AcceptIconGeneral(fields, accounts, icon, prompts, 0).accepted);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(icon.name, "Work");
  EXPECT_EQ(icon.defaultAccountId, "A1");
  EXPECT_TRUE(icon.overrideColor && icon.customIcons && icon.showUnread && icon.hideIfNoNew);
  EXPECT_FALSE(icon.showName);
  EXPECT_EQ(icon.customIconFile, "C:\\icons.icl");
  EXPECT_EQ(icon.colorToReplace, 0x000000u);
  EXPECT_EQ(icon.iconColor, 0xFF0000u);
  // Values the page does not own survive the write.
  EXPECT_EQ(icon.password, "secret");
  EXPECT_TRUE(icon.promptProperties);
  EXPECT_EQ(icon.mouseActions[0], 6);

  // With no account to choose from, the default is cleared.
  fields.accountNames.clear();
  // -1 passes only because the account list passed in is empty.
  fields.defaultAccount = -1;
  ASSERT_TRUE(AcceptIconGeneral(fields, {}, icon, prompts, 0).accepted);
  EXPECT_EQ(icon.defaultAccountId, "");
}

}  // namespace tw
