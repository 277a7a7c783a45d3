/*
 * Implements the rules of an icon's Security and Mouse Actions pages. Tables name the actions and
 * gesture lists, and open/accept pairs copy values between a CMailIcon and each page's fields.
 * AcceptIconSecurity validates before writing anything; AcceptMouseActions writes only valid
 * selections.
 */
#include "icon_pages.h"

#include "text.h"

namespace tw {

// A stored action number is a position in this table.
const char* const kMouseActionNames[kMouseActionCount] = {
    "Run Mail Program", "Compose Message", "Envelope Information", "Check Now", "Suspend",
    "Properties",       "ViewLog"};

const CMouseActionList kMouseActionLists[kMouseActionListCount] = {
    {"Left Double-Click:", MouseGesture::DoubleClick},
    {"Shift + Left Double-Click:", MouseGesture::ShiftDoubleClick},
    {"Ctrl + Left Double-Click:", MouseGesture::CtrlDoubleClick},
    {"Left Click (Hold):", MouseGesture::Click},
    {"Shift + Left Click:", MouseGesture::ShiftClick},
    {"Ctrl + Left Click:", MouseGesture::CtrlClick},
};

CIconSecurityFields OpenIconSecurity(const CMailIcon& icon) {
  CIconSecurityFields fields;
  fields.password = icon.password;
  fields.promptRunMailCompose = icon.promptRunMailCompose;
  fields.promptEnvelopeHeaders = icon.promptEnvelopeHeaders;
  fields.promptEnvelopeActions = icon.promptEnvelopeActions;
  fields.promptProperties = icon.promptProperties;
  return fields;
}

bool AcceptIconSecurity(const CIconSecurityFields& fields, CMailIcon& icon, CPrompts& prompts,
                        PromptOwner owner) {
  // The length rule applies only when at least one prompt is ticked.
  const bool anyPrompt = fields.promptRunMailCompose || fields.promptEnvelopeHeaders ||
                         fields.promptEnvelopeActions || fields.promptProperties;
  const char* refusal = nullptr;
  // CountChars counts characters, not bytes, and is checked first, so a short, mistyped password
  // gets only the length message; confirmation is needed only when the password differs from the
  // stored one.
  if (anyPrompt && CountChars(fields.password) < 3)
    refusal =
        "Passwords must be at least 3 characters in length. If you do not want a password, you must clear "
        "the "
        "prompt checkboxes.";
  else if (fields.password != icon.password && fields.password != fields.confirmation)
    refusal = "Passwords don't match";
  if (refusal) {
    prompts.Message(owner, refusal, "Tidewatch", PromptButtons::Ok, PromptIcon::None);
    return false;
  }
  icon.promptRunMailCompose = fields.promptRunMailCompose;
  icon.promptEnvelopeHeaders = fields.promptEnvelopeHeaders;
  icon.promptEnvelopeActions = fields.promptEnvelopeActions;
  icon.promptProperties = fields.promptProperties;
  icon.password = fields.password;
  return true;
}

CMouseActionFields OpenMouseActions(const CMailIcon& icon) {
  CMouseActionFields fields;
  for (int i = 0; i < kMouseActionListCount; ++i) {
    const std::int32_t action = icon.mouseActions[i];
    // Numbers outside 0 to 6 open as -1, no selection.
    fields.selections[i] = action >= 0 && action < kMouseActionCount ? static_cast<int>(action) : -1;
  }
  return fields;
}

void AcceptMouseActions(const CMouseActionFields& fields, CMailIcon& icon) {
  // Index i is both the list and the icon's mouseActions position; -1 or an out-of-range value
  // leaves the stored action.
  for (int i = 0; i < kMouseActionListCount; ++i)
    if (fields.selections[i] >= 0 && fields.selections[i] < kMouseActionCount)
      icon.mouseActions[i] = fields.selections[i];
}

}  // namespace tw
