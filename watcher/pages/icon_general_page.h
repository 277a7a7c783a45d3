// The rules of an icon's "General" page apart from its controls: the colour swatches, which
// controls the colour override and custom images enable or show, the custom file chooser's
// filters, and what OK checks and writes into the icon. The Windows page only moves values
// between its controls and these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mail_account.h"
#include "mail_icon.h"
#include "prompts.h"

namespace tw {

struct CIconColour {
  const char* name;
  std::uint32_t value;  // a Windows colour value, red in the low byte
};
constexpr int kIconColourCount = 16;
// The standard colours, in the order both swatch lists show them.
extern const CIconColour kIconColours[kIconColourCount];
// The entry holding exactly this colour; -1 for a colour outside the table.
int IconColourIndex(std::uint32_t colour);

// What the icon's record keeps of its name.
constexpr std::size_t kIconNameLimit = TextLimit(CMailIcon::kNameCapacity);

struct CFileFilter {
  const char* label;
  const char* pattern;
};
constexpr int kCustomIconFilterCount = 4;
extern const CFileFilter kCustomIconFilters[kCustomIconFilterCount];
extern const char* const kCustomIconChooserTitle;

// The page's values as its controls hold them.
struct CIconGeneralFields {
  std::string name;
  // The names in the "Default Account" list, in the order of the icon's accounts.
  std::vector<std::string> accountNames;
  int defaultAccount = -1;  // position in accountNames; -1 for none selected
  bool overrideColor = false;
  bool customIcons = false;
  std::string customIconFile;
  int replaceColour = -1;  // positions in kIconColours; -1 for none
  int withColour = -1;
  bool showName = false;
  bool showUnread = false;
  bool hideIfNoNew = false;
};

// accounts: the icon's accounts in their order.
CIconGeneralFields OpenIconGeneral(const CMailIcon& icon, const std::vector<CMailAccount*>& accounts);

// Which colour and file controls the check boxes leave usable.
struct CIconGeneralLayout {
  bool colourListsEnabled = false;  // both lists and their labels
  bool customFileEnabled = false;   // "Source File:" and "..."
  // Custom images choose the colour replaced; built-in ones always replace silver, so then only
  // "IconColor:" and its list are shown.
  bool replaceShown = false;
  bool iconColorLabelShown = false;
};
CIconGeneralLayout IconGeneralLayout(const CIconGeneralFields& fields);

// Switching custom images on without a file goes straight to the file chooser.
bool CustomIconsNeedFile(const CIconGeneralFields& fields);

// The name, flags, colours and custom file into the icon, as the previews and OK show them; the
// password, prompts, mouse actions and default account are left alone.
void WriteIconGeneral(const CIconGeneralFields& fields, CMailIcon& icon);

enum class IconGeneralField { Name, DefaultAccount };

struct CIconGeneralOutcome {
  bool accepted = false;
  std::optional<IconGeneralField> focus;  // the field a refusal points at
};

// OK: a name is needed and, when the icon has accounts, one of them as its default; otherwise
// everything WriteIconGeneral writes and the default account go into the icon.
CIconGeneralOutcome AcceptIconGeneral(const CIconGeneralFields& fields,
                                      const std::vector<CMailAccount*>& accounts, CMailIcon& icon,
                                      CPrompts& prompts, PromptOwner owner);

}  // namespace tw
