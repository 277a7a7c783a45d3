/*
 * Holds the tables and rules behind an icon's General page: colour swatches, custom-icon file
 * filters, and conversion between a CMailIcon and the page's fields. OpenIconGeneral turns the
 * icon into fields, and IconGeneralLayout and CustomIconsNeedFile derive control states from them.
 * AcceptIconGeneral checks the fields and, only when they pass, calls WriteIconGeneral and sets
 * the default account. The icon stores colours as values and the fields hold them as table
 * positions.
 */
#include "icon_general_page.h"

namespace tw {

namespace {
// Red goes in the low byte and blue highest: Rgb(128, 0, 0) is 0x000080 and Rgb(0, 0, 128) is
// 0x800000.
constexpr std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red | (green << 8) | (blue << 16);
}
}  // namespace

// Positions here are what the lists and fields hold; the values are distinct, so each maps back to
// one position.
const CIconColour kIconColours[kIconColourCount] = {
    {"Black", Rgb(0, 0, 0)},       {"Maroon", Rgb(128, 0, 0)},    {"Green", Rgb(0, 128, 0)},
    {"Olive", Rgb(128, 128, 0)},   {"Navy", Rgb(0, 0, 128)},      {"Purple", Rgb(128, 0, 128)},
    {"Teal", Rgb(0, 128, 128)},    {"Grey", Rgb(128, 128, 128)},  {"Silver", Rgb(192, 192, 192)},
    {"Red", Rgb(255, 0, 0)},       {"Lime", Rgb(0, 255, 0)},      {"Yellow", Rgb(255, 255, 0)},
    {"Blue", Rgb(0, 0, 255)},      {"Fuchsia", Rgb(255, 0, 255)}, {"Aqua", Rgb(0, 255, 255)},
    {"White", Rgb(255, 255, 255)},
};

const CFileFilter kCustomIconFilters[kCustomIconFilterCount] = {
    {"Icon File (*.icl)", "*.ICL"},
    {"Application Extension (*.dll)", "*.DLL"},
    {"Application (*.exe)", "*.EXE"},
    {"All (*.*)", "*.*"},
};

const char* const kCustomIconChooserTitle = "Select Custom Icon File";

// Linear search by exact value; -1 when nothing matches.
int IconColourIndex(std::uint32_t colour) {
  for (int i = 0; i < kIconColourCount; ++i) {
    if (kIconColours[i].value == colour) return i;
  }
  return -1;
}

CIconGeneralFields OpenIconGeneral(const CMailIcon& icon, const std::vector<CMailAccount*>& accounts) {
  CIconGeneralFields fields;
  fields.name = icon.name;
  // The position is taken before the push, so it equals the account's index; with no match or an
  // empty default id it stays -1.
  for (const CMailAccount* account : accounts) {
    if (!icon.defaultAccountId.empty() && account->id == icon.defaultAccountId)
      fields.defaultAccount = static_cast<int>(fields.accountNames.size());
    fields.accountNames.push_back(account->name);
  }
  fields.overrideColor = icon.overrideColor;
  fields.customIcons = icon.customIcons;
  fields.customIconFile = icon.customIconFile;
  fields.replaceColour = IconColourIndex(icon.colorToReplace);
  fields.withColour = IconColourIndex(icon.iconColor);
  fields.showName = icon.showName;
  fields.showUnread = icon.showUnread;
  fields.hideIfNoNew = icon.hideIfNoNew;
  return fields;
}

CIconGeneralLayout IconGeneralLayout(const CIconGeneralFields& fields) {
  CIconGeneralLayout layout;
  layout.colourListsEnabled = fields.overrideColor;
  layout.customFileEnabled = fields.customIcons;
  layout.replaceShown = fields.customIcons;
  layout.iconColorLabelShown = !fields.customIcons;
  return layout;
}

bool CustomIconsNeedFile(const CIconGeneralFields& fields) {
  return fields.customIcons && fields.customIconFile.empty();
}

void WriteIconGeneral(const CIconGeneralFields& fields, CMailIcon& icon) {
  icon.name = fields.name;
  icon.overrideColor = fields.overrideColor;
  icon.customIcons = fields.customIcons;
  icon.customIconFile = fields.customIconFile;
  // A position of -1 or past the table leaves the stored colour as it was.
  if (fields.replaceColour >= 0 && fields.replaceColour < kIconColourCount)
    icon.colorToReplace = kIconColours[fields.replaceColour].value;
  if (fields.withColour >= 0 && fields.withColour < kIconColourCount)
    icon.iconColor = kIconColours[fields.withColour].value;
  icon.showName = fields.showName;
  icon.showUnread = fields.showUnread;
  icon.hideIfNoNew = fields.hideIfNoNew;
}

CIconGeneralOutcome AcceptIconGeneral(const CIconGeneralFields& fields,
                                      const std::vector<CMailAccount*>& accounts, CMailIcon& icon,
                                      CPrompts& prompts, PromptOwner owner) {
  CIconGeneralOutcome outcome;
  const char* refusal = nullptr;
  // The name is checked first, so failing both checks shows only the name message; with no
  // accounts any defaultAccount passes.
  if (fields.name.empty()) {
    refusal = "You must enter a name for the icon.";
    outcome.focus = IconGeneralField::Name;
  } else if (!accounts.empty() && (fields.defaultAccount < 0 ||
                                   static_cast<std::size_t>(fields.defaultAccount) >= accounts.size())) {
    refusal = "Default account selected not valid for this icon.";
    outcome.focus = IconGeneralField::DefaultAccount;
  }
  if (refusal) {
    prompts.Message(owner, refusal, "Tidewatch", PromptButtons::Ok, PromptIcon::None);
    return outcome;
  }
  // Reached only after both checks, so a refusal writes nothing; the bound check makes the index
  // below valid.
  WriteIconGeneral(fields, icon);
  // With no accounts the default is cleared to an empty id.
  icon.defaultAccountId = accounts.empty() ? std::string() : accounts[fields.defaultAccount]->id;
  outcome.accepted = true;
  return outcome;
}

}  // namespace tw
